// The squad list: the names of the player's squad, one a line.

import { byId, make } from './dom.js';
import { toList, toText } from './values.js';

// Returns whether the squad has anyone in it.
export function setMembers(members) {
    const items = document.createDocumentFragment();
    for (const member of toList(members)) {
        const text = toText(member);
        if (text !== '') {
            items.appendChild(make('li', 'squad-member', text));
        }
    }
    const list = byId('squad-list');
    list.replaceChildren(items);
    return list.children.length > 0;
}
