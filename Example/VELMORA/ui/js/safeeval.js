// Native code calls the page only through SafeEval("API.<name>(<args>)").
// The code runs in the global scope (indirect eval); an exception is
// reported to native code and never stops the page.
//
// A classic script, so that the function exists before the modules load.
function SafeEval(code) {
    try {
        return (0, eval)(code);
    } catch (e) {
        try {
            if (window.cef && typeof window.cef.emit === 'function') {
                window.cef.emit('debug:log', 'SafeEval failed: ' + e);
            }
        } catch (ignored) {
            // A page event that cannot be sent has nowhere else to go.
        }
        return undefined;
    }
}
