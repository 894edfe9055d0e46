// Entry point: sets the page up, hands native code the API and reports the
// page ready, once.

import { emit } from './bridge.js';
import { API, start } from './api.js';

start();
Object.defineProperty(window, 'API', { value: API, enumerable: true });
document.documentElement.dataset.ready = '1';
emit('ui:ready');
