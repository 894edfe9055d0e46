// Small DOM helpers. Texts from native code or the server always go in as
// text, never as markup.

export function byId(id) {
    return document.getElementById(id);
}

export function setText(id, text) {
    const element = byId(id);
    if (element) {
        element.textContent = text;
    }
}

export function setShown(id, shown) {
    const element = byId(id);
    if (element) {
        element.hidden = !shown;
    }
}

// A new element with a class and, optionally, a text.
export function make(tag, className, text) {
    const element = document.createElement(tag);
    if (className) {
        element.className = className;
    }
    if (text !== undefined) {
        element.textContent = text;
    }
    return element;
}
