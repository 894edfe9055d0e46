// The sign-up page. Sends signup:submit(nickname, password, email) once both
// passwords match.

import { emit } from '../bridge.js';
import { byId } from '../dom.js';
import { Form, valueOf } from './form.js';

const form = new Form('signup');

export const setLoading = (value) => form.setLoading(value);
export const setError = (value) => form.setError(value);

export function setNickname(text) {
    byId('signup-nickname').value = text;
}

function submit() {
    const nickname = valueOf('signup-nickname').trim();
    const password = valueOf('signup-password');
    const email = valueOf('signup-email').trim();
    if (nickname === '') {
        form.complain('Введите никнейм.');
    } else if (password === '') {
        form.complain('Введите пароль.');
    } else if (password !== valueOf('signup-password-repeat')) {
        form.complain('Пароли не совпадают.');
    } else if (!email.includes('@')) {
        form.complain('Введите электронную почту.');
    } else {
        emit('signup:submit', nickname, password, email);
    }
}

export function shown() {
    byId('signup-password').focus();
}

export function left() {
    form.clearSecrets();
}

export function start() {
    form.onSubmit(submit);
}
