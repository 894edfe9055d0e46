// The example shop. Activation parameters:
//   [int balance, string title, bool open, any items?]
// items is a list of {id, name, price}; without it the default list is
// shown. A closed shop (open false) shows its goods but sells nothing.
// "Купить" sends
//   buy(int id, float price, bool shift, string name)
// where shift tells whether Shift was held during the click (what it asks
// for is the server's to decide). Prices carry a fraction, so that they
// arrive as floats. A pushed event whose first parameter is an int is the
// new balance.

import { formatThousands } from '../values.js';
import { make } from '../dom.js';
import { paramAt } from './params.js';

export const DEFAULT_ITEMS = Object.freeze([
    { id: 1, name: 'Хлеб', price: 2.5 },
    { id: 2, name: 'Вода', price: 1.5 },
    { id: 3, name: 'Аптечка', price: 49.9 },
    { id: 4, name: 'Канистра', price: 19.5 },
]);

// The well-formed items of a list; an entry without an integer id, a name or
// a finite price is left out.
function readItems(value) {
    if (!Array.isArray(value)) {
        return DEFAULT_ITEMS;
    }
    return value.filter((item) => item && typeof item === 'object'
        && Number.isInteger(item.id) && typeof item.name === 'string'
        && typeof item.price === 'number' && Number.isFinite(item.price));
}

function formatPrice(price) {
    return price.toFixed(2).replace('.', ',') + ' $';
}

export function open(view, params, context) {
    let balance = paramAt(params, 0, 'int', 0);
    view.setTitle(paramAt(params, 1, 'string', '') || 'Магазин');
    const isOpen = paramAt(params, 2, 'bool', true);
    const items = readItems(paramAt(params, 3, 'any', undefined));

    const balanceRow = make('div', 'shop-balance', 'Баланс: ');
    const balanceValue = make('span', 'shop-balance-value');
    balanceValue.id = 'shop-balance';
    balanceRow.append(balanceValue, document.createTextNode(' $'));

    const list = make('ul', 'shop-items');
    const prices = [];
    for (const item of items) {
        const row = make('li', 'shop-item');
        const price = make('span', 'shop-item-price', formatPrice(item.price));
        prices.push({ element: price, price: item.price });
        const buy = make('button', 'button button--primary shop-buy', 'Купить');
        buy.type = 'button';
        buy.disabled = !isOpen;
        buy.addEventListener('click', (event) => {
            context.sendEvent('buy', ['int', item.id], ['float', item.price],
                ['bool', event.shiftKey === true], ['string', item.name]);
        });
        row.append(make('span', 'shop-item-name', item.name), price, buy);
        list.appendChild(row);
    }
    if (items.length === 0) {
        list.appendChild(make('li', 'shop-empty', 'Товаров нет'));
    }

    const status = make('div', 'shop-status', isOpen ? '' : 'Магазин закрыт');

    view.body.append(balanceRow, list, status);

    function showBalance() {
        balanceValue.textContent = formatThousands(balance);
        for (const { element, price } of prices) {
            element.classList.toggle('shop-item-price--dear', price > balance);
        }
    }
    showBalance();

    return {
        event(name, eventParams) {
            const next = paramAt(eventParams, 0, 'int', null);
            if (next !== null) {
                balance = next;
                showBalance();
            }
        },
    };
}
