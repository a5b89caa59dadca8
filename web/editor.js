// The editor's main window and About window in the page. Both are built from
// the core's table of the design; every rule (typing limits, the position
// clamp, the byte conversion, Load, Save and their messages) is the core's,
// compiled to WebAssembly. The page only reads the five field bytes of a file,
// hands them to the core, and writes back what the core returns: in place
// where the browser lets a page write into the file it opened, else into a
// download of the edited file.

// The WebAssembly is in the page as base64: handed over, nothing is fetched.
const wasmBinary = Uint8Array.from(atob(document.getElementById('core-wasm').textContent.trim()),
                                   (c) => c.charCodeAt(0));
const core = await createCore({ wasmBinary });
const str = (name, types = [], args = []) => core.ccall(name, 'string', types, args);
const num = (name, types = [], args = []) => core.ccall(name, 'number', types, args);

const TWIPS_PER_PIXEL = 15;
const px = (twips) => `${twips / TWIPS_PER_PIXEL}px`;

const fields = Array.from({ length: num('qv_field_count') }, (_, i) => ({
    offset: num('qv_field_offset', ['number'], [i]),
    maxValue: num('qv_field_max_value', ['number'], [i]),
    maxTyped: num('qv_field_max_typed', ['number'], [i]),
}));
const text = (which) => str('qv_text', ['number'], [which]);
const TITLE = document.getElementById('MainForm-title').textContent;
const WARNING = 'warning';
const INFORMATION = 'information';

// The controls of the main window by name, once built.
const controls = {};
// The file the last Load read: its name, the File, and its handle where the
// browser gives one (then Save writes in place).
let current = null;

// --- Building a window from the design --------------------------------------

function parseLayout(which) {
    const [head, ...rows] = str('qv_layout', ['number'], [which]).trimEnd().split('\n');
    const [name, title, width, height] = head.split('\t');
    const items = rows.map((row) => {
        const [name, kind, container, caption, left, top, w, h, tab, buddy, look, hidden] =
            row.split('\t');
        return { name, kind, container, caption, left: +left, top: +top, width: +w,
                 height: +h, tab: +tab, buddy, look, hidden: hidden === '1' };
    });
    return { name, title, width: +width, height: +height, items };
}

function place(element, item) {
    element.id = item.name;
    element.classList.add('designed');
    if (item.look !== 'normal') element.classList.add(item.look);
    Object.assign(element.style, {
        left: px(item.left), top: px(item.top), width: px(item.width), height: px(item.height),
    });
    if (item.hidden) element.hidden = true;
    return element;
}

function makeElement(item) {
    switch (item.kind) {
        case 'frame': {
            const frame = document.createElement('fieldset');
            if (item.caption) {
                const legend = document.createElement('legend');
                legend.textContent = item.caption;
                frame.append(legend);
            }
            return place(frame, item);
        }
        case 'label': {
            const label = document.createElement(item.buddy ? 'label' : 'span');
            if (item.buddy) label.htmlFor = item.buddy;
            label.textContent = item.caption;
            if (item.height > 300) label.classList.add('multiline');
            return place(label, item);
        }
        case 'textBox': {
            const box = document.createElement('input');
            box.type = 'text';
            box.autocomplete = 'off';
            box.spellcheck = false;
            return place(box, item);
        }
        case 'list':
            return place(document.createElement('select'), item);
        case 'button': {
            const button = document.createElement('button');
            button.type = 'button';
            button.textContent = item.caption;
            return place(button, item);
        }
        case 'picture': {
            const picture = document.getElementById('picture').content.firstElementChild;
            return place(picture.cloneNode(), item);
        }
        case 'line': {
            // A line from (left, top) to (left + width, top + height).
            const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
            const x = Math.min(0, item.width), y = Math.min(0, item.height);
            const w = Math.abs(item.width), h = Math.abs(item.height);
            svg.setAttribute('aria-hidden', 'true');
            svg.setAttribute('viewBox', `${x / TWIPS_PER_PIXEL} ${y / TWIPS_PER_PIXEL} ` +
                                        `${Math.max(w, 15) / TWIPS_PER_PIXEL} ${Math.max(h, 15) / TWIPS_PER_PIXEL}`);
            const line = document.createElementNS('http://www.w3.org/2000/svg', 'line');
            line.setAttribute('x1', 0);
            line.setAttribute('y1', 0);
            line.setAttribute('x2', item.width / TWIPS_PER_PIXEL);
            line.setAttribute('y2', item.height / TWIPS_PER_PIXEL);
            line.setAttribute('stroke', 'currentColor');
            svg.append(line);
            svg.id = item.name;
            svg.classList.add('designed');
            Object.assign(svg.style, {
                left: px(item.left + x), top: px(item.top + y),
                width: px(Math.max(w, 15)), height: px(Math.max(h, 15)),
            });
            return svg;
        }
    }
    throw new Error(`no such kind of control: ${item.kind}`);
}

// Builds the window's controls into `client`, containers first; within each
// container in tab order, so that Tab moves as on the desktop.
function buildWindow(which, client) {
    const design = parseLayout(which);
    client.style.width = px(design.width);
    client.style.height = px(design.height);
    const built = {};
    const byTab = (a, b) => (a.tab < 0) - (b.tab < 0) || a.tab - b.tab;
    const inContainer = (name) => design.items.filter((item) => item.container === name).sort(byTab);
    const add = (parent, name) => {
        for (const item of inContainer(name)) {
            built[item.name] = makeElement(item);
            parent.append(built[item.name]);
            if (item.kind === 'frame') add(built[item.name], item.name);
        }
    };
    add(client, '');
    return { design, built };
}

// --- The menu ---------------------------------------------------------------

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

// --- Messages -----------------------------------------------------------------

const ICONS = {
    information: '<svg viewBox="0 0 32 32" width="32" height="32"><circle cx="16" cy="16" r="14" fill="#2f6fc4"/><rect x="14" y="13" width="4" height="11" fill="#fff"/><circle cx="16" cy="9" r="2.3" fill="#fff"/></svg>',
    warning: '<svg viewBox="0 0 32 32" width="32" height="32"><path d="M16 2 31 29H1z" fill="#f5c400" stroke="#6b5500"/><rect x="14.5" y="11" width="3" height="10" fill="#000"/><circle cx="16" cy="25" r="1.8" fill="#000"/></svg>',
};

// A message box, or with `goAhead` a question; resolves true only when the
// user chose `goAhead`. The default button and Escape do not go ahead. Every
// text is plain text.
function messageBox(icon, title, message, goAhead = '') {
    const box = document.getElementById('messagebox');
    document.getElementById('messagebox-title').textContent = title;
    document.getElementById('messagebox-text').textContent = message;
    document.getElementById('messagebox-icon').innerHTML = ICONS[icon];
    const buttons = document.getElementById('messagebox-buttons');
    buttons.replaceChildren();
    const answer = new Promise((resolve) => {
        const button = (caption, result) => {
            const { fragment, key } = captionWithKey(caption);
            const b = document.createElement('button');
            b.type = 'button';
            b.append(fragment);
            b.dataset.key = key;
            b.addEventListener('click', () => {
                box.close();
                resolve(result);
            });
            buttons.append(b);
            return b;
        };
        if (goAhead) button(goAhead, true);
        const safe = button(goAhead ? 'Cancel' : 'OK', false);
        box.onkeydown = (event) => {
            const chosen = [...buttons.children].find((b) => b.dataset.key &&
                event.altKey && event.key.toLowerCase() === b.dataset.key);
            if (chosen) {
                event.preventDefault();
                chosen.click();
            }
        };
        box.oncancel = (event) => {
            event.preventDefault();
            box.close();
            resolve(false);
        };
        box.showModal();
        safe.focus();
    });
    return answer;
}

function say(sentence) {
    document.getElementById('status').textContent = sentence;
}

// --- The file, as the page reads it --------------------------------------------

// Hands the core the file's size, time of last modification and its bytes at
// the field offsets: the only bytes of the file ever read, but for the edited
// copy a download needs.
async function lookAt(file) {
    num('qv_file_begin', ['number', 'number'], [file.size, file.lastModified]);
    for (const field of fields) {
        if (field.offset >= file.size) continue;
        const [byte] = new Uint8Array(await file.slice(field.offset, field.offset + 1).arrayBuffer());
        num('qv_file_byte', ['number', 'number'], [field.offset, byte]);
    }
}

async function browserFailure(save, name, error) {
    num('qv_browser_failure', ['number', 'string', 'string', 'string'],
        [save ? 1 : 0, name, error.name || 'Error', error.message || String(error)]);
    await messageBox(WARNING, TITLE, str('qv_message'));
}

// --- The window's handlers ------------------------------------------------------

function Form_Load() {
    controls.mnuSave.disabled = true;
    const level = controls.cmbLevel;
    for (let i = 0; i <= fields[0].maxValue; i++) level.add(new Option(String(i)));
    level.selectedIndex = -1;
}

// The file chooser: the File System Access API's picker where there is one
// (its file can be written in place), else the page's file input.
async function chooseFile() {
    const extensions = Array.from({ length: 10 }, (_, i) => `.st${i}`);
    if (window.showOpenFilePicker) {
        try {
            const [handle] = await window.showOpenFilePicker({
                types: [{ description: `${text(1)} (${text(2)})`,
                          accept: { 'application/octet-stream': extensions } }],
            });
            return { handle, file: await handle.getFile() };
        } catch (error) {
            if (error.name === 'AbortError') return null;
            throw error;
        }
    }
    const chooser = document.getElementById('chooser');
    chooser.accept = extensions.join(',');
    chooser.value = '';
    return new Promise((resolve) => {
        chooser.onchange = () => resolve(chooser.files.length ? { file: chooser.files[0] } : null);
        chooser.oncancel = () => resolve(null);
        chooser.click();
    });
}

async function mnuLoad_Click() {
    let chosen;
    try {
        chosen = await chooseFile();
    } catch (error) {
        await browserFailure(false, '', error);
        return;
    }
    if (!chosen) {
        // Once a file is loaded, Cancel keeps it and the user's edits.
        if (!current) await messageBox(INFORMATION, text(3), text(4));
        return;
    }
    await loadFile(chosen.file, chosen.handle);
}

async function loadFile(file, handle) {
    try {
        await lookAt(file);
    } catch (error) {
        await browserFailure(false, file.name, error);
        return;
    }
    if (num('qv_load', ['string'], [file.name]) !== 0) {
        await messageBox(WARNING, TITLE, str('qv_message'));
        return;
    }
    const value = (i) => num('qv_value', ['number'], [i]);
    controls.cmbLevel.selectedIndex = value(0);
    setText(controls.txtLives, String(value(1)));
    setText(controls.txtShots, String(value(2)));
    setText(controls.txtUpDown, String(value(3)));
    setText(controls.txtLeftRight, String(value(4)));
    current = { name: file.name, file, handle };
    controls.mnuSave.disabled = false;
    say(handle ? `Loaded “${file.name}”: Save writes into it.`
               : `Loaded “${file.name}”: this browser cannot write into it, so Save offers the edited file as a download.`);
}

function entries() {
    return [controls.cmbLevel.selectedIndex, controls.txtLives.value, controls.txtShots.value,
            controls.txtUpDown.value, controls.txtLeftRight.value];
}

// Asks the core what to write; resolves true when the bytes are ready.
async function prepareSave(file) {
    const save = (anyway) => num('qv_save',
        ['string', 'number', 'string', 'string', 'string', 'string', 'number'],
        [current.name, ...entries(), anyway ? 1 : 0]);
    await lookAt(file);
    let result = save(false);
    if (result === 1) {
        if (!await messageBox(WARNING, TITLE, str('qv_message'), '&Write Anyway')) return false;
        result = save(true);
    }
    if (result !== 0) {
        await messageBox(WARNING, TITLE, str('qv_message'));
        return false;
    }
    return true;
}

function preparedWrites() {
    return Array.from({ length: num('qv_write_count') }, (_, i) => ({
        offset: num('qv_write_offset', ['number'], [i]),
        byte: num('qv_write_byte', ['number'], [i]),
    }));
}

async function mnuSave_Click() {
    if (!current) return;
    const { handle } = current;
    try {
        if (handle) await saveInPlace(handle);
        else await saveAsDownload(current.file);
    } catch (error) {
        await browserFailure(true, current.name, error);
    }
}

// Writes the five bytes into the file loaded, after the core compared it with
// what Load saw. The browser writes through a copy of the file that it swaps
// in; the copy keeps every other byte.
async function saveInPlace(handle) {
    if ((await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') {
        const denied = new DOMException('The browser was not allowed to write the file', 'NotAllowedError');
        await browserFailure(true, current.name, denied);
        return;
    }
    if (!await prepareSave(await handle.getFile())) return;
    const growTo = num('qv_grow_to');
    const writable = await handle.createWritable({ keepExistingData: true });
    try {
        if (growTo > 0) await writable.truncate(growTo);
        for (const { offset, byte } of preparedWrites()) {
            await writable.write({ type: 'write', position: offset, data: new Uint8Array([byte]) });
        }
        await writable.close();
    } catch (error) {
        await writable.abort().catch(() => {});
        throw error;
    }
    const written = await handle.getFile();
    num('qv_saved', ['number', 'number'], [written.size, written.lastModified]);
    say(`Saved into “${current.name}”.`);
}

// Offers the edited file as a download under the same name: its bytes differ
// from the loaded file only at the five fields.
async function saveAsDownload(file) {
    if (!await prepareSave(file)) return;
    const growTo = num('qv_grow_to');
    const original = new Uint8Array(await file.arrayBuffer());
    const bytes = new Uint8Array(Math.max(original.length, growTo));
    bytes.set(original);
    for (const { offset, byte } of preparedWrites()) bytes[offset] = byte;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = file.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
    num('qv_saved', ['number', 'number'], [bytes.length, file.lastModified]);
    say(`This browser cannot write into the file you loaded, so it downloads the edited save state as “${file.name}”: put it in place of the old one.`);
}

// A page cannot close its own tab: Exit forgets the file and the values.
function mnuExit_Click() {
    num('qv_forget');
    current = null;
    controls.cmbLevel.selectedIndex = -1;
    for (const box of [controls.txtLives, controls.txtShots, controls.txtUpDown, controls.txtLeftRight]) {
        box.value = '';
    }
    controls.mnuSave.disabled = true;
    cmdExit_Click();
    say('The editor forgot the file and its values. Close the tab to leave it.');
}

// --- The About window -----------------------------------------------------------

let aboutBox = null;

function mnuAbout_Click() {
    if (!aboutBox) {
        aboutBox = document.createElement('dialog');
        aboutBox.className = 'window';
        const title = document.createElement('div');
        title.className = 'titlebar';
        const client = document.createElement('div');
        client.className = 'aboutclient';
        const { design, built } = buildWindow(1, client);
        title.textContent = design.title;
        title.id = 'AboutBox-title';
        aboutBox.id = design.name;
        aboutBox.setAttribute('aria-labelledby', title.id);
        aboutBox.append(title, client);
        aboutBox.built = built;
        built.cmdExit.addEventListener('click', cmdExit_Click);
        aboutBox.addEventListener('cancel', (event) => {
            event.preventDefault();
            cmdExit_Click();
        });
        document.body.append(aboutBox);
    }
    const { built } = aboutBox;
    built.lblProgramName.textContent = text(5);
    built.lblProgramVersion.textContent = text(7);
    built.lblProgramType.textContent = text(6);
    built.Label6_1.hidden = false;
    built.lblEmail1_1.hidden = false;
    built.lblEmailAdress1_1.hidden = false;
    built.Label7.textContent = text(8);
    if (!aboutBox.open) aboutBox.show();  // modeless: the main window stays usable
    built.cmdExit.focus();
}

// Unloads the About window: the next About builds it anew from the design.
function cmdExit_Click() {
    if (!aboutBox) return;
    aboutBox.close();
    aboutBox.remove();
    aboutBox = null;
}

// --- The boxes --------------------------------------------------------------------

// Sets a box's text as the program does: beyond the typing limit too, and
// with its Change raised as on the desktop.
function setText(box, value) {
    box.value = value;
    box.dispatchEvent(new Event('input'));
}

// What is typed or pasted may make the text at most the field's limit long;
// anything longer is refused whole, as on the desktop.
function limitTyping(box, maxTyped) {
    box.addEventListener('beforeinput', (event) => {
        if (event.inputType.startsWith('delete') || event.inputType.startsWith('history')) return;
        const added = event.data ?? event.dataTransfer?.getData('text/plain') ?? '';
        const kept = box.value.length - (box.selectionEnd - box.selectionStart);
        if (kept + added.length > maxTyped) event.preventDefault();
    });
}

// Holds a position box's number within 0..MaxVal by replacing its text.
function ControlInput(Text, MaxVal) {
    const replacement = str('qv_position_clamp', ['string', 'number'], [Text.value, MaxVal]);
    if (replacement) setText(Text, replacement);  // "" for none: a replacement is never empty
}

function txtUpDown_Change() { ControlInput(controls.txtUpDown, fields[3].maxValue); }
function txtLeftRight_Change() { ControlInput(controls.txtLeftRight, fields[4].maxValue); }

// --- Start ---------------------------------------------------------------------------

function dropLoads() {
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', async (event) => {
        event.preventDefault();
        const items = [...event.dataTransfer.items].filter((item) => item.kind === 'file');
        if (items.length !== 1) return;
        // Both before the first await: after it the dropped items are gone.
        const dropped = items[0].getAsFile();
        const handle = await items[0].getAsFileSystemHandle?.();
        if (handle && handle.kind !== 'file') return;
        const file = handle ? await handle.getFile() : dropped;
        if (file) await loadFile(file, handle || undefined);
    });
}

function start() {
    const { built } = buildWindow(0, document.getElementById('client'));
    Object.assign(controls, built);
    buildMenu({ mnuLoad: mnuLoad_Click, mnuSave: mnuSave_Click, mnuExit: mnuExit_Click,
                mnuAbout: mnuAbout_Click });
    const boxes = { txtLives: 1, txtShots: 2, txtUpDown: 3, txtLeftRight: 4 };
    for (const [name, field] of Object.entries(boxes)) {
        limitTyping(controls[name], fields[field].maxTyped);
        controls[name].setAttribute('aria-label', document.querySelector(`label[for=${name}]`).textContent);
    }
    controls.txtUpDown.addEventListener('input', txtUpDown_Change);
    controls.txtLeftRight.addEventListener('input', txtLeftRight_Change);
    document.addEventListener('keydown', menuKeys);
    document.addEventListener('click', (event) => {
        if (!event.target.closest('.menubar')) closeMenus(false);
    });
    dropLoads();
    Form_Load();
    controls.txtUpDown.focus();  // first in the tab order
    document.body.dataset.ready = 'true';
}

start();
