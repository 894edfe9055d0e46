// The login page. Stage 0 asks for the nickname and password, stage 1 for a
// confirmation code. Sends:
//   login:submit(nickname, password, remember)
//   login:code(code)
//   login:recovery()           "forgot password"

import { emit } from '../bridge.js';
import { byId } from '../dom.js';
import { toBool, toInteger } from '../values.js';
import { Form, valueOf } from './form.js';

const form = new Form('login');

export const setLoading = (value) => form.setLoading(value);
export const setError = (value) => form.setError(value);

export function setStage(value) {
    form.form.dataset.stage = toInteger(value) === 1 ? '1' : '0';
}

export function setRememberPassword(value) {
    byId('login-remember').checked = toBool(value);
}

export function setNickname(text) {
    byId('login-nickname').value = text;
}

function submit() {
    if (form.form.dataset.stage === '1') {
        const code = valueOf('login-code').trim();
        if (code === '') {
            form.complain('Введите код.');
            return;
        }
        emit('login:code', code);
        return;
    }
    const nickname = valueOf('login-nickname').trim();
    const password = valueOf('login-password');
    if (nickname === '') {
        form.complain('Введите никнейм.');
        return;
    }
    if (password === '') {
        form.complain('Введите пароль.');
        return;
    }
    emit('login:submit', nickname, password, byId('login-remember').checked);
}

export function shown() {
    const field = form.form.dataset.stage === '1' ? 'login-code' : 'login-password';
    byId(field).focus();
}

export function left() {
    form.clearSecrets();
}

export function start() {
    form.onSubmit(submit);
    byId('login-recovery').addEventListener('click', () => emit('login:recovery'));
}
