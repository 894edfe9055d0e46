// The hotkeys panel: one "button — description" line per entry.

import { byId, make } from './dom.js';
import { toList, toText } from './values.js';

// Returns whether there is any entry to show.
export function setList(entries) {
    const items = document.createDocumentFragment();
    for (const entry of toList(entries)) {
        if (!entry || typeof entry !== 'object') {
            continue;
        }
        const button = toText(entry.button);
        if (button === '') {
            continue;
        }
        const item = make('li', 'hotkey');
        item.appendChild(make('kbd', 'hotkey-button', button));
        item.appendChild(document.createTextNode(' — ' + toText(entry.description)));
        items.appendChild(item);
    }
    const list = byId('hotkeys-list');
    list.replaceChildren(items);
    return list.children.length > 0;
}
