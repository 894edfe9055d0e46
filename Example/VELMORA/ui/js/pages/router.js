// Which page is on screen. "interface" is the game with its HUD; the others
// are the account pages and the server's interfaces. An empty or unknown
// name shows "interface".

import { emit } from '../bridge.js';
import * as layers from '../layers.js';
import * as login from './login.js';
import * as signup from './signup.js';
import * as recovery from './recovery.js';

export const PAGES = ['interface', 'login', 'signup', 'recovery', 'ban', 'serverInterface'];

// What each page does when it comes and goes.
const hooks = {
    login: login,
    signup: signup,
    recovery: recovery,
};

export function setPage(name) {
    layers.update({ page: PAGES.includes(name) ? name : 'interface' });
}

export function start() {
    layers.onPageChange((page, previous) => {
        hooks[previous]?.left?.();
        hooks[page]?.shown?.();
    });
    for (const button of document.querySelectorAll('[data-exit]')) {
        button.addEventListener('click', () => emit('game:exit'));
    }
}
