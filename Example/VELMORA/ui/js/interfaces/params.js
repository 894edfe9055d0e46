// The typed parameters of the server's interfaces, both ways.
//
// From native code: an array of [type, value] pairs, type "int" (floats too
// carry this label), "bool", "string" or "any" (a JSON value), or [] for a
// value of a type native code does not know. readParams turns them into
// {type, value} objects; a pair that is malformed or whose value does not fit
// its type becomes {type: null, value: undefined}, so a renderer only checks
// `type`.
//
// To native code: sendEvent(name, ['int', n], ['float', x], ['bool', b],
// ['string', s], ...). The bridge passes every whole number as an integer, and
// native code skips a parameter whose value does not match its type, so a
// "float" must hold a number with a fraction: 2.5 arrives as a float, 3 or 3.0
// would arrive as an integer and be dropped. sendEvent therefore checks every
// parameter first and sends nothing if one does not hold: it logs why and
// returns false.

import { emit, log } from '../bridge.js';

const UNKNOWN = Object.freeze({ type: null, value: undefined });

const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

const incoming = {
    int: (value) => typeof value === 'number' && Number.isFinite(value),
    bool: (value) => typeof value === 'boolean',
    string: (value) => typeof value === 'string',
    any: () => true,
};

const outgoing = {
    int: (value) => Number.isInteger(value) && value >= INT32_MIN && value <= INT32_MAX,
    float: (value) => typeof value === 'number' && Number.isFinite(value) && !Number.isInteger(value),
    bool: (value) => typeof value === 'boolean',
    string: (value) => typeof value === 'string',
};

export function readParams(params) {
    if (!Array.isArray(params)) {
        return [];
    }
    return params.map((pair) => {
        if (!Array.isArray(pair) || pair.length < 2 || !Object.hasOwn(incoming, pair[0])) {
            return UNKNOWN;
        }
        const [type, value] = pair;
        return incoming[type](value) ? { type, value } : UNKNOWN;
    });
}

// The value of parameter `index` if it has `type`, otherwise `fallback`.
export function paramAt(params, index, type, fallback) {
    const param = params[index];
    return param && param.type === type ? param.value : fallback;
}

export function sendEvent(name, ...params) {
    if (typeof name !== 'string' || name === '') {
        log('srvint: an event needs a name');
        return false;
    }
    for (const [index, param] of params.entries()) {
        const valid = Array.isArray(param) && param.length === 2
            && Object.hasOwn(outgoing, param[0]) && outgoing[param[0]](param[1]);
        if (!valid) {
            log('srvint: event ' + name + ' not sent: parameter ' + (index + 1) + ' '
                + describe(param) + ' does not hold its type');
            return false;
        }
    }
    emit('srvint:sendEvent', name, ...params.map(([type, value]) => [type, value]));
    return true;
}

function describe(param) {
    try {
        return JSON.stringify(param) ?? String(param);
    } catch (e) {
        return String(param);
    }
}
