// The page's API: what native code calls through SafeEval("API.<name>(...)").
// Each function changes the DOM before it returns. Arguments of the wrong
// type become neutral values (see values.js) and extra ones are ignored.

import * as layers from './layers.js';
import * as hud from './hud.js';
import * as speedometer from './speedometer.js';
import * as notifications from './notifications.js';
import * as tablist from './tablist.js';
import * as squad from './squad.js';
import * as hotkeys from './hotkeys.js';
import * as router from './pages/router.js';
import * as login from './pages/login.js';
import * as signup from './pages/signup.js';
import * as recovery from './pages/recovery.js';
import * as ban from './pages/ban.js';
import * as serverInterfaces from './interfaces/shell.js';
import { toBool, toInteger, toText } from './values.js';

function displayModeOf(value) {
    const mode = toInteger(value, layers.DISPLAY_FULL);
    return mode === layers.DISPLAY_OFF || mode === layers.DISPLAY_REDUCED ? mode : layers.DISPLAY_FULL;
}

export const API = Object.freeze({
    addNotification: (type, title, message, durationMs) => notifications.add(type, title, message, durationMs),

    setHudEnabled: (value) => layers.update({ hudEnabled: toBool(value) }),
    setTablistEnabled: (value) => layers.update({ tablistEnabled: toBool(value) }),
    setSpeedometerEnabled: (value) => layers.update({ speedometerEnabled: toBool(value) }),
    setSpeedometerType: (value) => speedometer.setType(value),
    setSquadListEnabled: (value) => layers.update({ squadListEnabled: toBool(value) }),
    setHotkeysEnabled: (value) => layers.update({ hotkeysEnabled: toBool(value) }),
    setHotkeysList: (list) => layers.update({ hotkeysHaveEntries: hotkeys.setList(list) }),
    setDisplayMode: (mode) => layers.update({ displayMode: displayModeOf(mode) }),

    setLoginLoading: (value) => login.setLoading(value),
    setLoginStage: (stage) => login.setStage(stage),
    setLoginError: (text) => login.setError(text),
    setSaveLoginPassword: (value) => login.setRememberPassword(value),

    setPlayerId: (id) => hud.setPlayerId(id),
    setPlayerNickname: (value) => {
        const nickname = toText(value);
        hud.setNickname(nickname);
        login.setNickname(nickname);
        signup.setNickname(nickname);
    },
    setPlayerHealth: (value) => hud.setHealth(value),
    setPlayerArmour: (value) => hud.setArmour(value),
    setPlayerSatiety: (value) => hud.setSatiety(value),
    setPlayerStamina: (value) => hud.setStamina(value),
    setPlayerMoney: (value) => hud.setMoney(value),
    setPlayerCoins: (value) => hud.setCoins(value),
    setPlayerRUBC: (value) => hud.setRubc(value),
    setPlayerWantedLevel: (level) => hud.setWantedLevel(level),
    setPlayerSwimming: (value) => hud.setSwimming(value),
    setPlayerDisease: (value) => hud.setDisease(value),
    setPlayerFracture: (value) => hud.setFracture(value),
    setPlayerWeaponId: (id) => hud.setWeaponId(id),
    setPlayerAmmo: (inClip, reserve) => hud.setAmmo(inClip, reserve),
    setPlayerSquad: (members) => layers.update({ squadHasMembers: squad.setMembers(members) }),

    setPlayerInCar: (value) => layers.update({ inCar: toBool(value) }),
    setPlayerCarFuel: (value) => speedometer.setFuel(value),
    setPlayerCarSpeed: (value) => speedometer.setSpeed(value),
    setPlayerCarHealth: (value) => speedometer.setHealth(value),
    setPlayerCarLocked: (value) => speedometer.setLocked(value),
    setPlayerCarHasLimit: (value) => speedometer.setHasLimit(value),
    setPlayerCarEngineOn: (value) => speedometer.setEngineOn(value),

    setPlayerBanInfo: (text) => ban.setInfo(text),

    setRecoveryLoading: (value) => recovery.setLoading(value),
    setRecoveryStage: (stage) => recovery.setStage(stage),
    setRecoveryError: (text) => recovery.setError(text),

    setPage: (name) => router.setPage(name),

    setServerName: (value) => {
        hud.setServerName(value);
        tablist.setServerName(value);
    },
    setPlayerList: (players) => tablist.setPlayers(players),
    setPlayersCount: (count) => {
        hud.setPlayersCount(count);
        tablist.setPlayersCount(count);
    },
    setSignupLoading: (value) => signup.setLoading(value),
    setSignupError: (text) => signup.setError(text),

    setNativeMinimapRect: (x0, y0, x1, y1) => hud.setMinimapRect(x0, y0, x1, y1),

    activateServerInterface: (name, params) => serverInterfaces.activate(name, params),
    pushServerInterfaceEvent: (name, params) => serverInterfaces.push(name, params),
    deactivateServerInterface: () => serverInterfaces.deactivate(),
});

// Every part's starting state: nothing visible until native code says so.
export function start() {
    hud.start();
    speedometer.start();
    login.start();
    signup.start();
    recovery.start();
    router.start();
    layers.start();
}
