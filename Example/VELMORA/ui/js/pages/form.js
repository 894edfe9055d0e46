// What the account pages' forms share: the loading state, the error line and
// reading the fields.

import { byId, setShown, setText } from '../dom.js';
import { toBool, toText } from '../values.js';

export class Form {
    // `prefix` names the page's elements: PREFIX-form, PREFIX-error,
    // PREFIX-loading.
    constructor(prefix) {
        this.form = byId(prefix + '-form');
        this.errorId = prefix + '-error';
        this.loadingId = prefix + '-loading';
        this.loading = false;
        this.nativeError = '';
        this.localError = '';
    }

    // While loading, nothing in the form can be used or sent.
    setLoading(value) {
        this.loading = toBool(value);
        setShown(this.loadingId, this.loading);
        this.form.classList.toggle('form--loading', this.loading);
        for (const control of this.form.querySelectorAll('input, button')) {
            control.disabled = this.loading;
        }
    }

    // Native code's error. It replaces a complaint of the page's own; an
    // empty text leaves nothing to show.
    setError(value) {
        this.nativeError = toText(value);
        this.localError = '';
        this.showError();
    }

    // The page's own complaint about what was typed (an empty field, two
    // passwords that differ). Native code only sends its error when it
    // changes, so its last error is kept apart and shows again once the
    // complaint is cleared.
    complain(text) {
        this.localError = text;
        this.showError();
    }

    showError() {
        const text = this.localError || this.nativeError;
        setText(this.errorId, text);
        setShown(this.errorId, text !== '');
    }

    // Runs `handler` when the form is sent (the button or Enter), unless it
    // is loading. A complaint from the last try is cleared first.
    onSubmit(handler) {
        this.form.addEventListener('submit', (event) => {
            event.preventDefault();
            if (!this.loading) {
                this.complain('');
                handler();
            }
        });
    }

    // Empties the password fields, so that none stays in the page once its
    // form is left.
    clearSecrets() {
        for (const input of this.form.querySelectorAll('input[type=password]')) {
            input.value = '';
        }
    }
}

export function valueOf(id) {
    return byId(id).value;
}
