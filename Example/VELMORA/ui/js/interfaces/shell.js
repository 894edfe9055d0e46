// The shell of the server's interfaces: one open at a time, in a frame with a
// title and a close button.
//
// An interface module (see registry.js) exports
//
//   open(view, params, context) -> handler
//
// - view.body: the element to build in; view.setTitle(text) titles the frame;
// - params: the activation's parameters as readParams gives them;
// - context.sendEvent(name, ...typedParams): sends an event to the server
//   (params.js explains the types);
//
// and the handler it returns may have
//
// - event(name, params): a pushed event, params read the same way;
// - close(): the interface is going away.
//
// A name without a module gets the generic view, which lists the parameters.
// The close button only asks native code to close (srvint:close); the frame
// goes when native code deactivates it.

import { emit, log } from '../bridge.js';
import { byId, make } from '../dom.js';
import * as layers from '../layers.js';
import * as generic from './generic.js';
import { readParams, sendEvent } from './params.js';
import { find } from './registry.js';

let active = null; // { name, frame, handler }

const context = Object.freeze({ sendEvent });

function buildFrame(kind) {
    const frame = make('section', 'srvint-frame panel');
    frame.dataset.interface = kind;
    const head = make('header', 'srvint-head');
    const title = make('h1', 'srvint-title');
    const close = make('button', 'srvint-close', '✕');
    close.type = 'button';
    close.id = 'srvint-close';
    close.title = 'Закрыть';
    close.setAttribute('aria-label', 'Закрыть');
    close.addEventListener('click', () => emit('srvint:close'));
    head.append(title, close);
    const body = make('div', 'srvint-body');
    frame.append(head, body);
    const view = {
        body,
        setTitle(text) {
            title.textContent = typeof text === 'string' ? text : '';
        },
    };
    return { frame, view };
}

function open(kind, module, name, params) {
    const { frame, view } = buildFrame(kind);
    view.setTitle(name);
    byId('srvint').replaceChildren(frame);
    return { frame, handler: module.open(view, params, context, name) || {} };
}

export function activate(name, params) {
    deactivate();
    const shownName = typeof name === 'string' ? name : '';
    const read = readParams(params);
    const module = find(shownName);
    let opened;
    try {
        opened = module ? open(shownName, module, shownName, read) : open('generic', generic, shownName, read);
    } catch (e) {
        // A renderer that fails still leaves a usable frame to close.
        log('srvint: interface ' + shownName + ' failed to open: ' + e);
        opened = open('generic', generic, shownName, read);
    }
    active = { name: shownName, ...opened };
    layers.update({ serverInterfaceOpen: true });
}

// Goes to the open interface's handler with the event's name.
export function push(name, params) {
    if (!active) {
        log('srvint: event ' + String(name) + ' dropped: no interface is open');
        return;
    }
    try {
        active.handler.event?.(typeof name === 'string' ? name : '', readParams(params));
    } catch (e) {
        log('srvint: interface ' + active.name + ' failed on event ' + String(name) + ': ' + e);
    }
}

export function deactivate() {
    if (!active) {
        return;
    }
    const closing = active;
    active = null;
    try {
        closing.handler.close?.();
    } catch (e) {
        log('srvint: interface ' + closing.name + ' failed to close: ' + e);
    }
    closing.frame.remove();
    layers.update({ serverInterfaceOpen: false });
}
