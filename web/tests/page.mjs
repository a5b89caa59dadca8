// The page in a real browser: Debian's Chromium, headless, driven through the
// DevTools protocol with real key presses and mouse clicks. Save states are
// made byte by byte here. The page is opened from disk, as a user opens it,
// except where Save writes in place: the origin-private file system refuses a
// file:// page, so those tests serve it on the loopback address, and a file
// of that file system stands in for a picked one (the same API).
//
// node page.mjs PAGE.html          SCREENSHOTS=folder keeps the screenshots
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync, existsSync, readdirSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const pagePath = process.argv[2];
const work = mkdtempSync(join(tmpdir(), 'quorvane-page-'));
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

const EXAMPLE = { level: 12, lives: 5, shots: 0, upDown: 128, leftRight: 64 };

function differences(a, b) {
    const at = [];
    for (let i = 0; i < Math.max(a.length, b.length); i++) if (a[i] !== b[i]) at.push(i);
    return at;
}

// --- The browser --------------------------------------------------------------

const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--no-first-run',
           '--disable-default-apps', '--disable-features=Translate,MediaRouter,OptimizationHints'],
});

// The page on the loopback address, for the tests that write in place.
const server = createServer((request, response) => {
    if (request.url !== '/') {
        response.writeHead(404).end();
        return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(readFileSync(pagePath));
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
// API switched off where `noFileSystemAccess`.
async function open({ served = false, noFileSystemAccess = false, scale = 1 } = {}) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 800, height: 600, deviceScaleFactor: scale });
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
                if (!window.picked) throw new DOMException('The user aborted a request.', 'AbortError');
                const root = await navigator.storage.getDirectory();
                return [await root.getFileHandle(window.picked)];
            };
        });
    }
    if (noFileSystemAccess) {
        await page.evaluateOnNewDocument(() => {
            Object.defineProperty(window, 'showOpenFilePicker', { value: undefined });
        });
    }
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]', { timeout: 10000 });
    page.context = context;
    return page;
}

async function close(page) {
    await page.context.close();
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

async function typeInto(page, id, text) {
    await page.click(`#${id}`, { clickCount: 3 });
    await page.keyboard.press('End');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Home');
    await page.keyboard.up('Shift');
    await page.keyboard.press('Backspace');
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

async function loadThroughChooser(page, file, { byKeys = false } = {}) {
    const [chooser] = await Promise.all([
        page.waitForFileChooser({ timeout: 5000 }),
        byKeys ? pressAlt(page, 'f').then(() => page.keyboard.press('l')) : menu(page, 'mnuFile', 'mnuLoad'),
    ]);
    await chooser.accept([file]);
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
        assert.ok(statSync(pagePath).size <= 200 * 1024, `${statSync(pagePath).size} bytes`);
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
        const order = [];
        for (let i = 0; i < 5; i++) {
            order.push(await page.evaluate(() => document.activeElement.id));
            await page.keyboard.press('Tab');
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
        // A longer text at once is refused whole, as a paste is on the desktop.
        await typeInto(page, 'txtLives', '');
        const session = await page.createCDPSession();
        await session.send('Input.insertText', { text: '12345' });
        assert.equal(await page.$eval('#txtLives', (e) => e.value), '');
        await session.send('Input.insertText', { text: '42' });
        assert.equal(await page.$eval('#txtLives', (e) => e.value), '42');
        await close(page);
    },

    async firstCancelSaysSo() {
        const page = await open({ noFileSystemAccess: true });
        const [chooser] = await Promise.all([page.waitForFileChooser(), menu(page, 'mnuFile', 'mnuLoad')]);
        await chooser.cancel();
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
        assert.equal(asked.text, '"\u2068slot.st3\u2069" was changed on disk since it was loaded.\n\n' +
                                 'Write Anyway writes your values into it. Cancel writes nothing; Load shows what the file holds now.');
        assert.deepEqual(asked.buttons, ['Write Anyway', 'Cancel']);
        assert.equal(asked.focused, 'Cancel');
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
        assert.match(await status(page), /downloads the edited save state as “slot\.st5”/);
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

    // As Chromium drops (with a handle to write in place) and as other
    // browsers do (a file only).
    async droppedFileLoads() {
        for (const withHandle of [true, false]) {
            const page = await open({ noFileSystemAccess: true });
            if (!withHandle) {
                await page.evaluate(() => { delete DataTransferItem.prototype.getAsFileSystemHandle; });
            }
            const file = fixture('dropped.st7', makeState(9000, EXAMPLE));
            const session = await page.createCDPSession();
            const data = { items: [], files: [file], dragOperationsMask: 1 };
            for (const type of ['dragEnter', 'dragOver', 'drop']) {
                await session.send('Input.dispatchDragEvent', { type, x: 100, y: 100, data });
            }
            await page.waitForFunction(() => document.getElementById('txtLives').value === '5');
            assert.deepEqual(await shown(page), [12, '5', '0', '128', '64']);
            assert.match(await status(page), withHandle ? /Save writes into it/ : /as a download/);
            await close(page);
        }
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

let failed = 0;
const only = process.env.ONLY;
for (const [name, test] of Object.entries(tests)) {
    if (only && !name.includes(only)) continue;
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
console.log(`${failed ? 'FAILED' : 'PASSED'}; screenshots in ${screenshots}`);
process.exit(failed ? 1 : 0);
