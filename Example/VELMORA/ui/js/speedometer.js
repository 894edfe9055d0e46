// The speedometer: speed, fuel, the car's condition and three lamps (engine,
// lock, speed limiter). One set of elements, drawn in one of three styles
// chosen by data-style: 1 a round dial, 2 a digital panel, 3 a slim strip.

import { byId, setText } from './dom.js';
import { toBool, toInteger, toNumber } from './values.js';

// The dial's arc is full at this speed (km/h).
const DIAL_FULL_SPEED = 240;
// The game's vehicle health: 1000 is new; below about 400 the engine smokes
// black and soon catches fire.
const CAR_HEALTH_FULL = 1000;
const CAR_HEALTH_DAMAGED = 400;

export function setType(value) {
    const type = toInteger(value, 1);
    byId('speedometer').dataset.style = String(type >= 1 && type <= 3 ? type : 1);
}

export function setSpeed(value) {
    const speed = Math.max(0, toInteger(value));
    setText('speedo-speed', String(speed));
    const share = Math.min(1, speed / DIAL_FULL_SPEED);
    byId('speedometer').style.setProperty('--speed-share', share.toFixed(4));
}

// Fuel in litres; the bar shows it against a 100-litre tank.
export function setFuel(value) {
    const fuel = Math.max(0, toInteger(value));
    setText('speedo-fuel', String(fuel));
    byId('speedo-fuel-bar').style.width = Math.min(100, fuel) + '%';
    byId('speedometer').classList.toggle('speedo--low-fuel', fuel < 10);
}

// The game's 0..1000 shown as a percentage.
export function setHealth(value) {
    const health = Math.min(CAR_HEALTH_FULL, Math.max(0, toNumber(value)));
    const percent = Math.round(health * 100 / CAR_HEALTH_FULL);
    setText('speedo-health', String(percent));
    byId('speedo-health-bar').style.width = percent + '%';
    byId('speedometer').classList.toggle('speedo--damaged', health < CAR_HEALTH_DAMAGED);
}

function setLamp(id, on) {
    byId(id).dataset.on = toBool(on) ? '1' : '0';
}

export function setEngineOn(value) { setLamp('speedo-engine', value); }
export function setLocked(value) { setLamp('speedo-lock', value); }
export function setHasLimit(value) { setLamp('speedo-limit', value); }

export function start() {
    setType(1);
    setSpeed(0);
    setFuel(0);
    setHealth(0);
}
