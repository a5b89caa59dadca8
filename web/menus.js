// The menu bar from the core's table: access keys, arrows and Escape as on
// the desktop.

// "&File" as File with its access key F underlined.
function captionWithKey(caption) {
    const fragment = document.createDocumentFragment();
    const at = caption.indexOf('&');
    if (at < 0) {
        fragment.append(caption);
        return { fragment, key: '' };
    }
    const u = document.createElement('u');
    u.textContent = caption[at + 1];
    fragment.append(caption.slice(0, at), u, caption.slice(at + 2));
    return { fragment, key: caption[at + 1].toLowerCase() };
}

const menus = [];  // { button, popup, key, items: [{ button, key }] }

function buildMenu(handlers) {
    const bar = document.getElementById('menubar');
    const rows = str('qv_menu').trimEnd().split('\n').map((row) => row.split('\t'));
    for (const [name, caption, menuName] of rows) {
        const { fragment, key } = captionWithKey(caption);
        const button = document.createElement('button');
        button.type = 'button';
        button.id = name;
        button.setAttribute('role', 'menuitem');
        button.append(fragment);
        if (!menuName) {
            const wrapper = document.createElement('div');
            wrapper.className = 'menu';
            const popup = document.createElement('div');
            popup.className = 'popup';
            popup.setAttribute('role', 'menu');
            popup.setAttribute('aria-label', button.textContent);
            popup.hidden = true;
            button.setAttribute('aria-haspopup', 'menu');
            button.setAttribute('aria-expanded', 'false');
            button.addEventListener('click', () => toggleMenu(menus.find((m) => m.button === button)));
            wrapper.append(button, popup);
            bar.append(wrapper);
            menus.push({ name, button, popup, key, items: [] });
        } else {
            const menu = menus.find((m) => m.name === menuName);
            button.tabIndex = -1;
            button.addEventListener('click', () => {
                closeMenus();
                handlers[name]();
            });
            menu.popup.append(button);
            menu.items.push({ button, key });
            controls[name] = button;
        }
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

