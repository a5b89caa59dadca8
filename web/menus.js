// The menu bar, written into the page from the design table: access keys,
// arrows and Escape as on the desktop.

// A menu button's access key: its underlined letter.
const accessKey = (button) => button.querySelector('u')?.textContent.toLowerCase() ?? '';

const menus = [];  // { button, popup, key, items: [{ button, key }] }

// Wires the menu bar written into the page: each item runs its handler.
function wireMenu(handlers) {
    for (const wrapper of document.querySelectorAll('#menubar > .menu')) {
        const button = wrapper.querySelector(':scope > button');
        const popup = wrapper.querySelector('.popup');
        const menu = { name: button.id, button, popup, key: accessKey(button), items: [] };
        button.addEventListener('click', () => toggleMenu(menu));
        for (const item of popup.querySelectorAll('button')) {
            item.addEventListener('click', () => {
                closeMenus();
                handlers[item.id]();
            });
            menu.items.push({ button: item, key: accessKey(item) });
            controls[item.id] = item;
        }
        menus.push(menu);
    }
}

let returnFocus = null;

function openMenu(menu) {
    if (!menus.some((m) => !m.popup.hidden)) returnFocus = document.activeElement;
    closeMenus(false);
    menu.popup.hidden = false;
    menu.button.setAttribute('aria-expanded', 'true');
    const first = menu.items.find((item) => !item.button.disabled);
    (first ? first.button : menu.button).focus();
}

function closeMenus(restore = true) {
    for (const menu of menus) {
        menu.popup.hidden = true;
        menu.button.setAttribute('aria-expanded', 'false');
    }
    if (restore && returnFocus) {
        returnFocus.focus();
        returnFocus = null;
    }
}

function toggleMenu(menu) {
    if (menu.popup.hidden) openMenu(menu);
    else closeMenus();
}

// Alt with a menu's access key opens it; in an open menu, an item's access
// key chooses it, arrows move, Escape closes.
function menuKeys(event) {
    // A message box or question holds the keys while it is open.
    if (document.getElementById('messagebox').open) return;
    const open = menus.find((m) => !m.popup.hidden);
    const key = event.key.toLowerCase();
    if (open) {
        const enabled = open.items.filter((item) => !item.button.disabled);
        const at = enabled.findIndex((item) => item.button === document.activeElement);
        if (event.key === 'Escape') {
            closeMenus();
        } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
            const step = event.key === 'ArrowDown' ? 1 : -1;
            enabled[(at + step + enabled.length) % enabled.length]?.button.focus();
        } else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
            const step = event.key === 'ArrowRight' ? 1 : -1;
            openMenu(menus[(menus.indexOf(open) + step + menus.length) % menus.length]);
        } else if (event.key === 'Tab') {
            closeMenus();
            return;
        } else {
            const chosen = enabled.find((item) => item.key && item.key === key);
            if (!chosen) return;
            chosen.button.click();
        }
        event.preventDefault();
        return;
    }
    if (event.altKey && !event.ctrlKey && !event.metaKey) {
        const menu = menus.find((m) => m.key && m.key === key);
        if (menu) {
            openMenu(menu);
            event.preventDefault();
        }
    }
}

