// Reading the arguments native code passes. A value of the wrong type never
// throws: it becomes the neutral value of its kind (false, 0, "", []).

export function toBool(value) {
    if (typeof value === 'boolean') {
        return value;
    }
    if (typeof value === 'number') {
        return value !== 0 && !Number.isNaN(value);
    }
    return false;
}

// A finite number, or `fallback`.
export function toNumber(value, fallback = 0) {
    return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

// A whole number; fractions are cut towards zero.
export function toInteger(value, fallback = 0) {
    return Math.trunc(toNumber(value, fallback));
}

// A signed 32-bit value. Native code sends signed fields (money, coins) as
// their unsigned 32-bit reading, so 4294967196 is -100.
export function toInt32(value) {
    const number = toInteger(value);
    return number >= 2147483648 && number <= 4294967295 ? number - 4294967296 : number;
}

// A whole number within [min, max].
export function toIntegerIn(value, min, max, fallback = min) {
    const number = toInteger(value, fallback);
    return Math.min(max, Math.max(min, number));
}

// A share of 0..100 for bars; NaN and the infinities count as 0.
export function toPercent(value) {
    return Math.min(100, Math.max(0, toNumber(value)));
}

export function toText(value) {
    if (typeof value === 'string') {
        return value;
    }
    if (typeof value === 'number' && Number.isFinite(value)) {
        return String(value);
    }
    return '';
}

export function toList(value) {
    return Array.isArray(value) ? value : [];
}

// Digits in groups of three separated by spaces: 1234567 -> "1 234 567",
// -1500 -> "-1 500".
export function formatThousands(value) {
    const number = Math.trunc(toNumber(value));
    const digits = String(Math.abs(number));
    const grouped = digits.replace(/\B(?=(\d{3})+(?!\d))/g, ' ');
    return number < 0 ? '-' + grouped : grouped;
}

// 0xRRGGBB as a CSS colour; anything else is white.
export function toCssColour(value) {
    if (typeof value !== 'number' || !Number.isFinite(value)) {
        return '#ffffff';
    }
    const rgb = (Math.trunc(value) >>> 0) & 0xffffff;
    return '#' + rgb.toString(16).padStart(6, '0');
}
