// The HUD: the player's bars, money, wanted level, weapon and markers, and
// the server's name beside the radar. Every element with an id shows its
// value as its text, so what is shown can be read back.

import { byId, setShown, setText, make } from './dom.js';
import {
    formatThousands, toBool, toInt32, toInteger, toIntegerIn, toNumber, toPercent, toText,
} from './values.js';
import { weaponName } from './weapons.js';

const MAX_WANTED = 6;

// A bar of 0..100: its width and its rounded number.
function setBar(name, value) {
    const percent = toPercent(value);
    const fill = byId('hud-' + name + '-bar');
    if (fill) {
        fill.style.width = percent + '%';
    }
    setText('hud-' + name, String(Math.round(percent)));
}

export function setHealth(value) { setBar('health', value); }
export function setArmour(value) { setBar('armour', value); }
export function setSatiety(value) { setBar('satiety', value); }
export function setStamina(value) { setBar('stamina', value); }

export function setMoney(value) { setText('hud-money', formatThousands(toInt32(value))); }
export function setCoins(value) { setText('hud-coins', formatThousands(toInt32(value))); }
export function setRubc(value) { setText('hud-rubc', formatThousands(toInt32(value))); }

export function setPlayerId(value) { setText('hud-player-id', String(Math.max(0, toInteger(value)))); }
export function setNickname(value) { setText('hud-nickname', toText(value)); }

export function setWantedLevel(value) {
    const level = toIntegerIn(value, 0, MAX_WANTED);
    const wanted = byId('hud-wanted');
    wanted.dataset.level = String(level);
    wanted.querySelectorAll('.star').forEach((star, index) => {
        star.classList.toggle('star--lit', index < level);
    });
}

export function setSwimming(value) { setShown('hud-swimming', toBool(value)); }
export function setDisease(value) { setShown('hud-disease', toBool(value)); }
export function setFracture(value) { setShown('hud-fracture', toBool(value)); }

export function setWeaponId(value) {
    const id = Math.max(0, toInteger(value));
    setText('hud-weapon-id', String(id));
    setText('hud-weapon-name', weaponName(id));
}

// "17 / 33"; hidden for weapons without ammunition (both zero).
export function setAmmo(inClip, reserve) {
    const clip = Math.max(0, toInteger(inClip));
    const rest = Math.max(0, toInteger(reserve));
    setText('hud-ammo', clip + ' / ' + rest);
    setShown('hud-ammo', clip + rest > 0);
}

export function setServerName(value) { setText('hud-server-name', toText(value)); }
export function setPlayersCount(value) { setText('hud-players-count', String(Math.max(0, toInteger(value)))); }

// The radar's place as the left/top pairs of two of its sprites. The server
// info sits just above the higher one, aligned with the leftmost; without a
// usable place (all zeros before the radar is drawn, NaN, off screen) it
// keeps its place from the style sheet.
export function setMinimapRect(x0, y0, x1, y1) {
    const info = byId('server-info');
    const xs = [toNumber(x0, NaN), toNumber(x1, NaN)];
    const ys = [toNumber(y0, NaN), toNumber(y1, NaN)];
    const left = Math.min(...xs);
    const top = Math.min(...ys);
    const usable = Number.isFinite(left) && Number.isFinite(top) && top > 0 && left >= 0
        && left < window.innerWidth && top <= window.innerHeight;
    if (!usable) {
        info.classList.remove('server-info--at-radar');
        info.style.left = '';
        info.style.bottom = '';
        return;
    }
    info.classList.add('server-info--at-radar');
    info.style.left = Math.round(left) + 'px';
    info.style.bottom = Math.round(window.innerHeight - top) + 'px';
}

export function start() {
    const wanted = byId('hud-wanted');
    for (let i = 0; i < MAX_WANTED; ++i) {
        wanted.appendChild(make('span', 'star', '★'));
    }
    setWeaponId(0);
    setAmmo(0, 0);
}
