// Notifications stack under the HUD, newest on top, each in its kind's
// colour; each leaves after its own duration.

import { byId, make } from './dom.js';
import { toNumber, toText } from './values.js';

const DEFAULT_DURATION_MS = 5000;
// The longest delay a timer takes; a longer one would fire at once.
const MAX_DURATION_MS = 2147483647;
// More than this many on screen push the oldest out early.
const MAX_SHOWN = 5;

function kindOf(type) {
    return type === 'success' || type === 'error' ? type : 'info';
}

// A duration that is not a positive number gets the default one.
function durationOf(value) {
    const duration = toNumber(value);
    return duration > 0 ? Math.min(duration, MAX_DURATION_MS) : DEFAULT_DURATION_MS;
}

function remove(note) {
    clearTimeout(note.timer);
    note.remove();
}

export function add(type, title, message, durationMs) {
    const list = byId('notifications');
    const kind = kindOf(type);
    const duration = durationOf(durationMs);

    const note = make('div', 'note note--' + kind);
    note.dataset.kind = kind;
    note.appendChild(make('div', 'note-title', toText(title)));
    note.appendChild(make('div', 'note-text', toText(message)));
    const timeLeft = make('div', 'note-time');
    timeLeft.style.animationDuration = duration + 'ms';
    note.appendChild(timeLeft);

    list.prepend(note);
    note.timer = setTimeout(() => remove(note), duration);
    while (list.children.length > MAX_SHOWN) {
        remove(list.lastElementChild);
    }
}
