// The editor's main window and About window in the page, written into it
// from the design table, with handlers named as the desktop window's. Every
// rule (typing limits, the position clamp, the byte conversion, Load, Save
// and their messages) is the core's, compiled to WebAssembly, which starts
// once the window is on the screen: a command that comes first waits for it.
// What the last Load read: its name, and its handle where the browser gives
// one that it can write through (Save then writes into the file), else the
// File (Save then downloads).
let current = null;
// A Load or a Save under way: each hands the file's bytes to the core, and a
// Save belongs to the file and the values it started with, through its
// question and the browser's prompt. Nothing else may start meanwhile.
let busy = '';
const BUSY = {
    load: 'A Load is under way: wait for it to end.',
    save: 'A Save is under way: nothing else can start until it ends.',
};

// Whether a Load or a Save is under way, which the status line then says.
function refusedWhileBusy() {
    if (busy) say(BUSY[busy]);
    return busy !== '';
}

// Closing or reloading the tab while a Save is under way asks first: the
// browser may be writing its copy of the file, which a closed tab leaves
// unfinished beside the file.
function askBeforeLeaving(event) {
    event.preventDefault();
    event.returnValue = '';
}

// Runs `work` unless a Load or a Save is under way; `work` starts at once,
// within the user's click, up to its first wait. Once it ends, the status line
// no longer says that it is under way.
function exclusively(what, work) {
    if (refusedWhileBusy()) return Promise.resolve();
    busy = what;
    say('');  // what the status line said of the last command is no longer true
    if (what === 'save') addEventListener('beforeunload', askBeforeLeaving);
    return work().finally(() => {
        busy = '';
        removeEventListener('beforeunload', askBeforeLeaving);
        if (Object.values(BUSY).includes(document.getElementById('status').textContent)) say('');
    });
}

function mnuLoad_Click() {
    return exclusively('load', async () => {
        let chosen;
        try {
            chosen = await chooseFile();
        } catch (error) {
            await browserFailure(LOAD, '', error);
            return;
        }
        if (!chosen) {
            // Once a file is loaded, Cancel keeps it and the user's edits.
            if (!current) await messageBox(INFORMATION, text(3), text(4));
            return;
        }
        await loadChosen(chosen);
    });
}

// Loads a file chosen or dropped: { name, handle } or { name, file }, or
// dropped with both, where the handle is used when the browser can open it.
async function loadChosen(chosen) {
    await coreReady();
    let { handle } = chosen;
    let file = chosen.file;
    let content = null;  // the whole file, where Save will download
    try {
        if (handle) {
            try {
                file = await handle.getFile();
            } catch (error) {
                // A dropped symbolic link: the browser gives a handle it cannot
                // open, and a File of the file it leads to.
                if (error.name !== 'NotFoundError' || !chosen.file) throw error;
                handle = null;
                file = chosen.file;
            }
        }
        if (handle) {
            await lookAt(file);
        } else {
            content = await working(`Reading “${shownName(chosen.name)}”…`, contentOf(file));
            await lookAtContent(content);
        }
    } catch (error) {
        await browserFailure(LOAD, chosen.name, error);
        return;
    }
    if (num('qv_load', ['string'], [chosen.name]) !== 0) {
        await coreMessage();
        return;
    }
    const value = (i) => num('qv_value', ['number'], [i]);
    controls.cmbLevel.selectedIndex = value(0);
    setText(controls.txtLives, String(value(1)));
    setText(controls.txtShots, String(value(2)));
    setText(controls.txtUpDown, String(value(3)));
    setText(controls.txtLeftRight, String(value(4)));
    current = handle ? { name: chosen.name, handle } : { name: chosen.name, file };
    controls.mnuSave.disabled = false;
    const name = shownName(chosen.name);
    if (handle) {
        say(`Loaded “${name}”. Save writes your values into it: this browser puts an edited copy ` +
            'of the file in its place, so links to it, its owner and its attributes may not carry ' +
            'over (the desktop editor changes only the five bytes, in place).');
    } else if (chosen.handle) {
        say(`Loaded “${name}”, a link: this browser cannot write through a link, so Save offers ` +
            'the edited save state as a download. To save in place, load the file the link leads to.');
    } else {
        say(`Loaded “${name}”. This browser cannot write into it, so Save offers the edited save ` +
            'state as a download.');
    }
}

function entries() {
    return [controls.cmbLevel.selectedIndex, controls.txtLives.value, controls.txtShots.value,
            controls.txtUpDown.value, controls.txtLeftRight.value];
}

const ENTRY_TYPES = ['string', 'number', 'string', 'string', 'string', 'string'];

function mnuSave_Click() {
    if (!current || !core || refusedWhileBusy()) return Promise.resolve();
    const target = current;
    const values = entries();
    say('');
    // The values are checked first, and without waiting: a value that does
    // not fit is told before the browser asks for leave to write, and that
    // request must come straight from the click.
    if (num('qv_check', ENTRY_TYPES, [target.name, ...values]) !== 0) return coreMessage();
    return exclusively('save', () => (target.handle ? saveInPlace(target, values)
                                                    : saveAsDownload(target, values)));
}

// Asks the core what to write into the file as `look` hands it over now; when
// it changed since Load, or since the question that `anyway` answered, asks
// the user, and after Write Anyway compares again with what the question
// described. True when the bytes are ready.
async function prepareSave(target, values, look, download, anyway = false) {
    for (;; anyway = true) {
        await look();
        const result = num('qv_save', [...ENTRY_TYPES, 'number', 'number'],
                           [target.name, ...values, anyway ? 1 : 0, download ? 1 : 0]);
        if (result === 0) return true;
        if (result !== 1) {
            await coreMessage();
            return false;
        }
        if (!await messageBox(WARNING, TITLE, str('qv_message'), text(9))) return false;
    }
}

// Writes the five bytes into the file loaded, after the core compared it
// with what Load saw, and again just before the browser's copy replaces it.
async function saveInPlace(target, values) {
    const { name, handle } = target;
    try {
        // The player's own Cancel at the browser's question is no failure.
        if ((await handle.requestPermission({ mode: 'readwrite' })) !== 'granted') {
            say(`Nothing was saved: the browser was not given leave to write into “${shownName(name)}”.`);
            return;
        }
        const { size } = await handle.getFile();
        if (size > LARGE_FILE && !await messageBox(WARNING, TITLE,
            `The file “${shownName(name)}” holds ${sizeText(size)}. To save, this browser writes ` +
            'an edited copy of all of it and puts the copy in its place, which takes time and ' +
            'as much free space again; a sparse file then takes its whole size on the disk. ' +
            'Keep this tab open until the Save ends: a tab closed or reloaded meanwhile leaves ' +
            'that copy, as large as the file, beside it under its name with .crswap added, and ' +
            'it stays there until you delete it. The desktop editor writes only the five bytes.',
            '&Save Anyway')) {
            say('Nothing was saved.');
            return;
        }
        for (let anyway = false; ; anyway = true) {
            const look = async () => lookAt(await handle.getFile());
            if (!await prepareSave(target, values, look, false, anyway)) {
                say('Nothing was saved.');
                return;
            }
            const written = await working(
                `Saving into “${shownName(name)}”: this browser writes an edited copy of the ` +
                'whole file and then puts it in the file’s place…', writeInPlace(handle, name));
            if (written === 0) break;
            // Changed while the copy was made: nothing was replaced.
            if (written !== 1) {
                await coreMessage();
                say('Nothing was saved.');
                return;
            }
            if (!await messageBox(WARNING, TITLE, str('qv_message'), text(9))) {
                say('Nothing was saved.');
                return;
            }
        }
        const written = await handle.getFile();
        const changes = str('qv_saved', ['number', 'number'], [written.size, written.lastModified]);
        say(`Saved into “${shownName(name)}”: ${changes}.`);
    } catch (error) {
        say('Nothing was saved.');
        await browserFailure(SAVE_IN_PLACE, name, error);
    }
}

// Offers the edited file as a download under the same name: the file as Load
// read it (or as the question found it), with the five fields changed. The
// file on disk stays the one loaded.
async function saveAsDownload(target, values) {
    let content = null;
    try {
        const look = async () => {
            content = await working(`Reading “${shownName(target.name)}” to make the download…`,
                                    contentOf(target.file));
            await lookAtContent(content);
        };
        if (!await prepareSave(target, values, look, true)) {
            say('Nothing was saved.');
            return;
        }
        offerDownload(editedCopy(content), target.name);
    } catch (error) {
        say('Nothing was saved.');
        await browserFailure(SAVE_DOWNLOAD, target.name, error);
        return;
    }
    say(`This browser cannot write into “${shownName(target.name)}”, so it downloads the ` +
        `edited save state (${str('qv_downloaded')}): put the download in place of the old ` +
        'file. The browser may have added a number to its name.');
}

// A page cannot close its own tab: Exit forgets the file and the values.
function mnuExit_Click() {
    if (refusedWhileBusy()) return;
    if (core) num('qv_forget');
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
let aboutMarkup = null;  // the window as designed, unpacked at its first use

async function mnuAbout_Click() {
    aboutMarkup ??= unpacked('about-html').then((bytes) => new TextDecoder().decode(bytes));
    const markup = await aboutMarkup;
    if (!aboutBox) {
        const design = document.createElement('template');
        design.innerHTML = markup;
        aboutBox = design.content.firstElementChild;
        makeMovable(aboutBox, aboutBox.querySelector('.titlebar'));
        aboutBox.built = controlsIn(aboutBox);
        aboutBox.built.cmdExit.addEventListener('click', cmdExit_Click);
        // A click anywhere in it makes it the window the keys go to, as on
        // the desktop.
        aboutBox.tabIndex = -1;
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

// Modeless, yet Escape closes it as every dialog: while the keys go to it,
// or to no window at all (after a click on the page around the windows).
function aboutEscape(event) {
    if (event.key !== 'Escape' || event.defaultPrevented || !aboutBox) return;
    if (document.getElementById('messagebox').open) return;
    const at = document.activeElement;
    if (at && at !== document.body && !aboutBox.contains(at)) return;
    event.preventDefault();
    cmdExit_Click();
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

// Holds a position box's number within 0..MaxVal by replacing its text; typed
// before the core started, once it has.
function ControlInput(Text, MaxVal) {
    if (!core) {
        coreReady().then(() => ControlInput(Text, MaxVal));
        return;
    }
    const replacement = str('qv_position_clamp', ['string', 'number'], [Text.value, MaxVal]);
    if (replacement) setText(Text, replacement);  // "" for none: a replacement is never empty
}

function txtUpDown_Change() { ControlInput(controls.txtUpDown, fields[3].maxValue); }
function txtLeftRight_Change() { ControlInput(controls.txtLeftRight, fields[4].maxValue); }

// --- Drops ---------------------------------------------------------------------------

// Loads what was dropped (taken by the drop's own handler) as File > Load
// would; a folder, several files or one the browser cannot read are told why
// not. A message box or question that is open holds the window, as on the
// desktop: nothing loads behind it.
function fileDropped({ count, file, entry, handle }) {
    // (A Save's question is the Save under way, which says so itself.)
    if (busy !== 'save' && document.getElementById('messagebox').open) {
        say(MESSAGE_OPEN);
        return;
    }
    void exclusively('load', async () => {
        if (count > 1) {
            await messageBox(INFORMATION, TITLE, 'Drop one save state at a time.');
            return;
        }
        let name = file?.name ?? entry?.name ?? '';
        try {
            const dropped = await handle;
            name = dropped?.name ?? name;
            if (entry?.isDirectory || (dropped && dropped.kind !== 'file')) {
                throw new DOMException('It is not a regular file but a directory', 'TypeMismatchError');
            }
            await loadChosen(dropped ? { name, handle: dropped, file } : { name, file });
        } catch (error) {
            await browserFailure(LOAD, name, error);
        }
    });
}
