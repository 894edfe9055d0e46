// Which parts of the UI are on screen. Every part's visibility follows from
// this one state; each setter that changes it re-applies all rules at once,
// so the DOM is up to date when the setter returns.
//
// Display modes follow the game's chat window: 0 shows only notifications
// and the pages (forms, the server's interfaces), 1 the full HUD, 2 a
// reduced HUD (elements marked .full-only are left out).

export const DISPLAY_OFF = 0;
export const DISPLAY_FULL = 1;
export const DISPLAY_REDUCED = 2;

const state = {
    page: 'interface',
    displayMode: DISPLAY_FULL,
    hudEnabled: false,
    speedometerEnabled: false,
    inCar: false,
    tablistEnabled: false,
    squadListEnabled: false,
    squadHasMembers: false,
    hotkeysEnabled: false,
    hotkeysHaveEntries: false,
    serverInterfaceOpen: false,
};

// The game-facing pages: the HUD and its panels show only on these; the
// account pages (login, signup, recovery, ban) take the screen alone.
function inGame(s) {
    return s.page === 'interface' || s.page === 'serverInterface';
}

function hudLayer(s) {
    return inGame(s) && s.displayMode !== DISPLAY_OFF;
}

// Element id -> whether it shows.
const rules = {
    'hud': (s) => hudLayer(s) && s.hudEnabled,
    'server-info': (s) => hudLayer(s) && s.hudEnabled,
    'speedometer': (s) => hudLayer(s) && s.speedometerEnabled && s.inCar,
    'tablist': (s) => hudLayer(s) && s.tablistEnabled,
    'squad': (s) => hudLayer(s) && s.squadListEnabled && s.squadHasMembers,
    'hotkeys': (s) => hudLayer(s) && s.hotkeysEnabled && s.hotkeysHaveEntries,
    'page-login': (s) => s.page === 'login',
    'page-signup': (s) => s.page === 'signup',
    'page-recovery': (s) => s.page === 'recovery',
    'page-ban': (s) => s.page === 'ban',
    'srvint': (s) => inGame(s) && s.serverInterfaceOpen,
};

const listeners = [];

function apply() {
    for (const [id, rule] of Object.entries(rules)) {
        const element = document.getElementById(id);
        if (element) {
            element.hidden = !rule(state);
        }
    }
    const root = document.getElementById('ui');
    if (root) {
        root.classList.toggle('mode-reduced', state.displayMode === DISPLAY_REDUCED);
        root.dataset.page = state.page;
    }
}

// Changes some of the state and shows the result.
export function update(changes) {
    const previousPage = state.page;
    Object.assign(state, changes);
    apply();
    if (state.page !== previousPage) {
        for (const listener of listeners) {
            listener(state.page, previousPage);
        }
    }
}

export function current() {
    return { ...state };
}

// `listener(page, previousPage)` runs after each change of page.
export function onPageChange(listener) {
    listeners.push(listener);
}

export function start() {
    apply();
}
