// The window is written into the page whole; this is all the script its
// first frame waits for. The rest of the editor waits in the page,
// compressed, and starts once the window is on the screen, or at the first
// click or access key if that comes first; the click or key then takes
// effect once it has started. What must be decided at once, the moment it
// happens, is decided here: a typed character that would make a box's text
// too long is refused, and a dropped file is taken (after the first wait it
// is gone) and handed to the rest. It stands right after the window, and
// the page holds its first frame until it has run (where the browser can),
// and draws the window only once it has (everywhere), so that no frame shows
// a window that does not answer yet; the compressed parts come later in the
// page, so the rest also waits for the page's end.
const design = JSON.parse(document.getElementById('design').textContent);
const fields = design.fields;
const text = (which) => design.texts[which];

let editorStarting = null;
let editorStarted = false;

// The bytes of a compressed part of the page.
function decodeBase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const bytes = atob(text);
    const result = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; i++) result[i] = bytes.charCodeAt(i);
    return result;
}

async function unpacked(id) {
    const compressed = decodeBase64(document.getElementById(id).textContent.trim());
    return new Response(new Blob([compressed]).stream()
        .pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
}

const pageRead = new Promise((resolve) => {
    document.addEventListener('DOMContentLoaded', resolve, { once: true });
});

// The rest of the editor, started once.
function editorReady() {
    editorStarting ??= pageRead.then(() => unpacked('editor-js')).then((script) => {
        const rest = document.createElement('script');
        rest.textContent = new TextDecoder().decode(script);
        document.head.append(rest);
        editorStarted = true;
    });
    return editorStarting;
}

// Before the rest has started, a click on a menu or a menu's access key
// takes effect once it has.
function untilStarted(event) {
    if (editorStarted) return;
    const menu = event.type === 'click' ? event.target.closest('#menubar button')
        : event.altKey && !event.ctrlKey && !event.metaKey &&
          [...document.querySelectorAll('#menubar > .menu > button')]
              .find((b) => b.querySelector('u')?.textContent.toLowerCase() === event.key.toLowerCase());
    if (!menu) return;
    event.preventDefault();
    event.stopPropagation();
    editorReady().then(() => menu.click());
}

// What is typed or pasted may make the text at most the field's limit long;
// anything longer is refused whole, as on the desktop. Line ends do not
// count: a box holds one line, and the browser drops them.
function limitTyping(event) {
    const field = { txtLives: 1, txtShots: 2, txtUpDown: 3, txtLeftRight: 4 }[event.target.id];
    if (field === undefined) return;
    if (event.inputType.startsWith('delete') || event.inputType.startsWith('history')) return;
    const box = event.target;
    const added = (event.data ?? event.dataTransfer?.getData('text/plain') ?? '').replace(/[\r\n]/g, '');
    const kept = box.value.length - (box.selectionEnd - box.selectionStart);
    if (kept + added.length > fields[field].maxTyped) event.preventDefault();
}

// A file dropped onto the page loads as File > Load would.
function dropped(event) {
    event.preventDefault();
    const items = [...event.dataTransfer.items].filter((item) => item.kind === 'file');
    if (items.length === 0) return;
    const handle = items[0].getAsFileSystemHandle?.();
    handle?.catch(() => {});  // told once it is waited for
    const taken = { count: items.length, file: items[0].getAsFile(),
                    entry: items[0].webkitGetAsEntry?.(), handle };
    editorReady().then(() => fileDropped(taken));
}

// The level list holds its entries "0" to "49" as written; none is chosen,
// and Save waits for a Load.
function Form_Load() {
    document.getElementById('mnuSave').disabled = true;
    document.getElementById('cmbLevel').selectedIndex = -1;
}

document.addEventListener('click', untilStarted, { capture: true });
document.addEventListener('keydown', untilStarted, { capture: true });
document.addEventListener('beforeinput', limitTyping);
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', dropped);
Form_Load();
document.body.dataset.ready = 'true';
// Drawn from now on: the first box of the tab order takes the focus.
if (document.activeElement === document.body) document.querySelector('[data-first]')?.focus();
requestAnimationFrame(() => setTimeout(editorReady));
