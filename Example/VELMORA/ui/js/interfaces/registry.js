// The server's interfaces by name, one module each. A module exports
// open(view, params, context) and returns its handler (see shell.js).
// To add an interface, write its module and list it here.

import * as shop from './shop.js';

const interfaces = new Map([
    ['shop', shop],
]);

// The module registered under `name`, or null.
export function find(name) {
    return (typeof name === 'string' && interfaces.get(name)) || null;
}
