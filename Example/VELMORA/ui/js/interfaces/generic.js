// The view of an interface without a module of its own: its name, its
// parameters one a line, and the last events pushed to it.

import { make } from '../dom.js';

const MAX_EVENTS = 5;
const MAX_VALUE_LENGTH = 200;

function describe(param) {
    if (param.type === null) {
        return 'неизвестный тип';
    }
    let text;
    try {
        text = param.type === 'any' ? JSON.stringify(param.value) : String(param.value);
    } catch (e) {
        text = String(param.value);
    }
    text = text ?? '';
    const shown = text.length > MAX_VALUE_LENGTH ? text.slice(0, MAX_VALUE_LENGTH) + '…' : text;
    return param.type + ': ' + shown;
}

function paramList(params) {
    const list = make('ol', 'generic-params');
    for (const param of params) {
        list.appendChild(make('li', 'generic-param', describe(param)));
    }
    return list;
}

export function open(view, params, context, name) {
    view.setTitle(name === '' ? 'Интерфейс' : name);
    view.body.appendChild(make('div', 'generic-caption', params.length ? 'Параметры' : 'Без параметров'));
    view.body.appendChild(paramList(params));
    const events = make('div', 'generic-events');
    view.body.appendChild(events);
    return {
        event(eventName, eventParams) {
            const entry = make('div', 'generic-event');
            entry.appendChild(make('div', 'generic-event-name', 'Событие: ' + eventName));
            entry.appendChild(paramList(eventParams));
            events.prepend(entry);
            while (events.children.length > MAX_EVENTS) {
                events.lastElementChild.remove();
            }
        },
    };
}
