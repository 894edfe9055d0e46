// Password recovery in three stages. Sends:
//   recovery:submit(1, email)      the account's e-mail
//   recovery:submit(2, code)       the code from the letter
//   recovery:submit(3, password)   the new password, once both match
//   recovery:cancel()              back to the login page

import { emit } from '../bridge.js';
import { byId, setText } from '../dom.js';
import { toInteger } from '../values.js';
import { Form, valueOf } from './form.js';

const STEPS = {
    1: 'Шаг 1 из 3: электронная почта аккаунта.',
    2: 'Шаг 2 из 3: код, отправленный на почту.',
    3: 'Шаг 3 из 3: новый пароль.',
};

const form = new Form('recovery');

export const setLoading = (value) => form.setLoading(value);
export const setError = (value) => form.setError(value);

// An unknown stage shows the first one.
export function setStage(value) {
    const stage = STEPS[toInteger(value)] ? toInteger(value) : 1;
    form.form.dataset.stage = String(stage);
    setText('recovery-step', STEPS[stage]);
}

function submit() {
    const stage = Number(form.form.dataset.stage);
    if (stage === 1) {
        const email = valueOf('recovery-email').trim();
        if (!email.includes('@')) {
            form.complain('Введите электронную почту.');
            return;
        }
        emit('recovery:submit', 1, email);
    } else if (stage === 2) {
        const code = valueOf('recovery-code').trim();
        if (code === '') {
            form.complain('Введите код.');
            return;
        }
        emit('recovery:submit', 2, code);
    } else {
        const password = valueOf('recovery-password');
        if (password === '') {
            form.complain('Введите пароль.');
        } else if (password !== valueOf('recovery-password-repeat')) {
            form.complain('Пароли не совпадают.');
        } else {
            emit('recovery:submit', 3, password);
        }
    }
}

export function left() {
    form.clearSecrets();
}

export function start() {
    setStage(1);
    form.onSubmit(submit);
    byId('recovery-cancel').addEventListener('click', () => emit('recovery:cancel'));
}
