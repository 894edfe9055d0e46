// The ban page: the ban's details as the server words them.

import { setText } from '../dom.js';
import { toText } from '../values.js';

export function setInfo(value) {
    setText('ban-info', toText(value));
}
