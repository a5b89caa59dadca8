// The page in real browsers: Debian's Chromium (through the DevTools
// protocol) and Debian's Firefox ESR (through WebDriver BiDi), headless,
// driven with real key presses and mouse clicks. Save states are made byte
// by byte here. The page is opened from disk, as a user opens it, except
// where Save writes in place (Chromium only: Firefox has no File System
// Access API): the origin-private file system refuses a file:// page, so
// those tests serve it on the loopback address, and a file of that file
// system stands in for a picked one (the same API).
//
// node page.mjs PAGE.html [chromium|firefox]    SCREENSHOTS=folder keeps the
// screenshots, ONLY=name runs the tests whose names hold it
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync, existsSync, readdirSync, mkdirSync, renameSync, symlinkSync, truncateSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const [pagePath, browserName = 'chromium'] = process.argv.slice(2);
const firefox = browserName === 'firefox';
const work = mkdtempSync(join(tmpdir(), `quorvane-page-${browserName}-`));
const screenshots = process.env.SCREENSHOTS || join(work, 'screenshots');
mkdirSync(screenshots, { recursive: true });

// --- Save states, byte by byte --------------------------------------------------

const OFFSETS = { level: 8277, lives: 8279, shots: 8280, upDown: 8301, leftRight: 8303 };
const patternByte = (offset) => (offset * 37 + 11) % 256;

function makeState(size, values) {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i++) bytes[i] = patternByte(i);
    for (const [field, offset] of Object.entries(OFFSETS)) {
        if (offset < size && values[field] !== undefined) bytes[offset] = values[field];
    }
    return bytes;
}

// The bytes with the five values put in, a short file lengthened with zeros.
function withValues(bytes, values) {
    const result = new Uint8Array(Math.max(bytes.length, OFFSETS.leftRight + 1));
    result.set(bytes);
    for (const [field, offset] of Object.entries(OFFSETS)) result[offset] = values[field];
    return result;
}

const EXAMPLE = { level: 12, lives: 5, shots: 0, upDown: 128, leftRight: 64 };

function differences(a, b) {
    const at = [];
    for (let i = 0; i < Math.max(a.length, b.length); i++) if (a[i] !== b[i]) at.push(i);
    return at;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- The browser --------------------------------------------------------------

const browser = firefox
    ? await puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
        headless: true,
        extraPrefsFirefox: { 'network.captive-portal-service.enabled': false,
                             'network.connectivity-service.enabled': false },
    })
    : await puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
               '--disable-component-update', '--disable-sync', '--no-first-run',
               '--disable-default-apps', '--disable-features=Translate,MediaRouter,OptimizationHints'],
    });

// The page on the loopback address, for the tests that write in place; at
// /slowly with a pause after the main window, as from a slow disk or network.
const server = createServer((request, response) => {
    if (request.url !== '/' && request.url !== '/slowly') {
        response.writeHead(404).end();
        return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    const page = readFileSync(pagePath);
    if (request.url === '/') {
        response.end(page);
        return;
    }
    const windowEnd = page.indexOf('</main>') + '</main>'.length;
    response.write(page.subarray(0, windowEnd));
    setTimeout(() => response.end(page.subarray(windowEnd)), 500);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const servedUrl = `http://127.0.0.1:${server.address().port}/`;
const diskUrl = pathToFileURL(pagePath).href;

// Everything the page asked of the network, and what it said on its console,
// in every test: neither may hold anything.
const requests = [];
const complaints = [];

// A new page in a context of its own. `served`: on the loopback address with
// a file of the origin-private file system as the picked file (whose name the
// test sets in window.picked); else from disk, with the File System Access
// API switched off where `noFileSystemAccess` (Firefox has none).
// `catchDownloads`: what the page offers as a download is kept in
// window.downloads instead of saved, to be read with downloads().
async function open({ served = false, noFileSystemAccess = false, scale = 1, width = 800,
                      height = 600, catchDownloads = false, init = null } = {}) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: scale });
    const url = served ? servedUrl : diskUrl;
    page.on('request', (request) => {
        const address = request.url();
        if (address !== url && !address.startsWith('data:') && !address.startsWith('blob:')) {
            requests.push(address);
        }
    });
    page.on('console', (message) => complaints.push(`${message.type()}: ${message.text()}`));
    page.on('pageerror', (error) => complaints.push(`page error: ${error.message}`));
    if (served) {
        await page.evaluateOnNewDocument(() => {
            window.showOpenFilePicker = async () => {
                if (window.pickedHandle) return [window.pickedHandle];
                if (!window.picked) throw new DOMException('The user aborted a request.', 'AbortError');
                const root = await navigator.storage.getDirectory();
                return [await root.getFileHandle(window.picked)];
            };
        });
    }
    if (noFileSystemAccess && !firefox) {
        await page.evaluateOnNewDocument(() => {
            Object.defineProperty(window, 'showOpenFilePicker', { value: undefined });
        });
    }
    if (firefox) {
        // Headless Firefox cancels its file dialog at once: the test picks the
        // file into the input itself (uploadFile), as the dialog would.
        await page.evaluateOnNewDocument(() => {
            const click = HTMLInputElement.prototype.click;
            HTMLInputElement.prototype.click = function () {
                if (this.type !== 'file') click.call(this);
            };
        });
    }
    if (catchDownloads) {
        await page.evaluateOnNewDocument(() => {
            const blobs = new Map();
            const create = URL.createObjectURL;
            URL.createObjectURL = (blob) => {
                const address = create(blob);
                blobs.set(address, blob);
                return address;
            };
            window.downloads = [];
            const click = HTMLAnchorElement.prototype.click;
            HTMLAnchorElement.prototype.click = function () {
                const blob = blobs.get(this.href);
                if (!this.download || !blob) return click.call(this);
                window.downloads.push(blob.arrayBuffer().then((bytes) => ({
                    name: this.download, bytes: [...new Uint8Array(bytes)],
                })));
            };
        });
    }
    if (init) await page.evaluateOnNewDocument(init);
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]', { timeout: 10000 });
    page.context = context;
    return page;
}

async function close(page) {
    await page.context.close();
}

// What the page offered as downloads so far, once there are `count`.
async function downloads(page, count) {
    await page.waitForFunction((count) => window.downloads.length >= count, {}, count);
    return (await page.evaluate(() => Promise.all(window.downloads)))
        .map(({ name, bytes }) => ({ name, bytes: new Uint8Array(bytes) }));
}

// A file of the origin-private file system: written, read, or its time moved.
async function putPrivateFile(page, name, bytes) {
    await page.evaluate(async (name, bytes) => {
        const root = await navigator.storage.getDirectory();
        const handle = await root.getFileHandle(name, { create: true });
        const writable = await handle.createWritable();
        await writable.write(new Uint8Array(bytes));
        await writable.close();
    }, name, [...bytes]);
}

async function privateFile(page, name) {
    return new Uint8Array(await page.evaluate(async (name) => {
        const root = await navigator.storage.getDirectory();
        const file = await (await root.getFileHandle(name)).getFile();
        return [...new Uint8Array(await file.arrayBuffer())];
    }, name));
}

// Loads a file of the origin-private file system through File > Load, as if
// picked, and waits for its Lives to show.
async function loadPrivateFile(page, name, bytes) {
    await putPrivateFile(page, name, bytes);
    await page.evaluate((name) => { window.picked = name; }, name);
    await menu(page, 'mnuFile', 'mnuLoad');
    await waitForLives(page, bytes);
}

async function waitForLives(page, bytes) {
    const lives = String(bytes.length > OFFSETS.lives ? bytes[OFFSETS.lives] : 0);
    await page.waitForFunction((lives) => document.getElementById('txtLives').value === lives, {}, lives);
}

async function saved(page) {
    await page.waitForFunction(() => /^Saved/.test(document.getElementById('status').textContent));
}

// --- The window, as a user works it ------------------------------------------------

async function menu(page, menuId, itemId) {
    await page.click(`#${menuId}`);
    await page.waitForSelector(`#${itemId}`, { visible: true });
    await page.click(`#${itemId}`);
}

async function shown(page) {
    return page.evaluate(() => [
        document.getElementById('cmbLevel').selectedIndex,
        ...['txtLives', 'txtShots', 'txtUpDown', 'txtLeftRight'].map((id) => document.getElementById(id).value),
    ]);
}

// Empties a box by keys, then types.
async function typeInto(page, id, text) {
    await page.click(`#${id}`, { clickCount: 3 });
    await page.keyboard.press('End');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Home');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Backspace');
    await page.keyboard.type(text);
}

// Types over the whole value, selected, as users replace a value.
async function typeOver(page, id, text) {
    await page.click(`#${id}`);
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.type(text);
}

// The message box or question that is open: its title and text.
async function message(page) {
    await page.waitForSelector('#messagebox[open]', { timeout: 5000 });
    return page.evaluate(() => ({
        title: document.getElementById('messagebox-title').textContent,
        text: document.getElementById('messagebox-text').textContent,
        buttons: [...document.querySelectorAll('#messagebox-buttons button')].map((b) => b.textContent),
        focused: document.activeElement.textContent,
    }));
}

async function answer(page, button) {
    const buttons = await page.$$('#messagebox-buttons button');
    for (const b of buttons) {
        if ((await b.evaluate((e) => e.textContent)) === button) {
            await b.click();
            await page.waitForSelector('#messagebox:not([open])');
            return;
        }
    }
    throw new Error(`no button ${button}`);
}

// Answers the question that is open with `button` when another question
// follows at once: waits for the first to close and the next to open.
async function answerAndAskedAgain(page, button) {
    await page.evaluate(() => {
        window.answered = false;
        document.getElementById('messagebox').addEventListener('close', () => { window.answered = true; },
                                                              { once: true });
    });
    const buttons = await page.$$('#messagebox-buttons button');
    for (const b of buttons) {
        if ((await b.evaluate((e) => e.textContent)) === button) await b.click();
    }
    await page.waitForFunction(() => window.answered && document.getElementById('messagebox').open);
    return message(page);
}

async function loadThroughChooser(page, file, { byKeys = false } = {}) {
    const choose = () => (byKeys ? pressAlt(page, 'f').then(() => page.keyboard.press('l'))
                                 : menu(page, 'mnuFile', 'mnuLoad'));
    if (firefox) {
        await choose();
        await (await page.$('#chooser')).uploadFile(file);
        return;
    }
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 5000 }), choose()]);
    await chooser.accept([file]);
}

// Drops files onto the page's window as a file manager does: in Chromium
// through the browser's own drag and drop, in Firefox (whose driver has no
// drag of files) as the drop event the page gets from it.
async function drop(page, files) {
    if (!firefox) {
        const session = await page.createCDPSession();
        const data = { items: [], files, dragOperationsMask: 1 };
        for (const type of ['dragEnter', 'dragOver', 'drop']) {
            await session.send('Input.dispatchDragEvent', { type, x: 100, y: 100, data });
        }
        await session.detach();
        return;
    }
    const dropped = files.map((file) => ({ name: basename(file), bytes: [...readFileSync(file)] }));
    await page.evaluate((dropped) => {
        const data = new DataTransfer();
        for (const { name, bytes } of dropped) data.items.add(new File([new Uint8Array(bytes)], name));
        const target = document.getElementById('client');
        for (const type of ['dragenter', 'dragover', 'drop']) {
            target.dispatchEvent(new DragEvent(type, { dataTransfer: data, bubbles: true, cancelable: true }));
        }
    }, dropped);
}

async function pressAlt(page, key) {
    await page.keyboard.down('Alt');
    await page.keyboard.press(key);
    await page.keyboard.up('Alt');
}

// Boxes, lists and buttons whose middle some other element covers: a click
// there would not reach them.
async function covered(page) {
    return page.evaluate(() => [...document.querySelectorAll('input.designed, select.designed, button.designed')]
        .filter((e) => {
            const r = e.getBoundingClientRect();
            return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) !== e;
        })
        .map((e) => e.id));
}

async function status(page) {
    return page.$eval('#status', (e) => e.textContent);
}

function fixture(name, bytes) {
    const file = join(work, name);
    writeFileSync(file, bytes);
    return file;
}

// --- The tests ------------------------------------------------------------------------

const tests = {
    async theFileIsOneSmallPageThatAllowsNoConnection() {
        assert.ok(statSync(pagePath).size <= 100 * 1024, `${statSync(pagePath).size} bytes`);
        const page = await open();
        const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
        for (const rule of ["default-src 'none'", "connect-src 'none'", "form-action 'none'"]) {
            assert.ok(policy.includes(rule), policy);
        }
        assert.ok(!/https?:|'unsafe-inline'|'unsafe-eval'|'unsafe-hashes'/.test(policy), policy);
        const privacy = await page.$eval('.privacy', (e) => e.textContent);
        assert.match(privacy, /never leaves this computer/);
        assert.equal(await page.evaluate(() => document.cookie), '');
        await close(page);
    },

    async startsAsTheDesktopWindow() {
        const page = await open();
        assert.equal(await page.title(), 'Quorvane Save State Editor');
        assert.deepEqual(await shown(page), [-1, '', '', '', '']);
        const level = await page.$eval('#cmbLevel', (s) => [...s.options].map((o) => o.text));
        assert.deepEqual(level, Array.from({ length: 50 }, (_, i) => String(i)));
        assert.equal(await page.$eval('#mnuSave', (b) => b.disabled), true);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'txtUpDown');
        const captions = await page.evaluate(() => ({
            frames: [...document.querySelectorAll('legend')].map((l) => l.textContent),
            labels: [...document.querySelectorAll('#client label')].map((l) => l.textContent),
            menus: [...document.querySelectorAll('.menubar > .menu > button')].map((b) => b.innerHTML),
            items: [...document.querySelectorAll('.popup button')].map((b) => b.innerHTML),
        }));
        assert.deepEqual(captions.frames.sort(), ['Pibbet Stats', 'Position']);
        assert.deepEqual(captions.labels.sort(), ['Left/Right', 'Lives', 'Next Level', 'Shots', 'Up/Down']);
        assert.deepEqual(captions.menus, ['<u>F</u>ile', 'Help']);
        assert.deepEqual(captions.items, ['<u>L</u>oad', '<u>S</u>ave', 'E<u>x</u>it', 'About']);
        await close(page);
    },

    // Each control where the desktop window has it: twips / 15, from the
    // top left of its frame, the frames from that of the client area.
    async placedAsDesigned() {
        const page = await open();
        const designed = {
            Frame2: [120, 120, 2415, 1575], txtLives: [120, 480, 975, 285],
            Label2_0: [120, 240, 495, 255], Label1: [120, 840, 615, 255],
            txtShots: [120, 1080, 975, 285], Label3: [1320, 240, 855, 255],
            cmbLevel: [1320, 480, 975, 315], Frame1: [2640, 120, 2295, 1575],
            Label2_1: [120, 240, 735, 255], txtUpDown: [120, 480, 975, 285],
            Label2_2: [1200, 240, 735, 255], txtLeftRight: [1200, 480, 975, 285],
            Line1: [1080, 480, 120, 240],
        };
        const placed = await page.evaluate((names) => Object.fromEntries(names.map((name) => {
            const element = document.getElementById(name);
            const container = element.parentElement;
            const a = element.getBoundingClientRect();
            const b = container.getBoundingClientRect();
            return [name, [a.left - b.left, a.top - b.top, a.width, a.height]];
        })), Object.keys(designed));
        for (const [name, twips] of Object.entries(designed)) {
            assert.deepEqual(placed[name], twips.map((t) => t / 15), name);
        }
        const client = await page.$eval('#client', (c) => [c.offsetWidth, c.offsetHeight]);
        assert.deepEqual(client, [5055 / 15, 1815 / 15]);
        assert.deepEqual(await covered(page), []);
        await close(page);
    },

    async loadsThroughTheChooserWithTheMouse() {
        const page = await open({ noFileSystemAccess: true });
        await loadThroughChooser(page, fixture('slot.st0', makeState(9000, EXAMPLE)));
        await page.waitForFunction(() => !document.getElementById('mnuSave').disabled);
        assert.deepEqual(await shown(page), [12, '5', '0', '128', '64']);
        const accept = await page.$eval('#chooser', (c) => c.accept);
        assert.equal(accept, '.st0,.st1,.st2,.st3,.st4,.st5,.st6,.st7,.st8,.st9');
        // Lives 150 shows in full although only two characters may be typed.
        await loadThroughChooser(page, fixture('many.st1', makeState(9000, { ...EXAMPLE, lives: 150 })));
        await page.waitForFunction(() => document.getElementById('txtLives').value === '150');
        await close(page);
    },

    async keyboardAlone() {
        const page = await open({ noFileSystemAccess: true });
        await loadThroughChooser(page, fixture('keys.st2', makeState(9000, EXAMPLE)), { byKeys: true });
        await page.waitForFunction(() => document.getElementById('txtUpDown').value === '128');
        // Tab moves Up/Down, Left/Right, Lives, Shots, the level list.
        await page.focus('#txtUpDown');
        // (A fifth Tab would leave the page, for the browser's own controls.)
        const order = [await page.evaluate(() => document.activeElement.id)];
        for (let i = 0; i < 4; i++) {
            await page.keyboard.press('Tab');
            order.push(await page.evaluate(() => document.activeElement.id));
        }
        assert.deepEqual(order, ['txtUpDown', 'txtLeftRight', 'txtLives', 'txtShots', 'cmbLevel']);
        // Every control has its label's name.
        const names = await page.evaluate(() => ['txtUpDown', 'txtLeftRight', 'txtLives', 'txtShots', 'cmbLevel']
            .map((id) => document.getElementById(id).labels[0].textContent));
        assert.deepEqual(names, ['Up/Down', 'Left/Right', 'Lives', 'Shots', 'Next Level']);
        // Escape closes a menu and gives the focus back.
        await page.focus('#txtShots');
        await pressAlt(page, 'f');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'mnuLoad');
        await page.keyboard.press('Escape');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'txtShots');
        // Help > About by arrows, then its Exit by keys.
        await pressAlt(page, 'f');
        await page.keyboard.press('ArrowRight');
        await page.keyboard.press('Enter');
        await page.waitForSelector('#AboutBox[open]');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => !document.getElementById('AboutBox'));
        await close(page);
    },

    async typingLimitsAndTheClamp() {
        const page = await open();
        const cases = [
            ['txtUpDown', '300', '255'], ['txtUpDown', '-7', '0'], ['txtLeftRight', '2.5', '2.5'],
            ['txtLeftRight', '1234', '123'], ['txtLives', '123', '12'], ['txtShots', '-1', '-1'],
            ['txtLives', '-', '-'],
        ];
        for (const [id, typed, kept] of cases) {
            await typeInto(page, id, typed);
            assert.equal(await page.$eval(`#${id}`, (e) => e.value), kept, `${id} ${typed}`);
        }
        if (firefox) return close(page);  // its driver types no text at once
        // A longer text at once is refused whole, as a paste is on the desktop.
        await typeInto(page, 'txtLives', '');
        const session = await page.createCDPSession();
        await session.send('Input.insertText', { text: '12345' });
        assert.equal(await page.$eval('#txtLives', (e) => e.value), '');
        await session.send('Input.insertText', { text: '42' });
        assert.equal(await page.$eval('#txtLives', (e) => e.value), '42');
        // Line ends do not count, as on the desktop.
        await typeInto(page, 'txtLives', '');
        await session.send('Input.insertText', { text: '5\r\n' });
        assert.equal(await page.$eval('#txtLives', (e) => e.value), '5');
        await close(page);
    },

    async firstCancelSaysSo() {
        const page = await open({ noFileSystemAccess: true });
        if (firefox) {
            await menu(page, 'mnuFile', 'mnuLoad');
            await page.$eval('#chooser', (c) => c.dispatchEvent(new Event('cancel')));
        } else {
            const [chooser] = await Promise.all([page.waitForFileChooser(), menu(page, 'mnuFile', 'mnuLoad')]);
            await chooser.cancel();
        }
        const said = await message(page);
        assert.equal(said.title, 'Quorvane');
        assert.equal(said.text, 'Please load a Pibbet File or\r\nim gonna go steal your princess.');
        assert.deepEqual(said.buttons, ['OK']);
        await answer(page, 'OK');
        assert.equal(await page.$eval('#mnuSave', (b) => b.disabled), true);
        await close(page);
    },

    async aboutWindowIsModeless() {
        const page = await open();
        await menu(page, 'mnuHelp', 'mnuAbout');
        await page.waitForSelector('#AboutBox[open]');
        const about = await page.evaluate(() => {
            const text = (id) => document.getElementById(id).textContent;
            return {
                title: document.getElementById('AboutBox-title').textContent,
                name: text('lblProgramName'), version: text('lblProgramVersion'), type: text('lblProgramType'),
                credits: text('Label7'),
                secondRow: ['Label6_1', 'lblEmail1_1', 'lblEmailAdress1_1'].map((id) => !document.getElementById(id).hidden),
            };
        });
        assert.deepEqual(about, {
            title: 'Form1', name: 'Quorvane (NES)', version: 'v1.00', type: 'Save State Editor',
            credits: 'Release #4\n\nHuge thanks to Tarnwick for his offsets...\nAlso a huge thanks to Velmorrin.',
            secondRow: [true, true, true],
        });
        await page.screenshot({ path: join(screenshots, 'about.png') });
        // The main window stays usable.
        await typeInto(page, 'txtUpDown', '77');
        assert.equal(await page.$eval('#txtUpDown', (e) => e.value), '77');
        assert.deepEqual(await covered(page), []);
        await page.click('#cmdExit');
        await page.waitForFunction(() => !document.getElementById('AboutBox'));
        await menu(page, 'mnuHelp', 'mnuAbout');
        await page.waitForSelector('#AboutBox[open]');
        assert.equal(await page.$eval('#lblProgramVersion', (e) => e.textContent), 'v1.00');
        assert.equal(await page.$$eval('#AboutBox', (all) => all.length), 1);
        // Escape closes it, as every dialog: at once, after a click on its
        // text or on the page around the windows; not while the keys go to
        // the main window.
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => !document.getElementById('AboutBox'));
        for (const clicked of ['#Label7', 'body', '#txtShots']) {
            await menu(page, 'mnuHelp', 'mnuAbout');
            await page.waitForSelector('#AboutBox[open]');
            if (clicked === 'body') await page.mouse.click(790, 590);
            else await page.click(clicked);
            await page.keyboard.press('Escape');
            await pause(100);
            const open = await page.$('#AboutBox') !== null;
            assert.equal(open, clicked === '#txtShots', `Escape after a click on ${clicked}`);
        }
        await close(page);
    },

    async levelAbove49IsNotLoaded() {
        const page = await open({ noFileSystemAccess: true });
        await loadThroughChooser(page, fixture('level50.st0', makeState(9000, { ...EXAMPLE, level: 50 })));
        const said = await message(page);
        assert.equal(said.title, 'Quorvane Save State Editor');
        assert.match(said.text, /^Could not load "\u2068level50\.st0\u2069"\.\n\nThe stored level 50 is above 49: Invalid property value \(error 380\)\.$/);
        await answer(page, 'OK');
        assert.deepEqual(await shown(page), [-1, '', '', '', '']);
        assert.equal(await page.$eval('#mnuSave', (b) => b.disabled), true);
        await close(page);
    },

    async savesInPlaceOnlyTheFiveBytes() {
        const page = await open({ served: true });
        const before = makeState(9000, EXAMPLE);
        await loadPrivateFile(page, 'slot.st0', before);
        await typeInto(page, 'txtLives', '9');
        await typeInto(page, 'txtUpDown', '300');
        await menu(page, 'mnuFile', 'mnuSave');
        await saved(page);
        const after = await privateFile(page, 'slot.st0');
        assert.deepEqual(differences(before, after), [OFFSETS.lives, OFFSETS.upDown]);
        assert.equal(after[OFFSETS.lives], 9);
        assert.equal(after[OFFSETS.upDown], 255);
        // What was written, old and new, and into which file.
        assert.equal(await status(page), 'Saved into “\u2068slot.st0\u2069”: Lives 5 → 9, Up/Down 128 → 255.');
        // A second Save asks nothing.
        await typeInto(page, 'txtShots', '3');
        await page.evaluate(() => { document.getElementById('status').textContent = ''; });
        await pressAlt(page, 'f');
        await page.keyboard.press('s');
        await saved(page);
        assert.equal(await page.$('#messagebox[open]'), null);
        assert.equal((await privateFile(page, 'slot.st0'))[OFFSETS.shots], 3);
        await close(page);
    },

    async aChangedFileMakesSaveAsk() {
        const page = await open({ served: true });
        await loadPrivateFile(page, 'slot.st3', makeState(9000, EXAMPLE));
        await typeInto(page, 'txtLives', '9');
        // The emulator saves the slot again.
        await new Promise((resolve) => setTimeout(resolve, 20));
        const changed = makeState(9000, { level: 30, lives: 31, shots: 32, upDown: 33, leftRight: 34 });
        await putPrivateFile(page, 'slot.st3', changed);
        await menu(page, 'mnuFile', 'mnuSave');
        const asked = await message(page);
        assert.equal(asked.title, 'Quorvane Save State Editor');
        assert.equal(asked.text, 'The file "\u2068slot.st3\u2069" was changed on disk since it was loaded.\n\n' +
                                 'Write Anyway writes your values into it. Cancel writes nothing; Load shows what the file holds now.');
        assert.deepEqual(asked.buttons, ['Write Anyway', 'Cancel']);
        assert.equal(asked.focused, 'Cancel');
        assert.equal(await page.$eval('#messagebox', (box) => box.getAttribute('role')), 'alertdialog');
        await page.keyboard.press('Escape');
        await page.waitForSelector('#messagebox:not([open])');
        assert.deepEqual(await privateFile(page, 'slot.st3'), changed);
        assert.deepEqual(await shown(page), [12, '9', '0', '128', '64']);
        // Asked again; Write Anyway writes the five bytes into the file as it is now.
        await menu(page, 'mnuFile', 'mnuSave');
        await message(page);
        await answer(page, 'Write Anyway');
        await saved(page);
        const written = await privateFile(page, 'slot.st3');
        assert.deepEqual(differences(changed, written), Object.values(OFFSETS));
        assert.deepEqual(Object.values(OFFSETS).map((o) => written[o]), [12, 9, 0, 128, 64]);
        await close(page);
    },

    async aShortFileIsLengthenedToItsLastField() {
        const page = await open({ served: true });
        const before = makeState(100, {});
        await loadPrivateFile(page, 'short.st0', before);
        await typeInto(page, 'txtLives', '7');
        await menu(page, 'mnuFile', 'mnuSave');
        await saved(page);
        const after = await privateFile(page, 'short.st0');
        assert.equal(after.length, 8304);
        assert.deepEqual([...after.slice(0, 100)], [...before]);
        const expected = new Uint8Array(8304);
        expected.set(before);
        expected[OFFSETS.lives] = 7;
        assert.deepEqual(differences(expected, after), []);
        await close(page);
    },

    async overflowStopsSaveBeforeAnything() {
        const page = await open({ served: true });
        const before = makeState(9000, EXAMPLE);
        await loadPrivateFile(page, 'slot.st4', before);
        await typeInto(page, 'txtLives', '-1');
        await typeInto(page, 'txtShots', '7');
        await menu(page, 'mnuFile', 'mnuSave');
        const said = await message(page);
        assert.equal(said.text, 'Nothing was written to "\u2068slot.st4\u2069".\n\n' +
                                'Lives holds "-1", which does not fit in a byte (0 to 255): Overflow (error 6).');
        await answer(page, 'OK');
        assert.deepEqual(await privateFile(page, 'slot.st4'), before);
        assert.deepEqual(await shown(page), [12, '-1', '7', '128', '64']);
        await close(page);
    },

    async withoutTheApiSaveDownloads() {
        const page = await open({ noFileSystemAccess: true });
        const downloads = join(work, 'downloads');
        mkdirSync(downloads, { recursive: true });
        const session = await browser.target().createCDPSession();
        await session.send('Browser.setDownloadBehavior', {
            behavior: 'allow', downloadPath: downloads, browserContextId: page.context.id,
        });
        const before = makeState(9000, EXAMPLE);
        await loadThroughChooser(page, fixture('slot.st5', before));
        await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        assert.match(await status(page), /cannot write into it/);
        // A value that does not fit: nothing is downloaded.
        await typeInto(page, 'txtLives', '-1');
        await menu(page, 'mnuFile', 'mnuSave');
        assert.match((await message(page)).text, /\(error 6\)\.$/);
        await answer(page, 'OK');
        await typeInto(page, 'txtLives', '9');
        await menu(page, 'mnuFile', 'mnuSave');
        const saved = join(downloads, 'slot.st5');
        for (let i = 0; i < 100 && !existsSync(saved); i++) await new Promise((r) => setTimeout(r, 50));
        assert.deepEqual(readdirSync(downloads), ['slot.st5']);
        assert.deepEqual(differences(before, readFileSync(saved)), [OFFSETS.lives]);
        assert.equal(readFileSync(saved)[OFFSETS.lives], 9);
        assert.match(await status(page), /downloads the edited save state \(Lives 5 → 9\)/);
        await session.detach();
        await close(page);
    },

    async exitForgetsTheFile() {
        const page = await open({ noFileSystemAccess: true });
        await loadThroughChooser(page, fixture('slot.st6', makeState(9000, EXAMPLE)));
        await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        await menu(page, 'mnuHelp', 'mnuAbout');
        await menu(page, 'mnuFile', 'mnuExit');
        assert.deepEqual(await shown(page), [-1, '', '', '', '']);
        assert.equal(await page.$eval('#mnuSave', (b) => b.disabled), true);
        assert.equal(await page.$('#AboutBox'), null);
        assert.match(await status(page), /forgot the file/);
        await close(page);
    },

    // Back on the page after leaving it, the window shows one state: the
    // file and its values as they were, or nothing loaded at all.
    async comingBackShowsOneState() {
        const page = await open({ noFileSystemAccess: true });
        await loadThroughChooser(page, fixture('back.st0', makeState(9000, EXAMPLE)));
        await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        await page.goto('about:blank');
        // Started once the evaluation has returned, so that the navigation
        // cannot end it; then the page itself is waited for.
        await page.evaluate(() => { setTimeout(() => history.back(), 0); });
        let back = false;
        for (let i = 0; i < 100 && !back; i++) {
            await pause(100);
            back = await page.evaluate(() => location.protocol === 'file:' &&
                                             document.body?.dataset.ready === 'true').catch(() => false);
        }
        assert.ok(back, 'the page did not come back');
        await pause(300);
        const [level, ...boxes] = await shown(page);
        const save = await page.$eval('#mnuSave', (b) => !b.disabled);
        const loaded = [[12, '5', '0', '128', '64'], true];
        const empty = [[-1, '', '', '', ''], false];
        assert.ok([loaded, empty].some((state) => JSON.stringify(state) === JSON.stringify([[level, ...boxes], save])),
                  `level ${level}, boxes ${boxes}, Save ${save ? 'on' : 'off'}`);
        await close(page);
    },

    // As Chromium drops (with a handle to write in place) and as other
    // browsers do (a file only).
    async droppedFileLoads() {
        for (const withHandle of firefox ? [false] : [true, false]) {
            const page = await open({ noFileSystemAccess: true });
            if (!withHandle) {
                await page.evaluate(() => { delete DataTransferItem.prototype.getAsFileSystemHandle; });
            }
            await drop(page, [fixture('dropped.st7', makeState(9000, EXAMPLE))]);
            await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
            assert.deepEqual(await shown(page), [12, '5', '0', '128', '64']);
            assert.match(await status(page), withHandle ? /Save writes your values into it/ : /as a download/);
            await close(page);
        }
        // A message that is open holds the window: a file dropped meanwhile
        // does not load behind it.
        const page = await open({ noFileSystemAccess: true });
        await drop(page, [fixture('first.st7', makeState(9000, EXAMPLE))]);
        await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        await typeInto(page, 'txtLives', '-1');
        await menu(page, 'mnuFile', 'mnuSave');
        const said = (await message(page)).text;
        assert.match(said, /^Nothing was written to "\u2068first\.st7\u2069"\.\n\nLives holds "-1"/);
        await drop(page, [fixture('second.st7', makeState(9000, { ...EXAMPLE, lives: 33 }))]);
        await page.waitForFunction(() => /A message is open/.test(document.getElementById('status').textContent));
        assert.equal((await message(page)).text, said);
        await answer(page, 'OK');
        assert.deepEqual(await shown(page), [12, '-1', '0', '128', '64']);
        assert.equal(await status(page), '', 'the status line still says a message is open');
        await close(page);
    },

    // A Save belongs to the file and the values it started with: a file
    // dropped while its question or the browser's prompt is open, or a Load,
    // changes neither, and the status names the file written.
    async aDropWhileSaveIsUnderWayChangesNothing() {
        for (const during of ['question', 'prompt']) {
            const page = await open({ served: true });
            const loadedBytes = makeState(9000, EXAMPLE);
            await loadPrivateFile(page, 'A.st0', loadedBytes);
            await typeInto(page, 'txtLives', '7');
            const other = makeState(9000, { level: 3, lives: 33, shots: 34, upDown: 35, leftRight: 36 });
            const otherFile = fixture('B.st4', other);
            let onDisk = loadedBytes;
            if (during === 'question') {
                onDisk = makeState(9000, { ...EXAMPLE, shots: 42 });
                await pause(20);
                await putPrivateFile(page, 'A.st0', onDisk);
            } else {
                // The browser's prompt for leave to write, answered after a while.
                await page.evaluate(() => {
                    const ask = FileSystemHandle.prototype.requestPermission;
                    FileSystemHandle.prototype.requestPermission = function (options) {
                        return new Promise((resolve) => setTimeout(resolve, 1500)).then(() => ask.call(this, options));
                    };
                });
            }
            await menu(page, 'mnuFile', 'mnuSave');
            if (during === 'question') await message(page);
            await drop(page, [otherFile]);
            await page.waitForFunction(() => /A Save is under way/.test(document.getElementById('status').textContent));
            await page.evaluate(() => document.getElementById('mnuLoad').click());
            assert.deepEqual(await shown(page), [12, '7', '0', '128', '64'], during);
            if (during === 'question') await answer(page, 'Write Anyway');
            await saved(page);
            const written = await privateFile(page, 'A.st0');
            assert.deepEqual(written, withValues(onDisk, { ...EXAMPLE, lives: 7 }), during);
            assert.deepEqual(readFileSync(otherFile), Buffer.from(other));
            assert.match(await status(page), /^Saved into “\u2068A\.st0\u2069”: Lives 5 → 7/);
            await close(page);
        }
    },

    // Write Anyway writes only into the file as the question found it: changed
    // again while it was open, Save asks again.
    async writeAnywayAsksAgainWhenTheFileChangedMeanwhile() {
        const page = await open({ served: true });
        await loadPrivateFile(page, 'slot.st0', makeState(9000, EXAMPLE));
        await typeInto(page, 'txtLives', '9');
        await pause(20);
        await putPrivateFile(page, 'slot.st0', makeState(9000, { ...EXAMPLE, shots: 1 }));
        await menu(page, 'mnuFile', 'mnuSave');
        await message(page);
        await pause(20);
        const again = makeState(9000, { ...EXAMPLE, shots: 2 });
        await putPrivateFile(page, 'slot.st0', again);
        assert.match((await answerAndAskedAgain(page, 'Write Anyway')).text,
                     /was changed on disk since it was loaded/);
        await answer(page, 'Cancel');
        assert.deepEqual(await privateFile(page, 'slot.st0'), again);
        assert.equal(await status(page), 'Nothing was saved.');
        // Unchanged since the question: Write Anyway writes.
        await menu(page, 'mnuFile', 'mnuSave');
        await message(page);
        await answer(page, 'Write Anyway');
        await saved(page);
        assert.deepEqual(await privateFile(page, 'slot.st0'), withValues(again, { ...EXAMPLE, lives: 9 }));
        // What changed, from the file as the question found it.
        assert.equal(await status(page), 'Saved into “\u2068slot.st0\u2069”: Lives 5 → 9, Shots 2 → 0.');
        await close(page);
    },

    // Chromium writes a copy of the file and puts it in the file's place: a
    // write another program makes to the file meanwhile is never undone.
    // The copy is dropped and Save asks.
    async aWriteMadeDuringTheCopyIsNeverUndone() {
        const page = await open({ served: true });
        const loaded = makeState(9000, EXAMPLE);
        await loadPrivateFile(page, 'race.st0', loaded);
        await typeInto(page, 'txtLives', '7');
        // The first copy the page makes: another program writes into the file
        // once the copy is made and before the page is done with it (the
        // origin-private file system keeps the time of last write as it was:
        // the program changes a field too, which Save compares).
        await page.evaluate(() => {
            const create = FileSystemFileHandle.prototype.createWritable;
            let once = true;
            FileSystemFileHandle.prototype.createWritable = async function (options) {
                const writable = await create.call(this, options);
                if (once) {
                    once = false;
                    const other = await create.call(this, { keepExistingData: true });
                    await other.write({ type: 'write', position: 100, data: new Uint8Array([0x4d]) });
                    await other.write({ type: 'write', position: 8280, data: new Uint8Array([42]) });
                    await other.close();
                }
                return writable;
            };
        });
        await menu(page, 'mnuFile', 'mnuSave');
        assert.match((await message(page)).text, /^The file "\u2068race\.st0\u2069" was changed on disk since it was loaded\./);
        const changed = new Uint8Array(loaded);
        changed[100] = 0x4d;
        changed[OFFSETS.shots] = 42;
        await answer(page, 'Cancel');
        assert.deepEqual(await privateFile(page, 'race.st0'), changed);
        assert.equal(await status(page), 'Nothing was saved.');
        // Asked again on the next Save: Write Anyway keeps the other write.
        await menu(page, 'mnuFile', 'mnuSave');
        await message(page);
        await answer(page, 'Write Anyway');
        await saved(page);
        assert.deepEqual(await privateFile(page, 'race.st0'), withValues(changed, { ...EXAMPLE, lives: 7 }));
        assert.equal(await status(page), 'Saved into “\u2068race.st0\u2069”: Lives 5 → 7, Shots 42 → 0.');
        await close(page);
    },

    // A download holds the file as Load read it with the five bytes changed,
    // never a mix with the file as it is on disk now: a file changed since
    // Load makes Save ask (Firefox), or cannot be read again (Chromium).
    async aDownloadIsTheLoadedFileWithOnlyFiveBytesChanged() {
        const page = await open({ noFileSystemAccess: true, catchDownloads: true });
        const before = makeState(9000, EXAMPLE);
        const file = fixture('b.st0', before);
        await loadThroughChooser(page, file);
        await waitForLives(page, before);
        await typeOver(page, 'txtLives', '9');
        // Another program lengthens the file and changes a byte that is no field.
        const changed = new Uint8Array(9500);
        changed.set(before);
        changed.fill(7, 9000);
        changed[50] = 0xaa;
        writeFileSync(file, changed);
        await menu(page, 'mnuFile', 'mnuSave');
        const said = await message(page);
        if (!firefox) {
            assert.equal(said.text, 'Could not save "\u2068b.st0\u2069".\n\nThe file was changed, moved or ' +
                                    'removed since it was loaded, or it may no longer be read: Load it ' +
                                    'again (error 57).');
            await answer(page, 'OK');
            assert.equal(await page.evaluate(() => window.downloads.length), 0);
            return close(page);
        }
        assert.equal(said.text, 'The file "\u2068b.st0\u2069" was changed on disk since it was loaded.\n\n' +
                                'Write Anyway puts your values into a download of the file as it is now. ' +
                                'Cancel downloads nothing; Load shows what the file holds now.');
        await answer(page, 'Cancel');
        assert.equal(await page.evaluate(() => window.downloads.length), 0);
        // Changed again while the question is open: asked again.
        await menu(page, 'mnuFile', 'mnuSave');
        await message(page);
        const again = new Uint8Array(changed);
        again[60] = 0xbb;
        writeFileSync(file, again);
        assert.match((await answerAndAskedAgain(page, 'Write Anyway')).text, /was changed on disk since it was loaded/);
        await answer(page, 'Write Anyway');
        const [download] = await downloads(page, 1);
        assert.deepEqual(download.bytes, withValues(again, { ...EXAMPLE, lives: 9 }));
        assert.deepEqual(new Uint8Array(readFileSync(file)), again);
        // Shortened: asked, and the download is the short file lengthened.
        const shorter = again.slice(0, 8290);
        writeFileSync(file, shorter);
        await menu(page, 'mnuFile', 'mnuSave');
        assert.match((await message(page)).text, /It now holds 8290 bytes/);
        await answer(page, 'Write Anyway');
        const [, second] = await downloads(page, 2);
        assert.deepEqual(second.bytes, withValues(shorter, { ...EXAMPLE, lives: 9 }));
        await close(page);
    },

    // A file moved away before Save is not found, in both browsers.
    async aFileGoneBeforeSaveIsNotFound() {
        const page = await open({ noFileSystemAccess: true, catchDownloads: true });
        const file = fixture('gone.st0', makeState(9000, EXAMPLE));
        await loadThroughChooser(page, file);
        await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        renameSync(file, join(work, 'moved.st0'));
        await menu(page, 'mnuFile', 'mnuSave');
        // Firefox cannot tell a file gone from one it may no longer read.
        assert.equal((await message(page)).text, firefox
            ? 'Could not save "\u2068gone.st0\u2069".\n\nThe file could not be found or read: it was ' +
              'moved or removed, it is a link that leads nowhere, or its permissions no longer let ' +
              'it be read (error 53).'
            : 'Could not save "\u2068gone.st0\u2069".\n\nThe file could not be found: it was moved or ' +
              'removed, or it is a link that leads nowhere (error 53).');
        await answer(page, 'OK');
        assert.equal(await page.evaluate(() => window.downloads.length), 0);
        assert.equal(await status(page), 'Nothing was saved.');
        await close(page);
    },

    // Chromium gives a dropped symbolic link a handle it cannot open: the
    // file it leads to loads, and Save offers a download.
    async aDroppedLinkLoadsWhatItLeadsTo() {
        const page = await open({ catchDownloads: true });
        const before = makeState(9000, EXAMPLE);
        const target = fixture('real.st2', before);
        const link = join(work, 'link.st2');
        rmSync(link, { force: true });
        symlinkSync(target, link);
        await drop(page, [link]);
        await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        assert.match(await status(page), firefox ? /^Loaded “\u2068link\.st2\u2069”\. This browser cannot write into it/
                                                 : /^Loaded “\u2068link\.st2\u2069”, a link: this browser cannot write through a link/);
        await typeOver(page, 'txtLives', '9');
        await menu(page, 'mnuFile', 'mnuSave');
        const [download] = await downloads(page, 1);
        assert.deepEqual(download.bytes, withValues(before, { ...EXAMPLE, lives: 9 }));
        assert.deepEqual(new Uint8Array(readFileSync(target)), before);
        await close(page);
    },

    // The status line says only what is true: a drop during a failed Load's
    // message is held by the message, which it says until it is answered;
    // "Nothing was saved." goes with the next command.
    async theStatusLineSaysOnlyWhatIsTrue() {
        const page = await open({ noFileSystemAccess: true });
        await drop(page, [fixture('one.st3', makeState(9000, EXAMPLE)), fixture('two.st3', makeState(9000, EXAMPLE))]);
        await message(page);
        await drop(page, [fixture('three.st3', makeState(9000, EXAMPLE))]);
        await page.waitForFunction(() => /A message is open/.test(document.getElementById('status').textContent));
        await answer(page, 'OK');
        assert.equal(await status(page), '');
        assert.deepEqual(await shown(page), [-1, '', '', '', '']);

        await drop(page, [fixture('four.st3', makeState(9000, EXAMPLE))]);
        await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        await page.$eval('#status', (s) => { s.textContent = 'Nothing was saved.'; });
        await drop(page, [fixture('bad.st3', makeState(9000, { ...EXAMPLE, level: 50 }))]);
        await message(page);
        assert.equal(await status(page), '');
        await answer(page, 'OK');
        await close(page);
    },

    // The windows and menus are in the page itself: without any script they
    // are there, whole, each control where it belongs.
    async theWindowIsWholeWithoutAnyScript() {
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.setJavaScriptEnabled(false);
        await page.goto(diskUrl);
        const built = await page.evaluate(() => ({
            controls: [...document.querySelectorAll('#client .designed')].map((e) => e.id).sort(),
            levels: document.querySelectorAll('#cmbLevel option').length,
            menus: [...document.querySelectorAll('#menubar [role="menuitem"]')].map((b) => b.id),
            save: document.getElementById('mnuSave').disabled,
            client: [document.getElementById('client').offsetWidth, document.getElementById('client').offsetHeight],
            lives: (({ left, top, width, height }) => [left, top, width, height])(
                document.getElementById('txtLives').getBoundingClientRect()),
            frame: (({ left, top }) => [left, top])(document.getElementById('Frame2').getBoundingClientRect()),
        }));
        await context.close();
        assert.deepEqual(built.controls, ['Frame1', 'Frame2', 'Label1', 'Label2_0', 'Label2_1', 'Label2_2',
                                          'Label3', 'Line1', 'cmbLevel', 'txtLeftRight', 'txtLives',
                                          'txtShots', 'txtUpDown']);
        assert.equal(built.levels, 50);
        assert.deepEqual(built.menus, ['mnuFile', 'mnuLoad', 'mnuSave', 'mnuExit', 'mnuHelp', 'mnuAbout']);
        assert.equal(built.save, true);
        assert.deepEqual(built.client, [5055 / 15, 1815 / 15]);
        const [left, top] = built.frame;
        assert.deepEqual(built.lives, [left + 120 / 15, top + 480 / 15, 975 / 15, 285 / 15]);
    },

    // No frame shows the window before it answers input, even when the rest
    // of the page comes late; a click and keys aimed at it blind before that
    // neither half take effect nor break a box's typing limit, and from the
    // first frame on nothing is lost.
    async noFrameShowsAWindowThatDoesNotAnswerYet() {
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        await page.evaluateOnNewDocument(() => {
            window.drawn = [];
            const frame = () => {
                const main = document.getElementById('MainForm');
                const shows = main !== null && getComputedStyle(main).visibility !== 'hidden';
                const ready = document.body?.dataset.ready === 'true';
                window.drawn.push({ shows, ready });
                if (!ready) requestAnimationFrame(frame);
            };
            requestAnimationFrame(frame);
        });
        const loading = page.goto(`${servedUrl}slowly`);
        // While the page waits for the rest after the window: a click where
        // File is, and a click into Lives with 1234 typed.
        let centres = null;
        for (let i = 0; i < 100 && !centres; i++) {
            centres = await page.evaluate(() => {
                if (!document.getElementById('txtLives') || document.body?.dataset.ready) return null;
                const centre = (id) => {
                    const r = document.getElementById(id).getBoundingClientRect();
                    return [r.x + r.width / 2, r.y + r.height / 2];
                };
                return { file: centre('mnuFile'), lives: centre('txtLives') };
            }).catch(() => null);
            if (!centres) await pause(10);
        }
        assert.ok(centres, 'the window never stood alone in the page');
        await page.mouse.click(...centres.file);
        await page.mouse.click(...centres.lives);
        await page.keyboard.type('1234');
        await loading;
        await page.waitForSelector('body[data-ready="true"]');
        const drawn = await page.evaluate(() => window.drawn);
        const early = drawn.filter((f) => f.shows && !f.ready).length;
        assert.equal(early, 0, `${early} of ${drawn.length} frames showed the window before it answered`);
        const typed = await page.$$eval('#client input', (boxes) => boxes.map((b) => [b.id, b.value, b.maxLength]));
        for (const [id, value, limit] of typed) assert.ok(value.length <= limit, `${id} holds ${value}`);
        await page.click('#mnuFile');
        await page.waitForFunction(() => document.getElementById('mnuFile').getAttribute('aria-expanded') === 'true');
        await context.close();
    },

    // The core starts once the window is on the screen: what is typed or
    // loaded before it has started waits for it, and nothing fails.
    async commandsBeforeTheCoreStartsWaitForIt() {
        // Holds the core back until the test lets it go.
        const holdTheCore = () => {
            window.coreHeld = new Promise((resolve) => { window.releaseCore = resolve; });
            let createCore;
            Object.defineProperty(window, 'createCore', {
                configurable: true,
                get: () => (options) => window.coreHeld.then(() => createCore(options)),
                set: (value) => { createCore = value; },
            });
        };
        const page = await open({ noFileSystemAccess: true, init: holdTheCore });
        await typeInto(page, 'txtUpDown', '300');
        assert.equal(await page.$eval('#txtUpDown', (e) => e.value), '300');
        await page.evaluate(() => window.releaseCore());
        await page.waitForFunction(() => document.getElementById('txtUpDown').value === '255');
        await close(page);

        const held = await open({ noFileSystemAccess: true, init: holdTheCore });
        await loadThroughChooser(held, fixture('early.st0', makeState(9000, EXAMPLE)));
        await pause(300);
        assert.deepEqual(await shown(held), [-1, '', '', '', '']);
        assert.equal(await held.$('#messagebox[open]'), null);
        await held.evaluate(() => window.releaseCore());
        await held.waitForFunction(() => document.getElementById('txtLives').value === '5');
        assert.deepEqual(await shown(held), [12, '5', '0', '128', '64']);
        await close(held);

        // Even the editor's own script held back: an access key and a typed
        // value too long for its box wait for it, or are refused at once.
        const early = await open({
            noFileSystemAccess: true,
            init: () => {
                const Real = DecompressionStream;
                window.released = new Promise((resolve) => { window.release = resolve; });
                window.DecompressionStream = function (format) {
                    const real = new Real(format);
                    const wait = new TransformStream({
                        async transform(chunk, controller) {
                            await window.released;
                            controller.enqueue(chunk);
                        },
                    });
                    return { writable: real.writable, readable: real.readable.pipeThrough(wait) };
                };
            },
        });
        await typeInto(early, 'txtLives', '123');
        assert.equal(await early.$eval('#txtLives', (e) => e.value), '12');
        await pressAlt(early, 'f');
        await early.evaluate(() => window.release());
        await early.waitForFunction(() => document.getElementById('mnuFile').getAttribute('aria-expanded') === 'true');
        assert.equal(await early.evaluate(() => document.activeElement.id), 'mnuLoad');
        await close(early);
    },

    // The browser writes a copy of the whole file: for a file far larger
    // than a save state it says so first, and what a tab closed meanwhile
    // leaves; Cancel writes nothing.
    async aLargeFileIsToldBeforeItIsCopied() {
        const page = await open({ served: true });
        const size = 2 * 1024 * 1024;
        await putPrivateFile(page, 'big.st0', new Uint8Array(size));
        await page.evaluate(() => { window.picked = 'big.st0'; });
        await menu(page, 'mnuFile', 'mnuLoad');
        await page.waitForFunction(() => document.getElementById('txtLives').value === '0');
        await typeInto(page, 'txtLives', '9');
        for (const button of ['Cancel', 'Save Anyway']) {
            await menu(page, 'mnuFile', 'mnuSave');
            const asked = await message(page);
            assert.match(asked.text, /^The file “\u2068big\.st0\u2069” holds 2\.0 MB\. To save, this browser writes an edited copy of all of it/);
            assert.match(asked.text, /a tab closed or reloaded meanwhile leaves that copy, as large as the file, beside it under its name with \.crswap added, and it stays there until you delete it/);
            assert.deepEqual(asked.buttons, ['Save Anyway', 'Cancel']);
            await answer(page, button);
            if (button === 'Save Anyway') await saved(page);
            else assert.equal(await status(page), 'Nothing was saved.');
            const file = await privateFile(page, 'big.st0');
            assert.deepEqual([file.length, file[OFFSETS.lives]], [size, button === 'Cancel' ? 0 : 9], button);
        }
        await close(page);
    },

    // A read or a write that takes more than a second is seen to go on in the
    // line below the window, which then says how it ended.
    async aLongLoadOrSaveSaysItIsUnderWay() {
        const slowReads = () => {
            const real = Blob.prototype.arrayBuffer;
            Blob.prototype.arrayBuffer = async function () {
                if (this.size > 1000) await new Promise((resolve) => setTimeout(resolve, 1500));
                return real.call(this);
            };
        };
        const underWay = (page, start) => page.waitForFunction(
            (start) => document.getElementById('status').textContent.startsWith(start), {}, start);
        const page = await open({ noFileSystemAccess: true, catchDownloads: true });
        await page.evaluate(slowReads);
        await loadThroughChooser(page, fixture('slow.st0', makeState(9000, EXAMPLE)));
        await underWay(page, 'Reading “\u2068slow.st0\u2069”…');
        await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        assert.match(await status(page), /^Loaded “/);
        await typeOver(page, 'txtLives', '9');
        await menu(page, 'mnuFile', 'mnuSave');
        await underWay(page, 'Reading “\u2068slow.st0\u2069” to make the download…');
        await downloads(page, 1);
        await page.waitForFunction(() => /downloads the edited save state/.test(document.getElementById('status').textContent));
        await close(page);
        if (firefox) return;  // writes into a file only in Chromium

        const served = await open({ served: true });
        await loadPrivateFile(served, 'slow.st0', makeState(9000, EXAMPLE));
        await typeInto(served, 'txtLives', '9');
        await served.evaluate(() => {
            const real = FileSystemFileHandle.prototype.createWritable;
            FileSystemFileHandle.prototype.createWritable = async function (...args) {
                await new Promise((resolve) => setTimeout(resolve, 1500));
                return real.apply(this, args);
            };
        });
        await menu(served, 'mnuFile', 'mnuSave');
        await underWay(served, 'Saving into “\u2068slow.st0\u2069”: this browser writes an edited copy');
        await saved(served);
        assert.equal((await privateFile(served, 'slow.st0'))[OFFSETS.lives], 9);
        await close(served);
    },

    // A file too large for the browser to read whole is refused at once, in
    // the page's own words and number, where Save would download it.
    async aFileTooLargeToReadWholeIsRefusedAtOnce() {
        const page = await open({ noFileSystemAccess: true });
        const huge = join(work, 'huge.st0');
        writeFileSync(huge, '');
        truncateSync(huge, 3 * 1024 ** 3);  // sparse: nothing is written
        await loadThroughChooser(page, huge);
        const told = await message(page);
        assert.match(told.text, /holds 3\.0 GB; this browser reads a file whole to save it as a download, and cannot read one over 2 GB/);
        assert.match(told.text, /\(error 57\)\.$/);
        await answer(page, 'OK');
        assert.deepEqual(await shown(page), [-1, '', '', '', '']);
        rmSync(huge);
        await close(page);
    },

    // Nothing of an earlier file or Save stays: a second short file saves
    // without a question, and a Save after a Save that lengthened a file too.
    async everyLoadStartsAfresh() {
        const page = await open({ served: true });
        for (const name of ['A.st0', 'B.st1']) {
            await loadPrivateFile(page, name, makeState(100, {}));
            await typeInto(page, 'txtLives', '7');
            await menu(page, 'mnuFile', 'mnuSave');
            await saved(page);
            assert.equal(await page.$('#messagebox[open]'), null, name);
            assert.equal((await privateFile(page, name)).length, 8304, name);
        }
        await typeInto(page, 'txtShots', '8');
        await page.evaluate(() => { document.getElementById('status').textContent = ''; });
        await menu(page, 'mnuFile', 'mnuSave');
        await saved(page);
        assert.equal(await page.$('#messagebox[open]'), null);
        assert.equal((await privateFile(page, 'B.st1'))[OFFSETS.shots], 8);
        await close(page);
    },

    // A value that does not fit is told before the browser asks for leave to
    // write; after it, a Save of values that fit asks nothing.
    async valuesAreCheckedBeforeTheBrowserAsks() {
        const page = await open({ served: true });
        const before = makeState(9000, EXAMPLE);
        await loadPrivateFile(page, 'slot.st2', before);
        await page.evaluate(() => {
            window.asked = 0;
            const ask = FileSystemHandle.prototype.requestPermission;
            FileSystemHandle.prototype.requestPermission = function (options) {
                window.asked++;
                return ask.call(this, options);
            };
        });
        await typeInto(page, 'txtLives', '-1');
        await menu(page, 'mnuFile', 'mnuSave');
        assert.match((await message(page)).text, /\(error 6\)\.$/);
        await answer(page, 'OK');
        assert.equal(await page.evaluate(() => window.asked), 0);
        assert.doesNotMatch(await status(page), /Saved/);
        assert.deepEqual(await privateFile(page, 'slot.st2'), before);
        await typeInto(page, 'txtLives', '9');
        await menu(page, 'mnuFile', 'mnuSave');
        await saved(page);
        assert.equal(await page.$('#messagebox[open]'), null);
        assert.equal(await page.evaluate(() => window.asked), 1);
        assert.deepEqual(await privateFile(page, 'slot.st2'), withValues(before, { ...EXAMPLE, lives: 9 }));
        await close(page);
    },

    // The player's own Cancel at the browser's "Save changes?" is told as
    // what it is, with no warning, and writes nothing.
    async cancelAtTheBrowsersQuestion() {
        const page = await open({ served: true });
        const before = makeState(9000, EXAMPLE);
        await loadPrivateFile(page, 'slot.st3', before);
        await page.evaluate(() => {
            FileSystemHandle.prototype.requestPermission = async () => 'denied';
        });
        await typeInto(page, 'txtLives', '9');
        await menu(page, 'mnuFile', 'mnuSave');
        await page.waitForFunction(() => /not given leave/.test(document.getElementById('status').textContent));
        assert.equal(await page.$('#messagebox[open]'), null);
        assert.deepEqual(await privateFile(page, 'slot.st3'), before);
        await close(page);
    },

    // Where the browser cannot write into the file: each Save downloads the
    // loaded file with the values of the moment, and asks nothing, for the
    // file on disk is still the one loaded. A short file's download is
    // lengthened to its last field.
    async downloadsAgainWithoutAQuestion() {
        const page = await open({ noFileSystemAccess: true, catchDownloads: true });
        // Lives 15: two characters, the most that may be typed, selected and typed over.
        const before = makeState(9000, { ...EXAMPLE, lives: 15 });
        await loadThroughChooser(page, fixture('ff1.st0', before));
        await waitForLives(page, before);
        await typeOver(page, 'txtLives', '9');
        await menu(page, 'mnuFile', 'mnuSave');
        await page.waitForFunction(() => window.downloads.length === 1);
        await typeOver(page, 'txtLives', '7');
        await menu(page, 'mnuFile', 'mnuSave');
        const [first, second] = await downloads(page, 2);
        assert.equal(await page.$('#messagebox[open]'), null);
        assert.equal(first.name, 'ff1.st0');
        assert.deepEqual(first.bytes, withValues(before, { ...EXAMPLE, lives: 9 }));
        assert.deepEqual(second.bytes, withValues(before, { ...EXAMPLE, lives: 7 }));
        assert.match(await status(page), /downloads the edited save state \(Lives 15 → 7\)/);
        // A short file.
        const short = makeState(100, {});
        await loadThroughChooser(page, fixture('short.st1', short));
        await waitForLives(page, short);
        await typeOver(page, 'txtLives', '7');
        await menu(page, 'mnuFile', 'mnuSave');
        const [, , third] = await downloads(page, 3);
        assert.deepEqual(third.bytes, withValues(short, { level: 0, lives: 7, shots: 0, upDown: 0, leftRight: 0 }));
        await close(page);
    },

    // Closing or reloading the tab while a Save is under way (here while its
    // question is open) asks first; once the Save has ended, it does not.
    async leavingDuringASaveAsks() {
        const page = await open(firefox ? { catchDownloads: true } : { served: true });
        if (firefox) {
            const file = fixture('leave.st0', makeState(9000, EXAMPLE));
            await loadThroughChooser(page, file);
            await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
            writeFileSync(file, makeState(9000, { ...EXAMPLE, shots: 3 }));
        } else {
            await putPrivateFile(page, 'leave.st0', makeState(2 * 1024 * 1024, EXAMPLE));
            await page.evaluate(() => { window.picked = 'leave.st0'; });
            await menu(page, 'mnuFile', 'mnuLoad');
            await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        }
        await menu(page, 'mnuFile', 'mnuSave');
        await message(page);  // changed on disk (Firefox), or a large file (Chromium)
        const asked = new Promise((resolve) => page.once('dialog', resolve));
        await page.close({ runBeforeUnload: true });
        const dialog = await Promise.race([asked, pause(5000)]);
        assert.ok(dialog, 'the tab closed without asking while the Save was under way');
        assert.equal(dialog.type(), 'beforeunload');
        await dialog.dismiss();  // stays
        await answer(page, 'Cancel');
        assert.equal(await status(page), 'Nothing was saved.');
        let left = false;
        page.once('dialog', () => { left = true; });
        await page.close({ runBeforeUnload: true });
        await pause(300);
        assert.equal(left, false, 'the tab asked once the Save had ended');
        await page.context.close();
    },

    // Where the browser's own words name its call, or blame the wrong cause,
    // the message says what happened: a file that another program keeps
    // writing, a file that may not be written.
    async whatCannotBeSavedIsToldInItsOwnWords() {
        const page = await open({ served: true });
        await loadPrivateFile(page, 'busy.st0', makeState(9000, EXAMPLE));
        await typeInto(page, 'txtLives', '9');
        const cases = [
            ['getFile', 'NotReadableError', 'The requested file could not be read, typically due to permission problems that have occurred after a reference to a file was acquired.',
             'The file could not be read again: another program may be writing it, or it may no longer be read, its permissions changed. Save again once that is over (error 70).'],
            ['createWritable', 'NoModificationAllowedError', "Failed to execute 'createWritable' on 'FileSystemFileHandle': An attempt was made to write to a file or directory which could not be modified due to the state of the underlying filesystem.",
             'The file may not be written: it is read-only, or its folder takes no new file (this browser writes a copy of the file beside it) (error 70).'],
        ];
        for (const [call, kind, words, said] of cases) {
            await page.evaluate((call, kind, words) => {
                const real = FileSystemFileHandle.prototype[call];
                FileSystemFileHandle.prototype[call] = async function (...args) {
                    if (call === 'createWritable') throw new DOMException(words, kind);
                    const file = await real.apply(this, args);
                    // Changed between the look and the read, as another program's writes make it.
                    return { size: file.size, lastModified: file.lastModified,
                             slice: () => ({ arrayBuffer: () => Promise.reject(new DOMException(words, kind)) }) };
                };
                window.restore = () => { FileSystemFileHandle.prototype[call] = real; };
            }, call, kind, words);
            await menu(page, 'mnuFile', 'mnuSave');
            assert.equal((await message(page)).text, `Could not save "\u2068busy.st0\u2069".\n\n${said}`);
            await answer(page, 'OK');
            await page.evaluate(() => window.restore());
        }
        assert.deepEqual(await privateFile(page, 'busy.st0'), makeState(9000, EXAMPLE));
        await close(page);
    },

    // What the page cannot load, it says why: a folder, several files at
    // once, a link that leads nowhere; and a picked file it cannot read is
    // named.
    async whatCannotLoadIsTold() {
        const page = await open({ noFileSystemAccess: true });
        await drop(page, [fixture('one.st0', makeState(9000, EXAMPLE)), fixture('two.st1', makeState(9000, EXAMPLE))]);
        assert.equal((await message(page)).text, 'Drop one save state at a time.');
        await answer(page, 'OK');
        if (!firefox) {
            const folder = join(work, 'saves.st0');
            mkdirSync(folder, { recursive: true });
            await drop(page, [folder]);
            assert.equal((await message(page)).text,
                'Could not load "\u2068saves.st0\u2069".\n\nIt is not a regular file but a directory (error 75).');
            await answer(page, 'OK');
        }
        assert.deepEqual(await shown(page), [-1, '', '', '', '']);
        await close(page);
        if (firefox) return;
        // A picked link to a file that is gone.
        const served = await open({ served: true });
        await served.evaluate(() => {
            window.pickedHandle = {
                kind: 'file', name: 'link.st0',
                getFile: () => Promise.reject(new DOMException('A requested file or directory could not be found.', 'NotFoundError')),
            };
        });
        await menu(served, 'mnuFile', 'mnuLoad');
        const said = await message(served);
        assert.equal(said.text, 'Could not load "\u2068link.st0\u2069".\n\nThe file could not be found: it ' +
                                'was moved or removed, or it is a link that leads nowhere (error 53).');
        await answer(served, 'OK');
        await close(served);
    },

    // A name cannot reorder the status line or hide in it, and a long one
    // wraps.
    async namesInTheStatusLineCannotDeceive() {
        const page = await open({ noFileSystemAccess: true });
        await loadThroughChooser(page, fixture('evil\u202Egnp.st0', makeState(9000, EXAMPLE)));
        await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        const said = await status(page);
        assert.ok(said.startsWith('Loaded “\u2068evil\u2066<U+202E>\u2069gnp.st0\u2069”.'), said);
        assert.ok(!said.includes('\u202E'));
        // In a right-to-left name a mark reads left to right, its brackets with it.
        const rtl = '\u05E9\u05DE\u202E\u05D9\u05E8.st0';
        await loadThroughChooser(page, fixture(rtl, makeState(9000, { ...EXAMPLE, lives: 4 })));
        await page.waitForFunction(() => document.getElementById('txtLives').value === '4');
        const order = await page.$eval('#status', (e) => {
            const node = e.firstChild;
            const at = node.textContent.indexOf('<U+202E>');
            const range = document.createRange();
            return [...'<U+202E>'].map((_, i) => {
                range.setStart(node, at + i);
                range.setEnd(node, at + i + 1);
                return range.getBoundingClientRect().left;
            });
        });
        assert.deepEqual(order, [...order].sort((a, b) => a - b), `the mark reads ${order}`);
        const long = `${'q'.repeat(246)}.st1`;
        await loadThroughChooser(page, fixture(long, makeState(9000, { ...EXAMPLE, lives: 6 })));
        await page.waitForFunction(() => document.getElementById('txtLives').value === '6');
        assert.ok((await status(page)).includes(long));
        const fits = await page.$eval('#status', (e) => e.scrollWidth <= e.clientWidth &&
            e.getBoundingClientRect().right <= document.documentElement.clientWidth);
        assert.ok(fits, 'the status line runs off the page');
        await close(page);
    },

    // A long name in a message wraps where the core says it may, as in the
    // desktop windows: never inside a mark, and what is read or copied is
    // the message as it is.
    async longNamesInMessagesWrapOutsideMarks() {
        const page = await open({ noFileSystemAccess: true });
        const name = `${'\u202E'.repeat(12)}${'q'.repeat(60)}.st0`;
        await loadThroughChooser(page, fixture(name, makeState(9000, { ...EXAMPLE, level: 50 })));
        const said = await message(page);
        assert.ok(said.text.startsWith('Could not load "\u2068\u2066<U+202E>\u2069'), said.text);
        assert.ok(!said.text.includes('\u200B'));
        const lines = await page.$eval('#messagebox-text', (e) => {
            const range = document.createRange();
            const tops = [];  // each mark's characters: the lines they lie on
            for (const node of e.childNodes) {
                if (node.nodeType !== Node.TEXT_NODE) continue;
                for (let at = node.textContent.indexOf('<U+'); at >= 0;
                    at = node.textContent.indexOf('<U+', at + 1)) {
                    const on = new Set();
                    for (let i = at; i < at + '<U+202E>'.length; ++i) {
                        range.setStart(node, i);
                        range.setEnd(node, i + 1);
                        on.add(Math.round(range.getBoundingClientRect().top));
                    }
                    tops.push(on.size);
                }
            }
            return { marks: tops, breaks: e.querySelectorAll('wbr').length };
        });
        assert.equal(lines.marks.length, 12);
        assert.ok(lines.marks.every((n) => n === 1), `a mark split over lines: ${lines.marks}`);
        assert.ok(lines.breaks > 0);
        await answer(page, 'OK');
        await close(page);
    },

    // The About window lies above the main window, takes its own clicks, can
    // be moved by its title bar, and at 300 % its title bar and Exit can be
    // reached.
    async aboutWindowStaysOnTop() {
        // 1000 × 700 at 200 %: the About window opens over the main window.
        const page = await open({ noFileSystemAccess: true, width: 500, height: 350, scale: 2 });
        await loadThroughChooser(page, fixture('top.st0', makeState(9000, EXAMPLE)));
        await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
        await menu(page, 'mnuHelp', 'mnuAbout');
        await page.waitForSelector('#AboutBox[open]');
        const onTop = await page.evaluate(() => [...document.querySelectorAll('#AboutBox *')]
            .filter((e) => e.getClientRects().length)
            .every((e) => {
                const r = e.getBoundingClientRect();
                const at = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
                return at === null || document.getElementById('AboutBox').contains(at);
            }));
        assert.ok(onTop, 'a part of the About window lies under the main window');
        await page.click('#Image1');
        await page.keyboard.type('7');
        assert.deepEqual(await shown(page), [12, '5', '0', '128', '64']);
        // Moved by its title bar.
        const title = await page.$eval('#AboutBox-title', (e) => {
            const r = e.getBoundingClientRect();
            return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
        });
        const from = await page.$eval('#AboutBox', (e) => e.getBoundingClientRect().left);
        await page.mouse.move(title.x, title.y);
        await page.mouse.down();
        await page.mouse.move(title.x + 60, title.y + 40, { steps: 4 });
        await page.mouse.up();
        const to = await page.$eval('#AboutBox', (e) => e.getBoundingClientRect().left);
        assert.ok(Math.abs(to - from - 60) <= 1, `moved from ${from} to ${to}`);
        await close(page);

        const zoomed = await open({ noFileSystemAccess: true, width: 267, height: 200, scale: 3 });
        await menu(zoomed, 'mnuHelp', 'mnuAbout');
        await zoomed.waitForSelector('#AboutBox[open]');
        const top = await zoomed.$eval('#AboutBox-title', (e) => e.getBoundingClientRect().top);
        assert.ok(top >= 0, `the title bar begins at ${top}`);
        await zoomed.$eval('#cmdExit', (e) => e.scrollIntoView());
        await zoomed.click('#cmdExit');
        await zoomed.waitForFunction(() => !document.getElementById('AboutBox'));
        await close(zoomed);
    },

    // Text on the page reaches WCAG AA contrast; under forced colours the
    // chosen menu item is still marked; the accessibility tree holds the
    // roles and names a screen reader needs.
    async accessible() {
        const page = await open({ noFileSystemAccess: true });
        const ratios = await page.evaluate(() => {
            const luminance = (color) => {
                const [r, g, b] = color.match(/\d+(\.\d+)?/g).slice(0, 3).map((c) => {
                    const v = c / 255;
                    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
                });
                return 0.2126 * r + 0.7152 * g + 0.0722 * b;
            };
            const back = luminance(getComputedStyle(document.body).backgroundColor);
            return ['status', 'privacy'].map((which) => {
                const element = document.querySelector(`.${which}`);
                const fore = luminance(getComputedStyle(element).color);
                return (Math.max(fore, back) + 0.05) / (Math.min(fore, back) + 0.05);
            });
        });
        for (const ratio of ratios) assert.ok(ratio >= 4.5, `contrast ${ratio}`);
        // Title bars (each end of their shading), the open menu's button and
        // the chosen item: their text against what lies behind it.
        const contrasts = async (selectors) => page.evaluate((selectors) => {
            const luminance = ([r, g, b]) => [r, g, b].map((c) => {
                const v = c / 255;
                return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
            }).reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
            const colours = (text) => [...text.matchAll(/rgba?\(([\d.]+), ([\d.]+), ([\d.]+)/g)]
                .map((m) => m.slice(1, 4).map(Number));
            return selectors.flatMap((selector) => {
                const element = document.querySelector(selector);
                const style = getComputedStyle(element);
                const fore = luminance(colours(style.color)[0]);
                const backs = style.backgroundImage !== 'none' ? colours(style.backgroundImage)
                                                               : colours(style.backgroundColor);
                return backs.map((back) => {
                    const l = luminance(back);
                    return [selector, (Math.max(fore, l) + 0.05) / (Math.min(fore, l) + 0.05)];
                });
            });
        }, selectors);
        await menu(page, 'mnuHelp', 'mnuAbout');
        await page.waitForSelector('#AboutBox[open]');
        await page.click('#mnuFile');
        await page.keyboard.press('ArrowDown');
        for (const [selector, ratio] of await contrasts(['#MainForm .titlebar', '#AboutBox .titlebar',
                                                         '#mnuFile', '.popup button:focus'])) {
            assert.ok(ratio >= 4.5, `${selector}: contrast ${ratio.toFixed(2)}`);
        }
        await page.keyboard.press('Escape');
        await page.click('#cmdExit');
        if (firefox) return close(page);

        const session = await page.createCDPSession();
        await session.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
        await page.click('#mnuFile');
        await page.keyboard.press('ArrowDown');
        const marked = await page.evaluate(() => ({
            id: document.activeElement.id,
            chosen: getComputedStyle(document.activeElement).backgroundColor,
            other: getComputedStyle(document.getElementById('mnuLoad')).backgroundColor,
        }));
        assert.equal(marked.id, 'mnuExit');  // Save is disabled before a Load
        assert.notEqual(marked.chosen, marked.other, 'the chosen item looks like the others');
        await page.keyboard.press('Escape');
        await session.send('Emulation.setEmulatedMedia', { features: [] });

        const tree = await page.accessibility.snapshot({ interestingOnly: true });
        const all = [];
        const walk = (node) => {
            all.push(`${node.role}: ${node.name ?? ''}`);
            for (const child of node.children ?? []) walk(child);
        };
        walk(tree);
        for (const expected of ['menubar: Menu', 'menuitem: File', 'menuitem: Help', 'textbox: Lives',
                                'textbox: Up/Down', 'combobox: Next Level']) {
            assert.ok(all.includes(expected), `${expected} in ${all.join('; ')}`);
        }
        // The About window, and a message box (which hides the rest while open).
        const dialogs = async () => {
            const names = [];
            const walk = (node) => {
                if (/dialog/.test(node.role)) names.push(`${node.role}: ${node.name}`);
                for (const child of node.children ?? []) walk(child);
            };
            walk(await page.accessibility.snapshot({ interestingOnly: false }));
            return names;
        };
        await menu(page, 'mnuHelp', 'mnuAbout');
        await page.waitForSelector('#AboutBox[open]');
        assert.deepEqual(await dialogs(), ['dialog: Form1']);
        await loadThroughChooser(page, fixture('level60.st0', makeState(9000, { ...EXAMPLE, level: 60 })));
        await message(page);
        assert.deepEqual(await dialogs(), ['dialog: Quorvane Save State Editor']);
        await close(page);
    },

    // At 100 %, 150 % and 200 % nothing is cut off: every caption fits its
    // box, and the screenshots are there to be looked at.
    async nothingCutOffAtAnyZoom() {
        for (const scale of [1, 1.5, 2]) {
            const page = await open({ scale, noFileSystemAccess: true });
            await loadThroughChooser(page, fixture('zoom.st8', makeState(9000, EXAMPLE)));
            await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
            await menu(page, 'mnuHelp', 'mnuAbout');
            await page.waitForSelector('#AboutBox[open]');
            const cut = await page.evaluate(() => [...document.querySelectorAll('label, legend, span.designed, button, .titlebar span')]
                .filter((e) => !e.hidden && (e.scrollWidth > e.clientWidth + 0.5 || e.scrollHeight > e.clientHeight + 0.5))
                .map((e) => `${e.id || e.textContent}: ${e.scrollWidth}x${e.scrollHeight} in ${e.clientWidth}x${e.clientHeight}`));
            assert.deepEqual(cut, [], `at ${scale * 100} %`);
            await page.screenshot({ path: join(screenshots, `page-${scale * 100}.png`) });
            await close(page);
        }
    },
};

// What needs Chromium's DevTools protocol or its File System Access API.
const CHROMIUM_ONLY = new Set([
    'savesInPlaceOnlyTheFiveBytes', 'aChangedFileMakesSaveAsk', 'aShortFileIsLengthenedToItsLastField',
    'overflowStopsSaveBeforeAnything', 'withoutTheApiSaveDownloads', 'aDropWhileSaveIsUnderWayChangesNothing',
    'writeAnywayAsksAgainWhenTheFileChangedMeanwhile', 'everyLoadStartsAfresh',
    'valuesAreCheckedBeforeTheBrowserAsks', 'aLargeFileIsToldBeforeItIsCopied',
    'aWriteMadeDuringTheCopyIsNeverUndone', 'theWindowIsWholeWithoutAnyScript',
    'whatCannotBeSavedIsToldInItsOwnWords', 'cancelAtTheBrowsersQuestion',
]);

let failed = 0;
const only = process.env.ONLY;
for (const [name, test] of Object.entries(tests)) {
    if ((only && !name.includes(only)) || (firefox && CHROMIUM_ONLY.has(name))) continue;
    try {
        await test();
        console.log(`PASS   ${name}`);
    } catch (error) {
        failed++;
        console.log(`FAIL!  ${name}\n${error.stack}`);
    }
}
// No test may have made a request or left a complaint on the console.
if (requests.length) {
    failed++;
    console.log(`FAIL!  requests outside the page: ${requests.join(', ')}`);
}
if (complaints.length) {
    failed++;
    console.log(`FAIL!  console: ${complaints.join('\n')}`);
}
await browser.close();
server.close();
if (!process.env.SCREENSHOTS) rmSync(work, { recursive: true, force: true });
console.log(`${failed ? 'FAILED' : 'PASSED'} in ${browserName}; screenshots in ${screenshots}`);
process.exit(failed ? 1 : 0);
