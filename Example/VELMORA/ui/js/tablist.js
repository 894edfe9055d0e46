// The player list: id, name in the player's colour, score and ping, with the
// server's name and the players count in its head.

import { byId, make, setText } from './dom.js';
import { toCssColour, toInteger, toList, toText } from './values.js';

export function setPlayers(players) {
    const rows = document.createDocumentFragment();
    for (const player of toList(players)) {
        if (!player || typeof player !== 'object') {
            continue;
        }
        const row = make('tr');
        row.appendChild(make('td', 'tab-id', String(toInteger(player.id))));
        const name = make('td', 'tab-name', toText(player.name));
        name.style.color = toCssColour(player.color);
        row.appendChild(name);
        row.appendChild(make('td', 'tab-score', String(toInteger(player.score))));
        row.appendChild(make('td', 'tab-ping', String(toInteger(player.ping))));
        rows.appendChild(row);
    }
    byId('tablist-rows').replaceChildren(rows);
}

export function setServerName(value) { setText('tablist-server', toText(value)); }
export function setPlayersCount(value) { setText('tablist-count', String(Math.max(0, toInteger(value)))); }
