// Page events to native code through the bridge the engine injects
// (window.cef.emit). Without a bridge (the page opened in a plain browser)
// events go nowhere; a failing bridge never breaks the caller.

export function emit(name, ...args) {
    const bridge = window.cef;
    if (!bridge || typeof bridge.emit !== 'function') {
        return;
    }
    try {
        bridge.emit(name, ...args);
    } catch (e) {
        // Nothing to report to: the bridge itself failed.
    }
}

// A line for the client's log.
export function log(text) {
    emit('debug:log', String(text));
}
