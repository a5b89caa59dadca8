// Message boxes, questions and the status line. Every text is plain text.

const TITLE = document.getElementById('MainForm-title').textContent;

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

const WARNING = 'warning';
const INFORMATION = 'information';

const ICONS = {
    information: '<svg viewBox="0 0 32 32" width="32" height="32"><circle cx="16" cy="16" r="14" fill="#2f6fc4"/><rect x="14" y="13" width="4" height="11" fill="#fff"/><circle cx="16" cy="9" r="2.3" fill="#fff"/></svg>',
    warning: '<svg viewBox="0 0 32 32" width="32" height="32"><path d="M16 2 31 29H1z" fill="#f5c400" stroke="#6b5500"/><rect x="14.5" y="11" width="3" height="10" fill="#000"/><circle cx="16" cy="25" r="1.8" fill="#000"/></svg>',
};

// A message's text where the core says a long name may wrap, as <wbr>: for
// the eye only, neither read aloud nor copied. Before the core is started
// (a message about starting it), the text as it is.
function showWrappable(element, message) {
    const pieces = core ? str('qv_wrappable', ['string'], [message]).split('\u200B') : [message];
    element.replaceChildren();
    pieces.forEach((piece, i) => element.append(...(i ? [document.createElement('wbr')] : []), piece));
}

// A message box, or with `goAhead` a question; resolves true only when the
// user chose `goAhead`. The default button and Escape do not go ahead. Every
// text is plain text.
function messageBox(icon, title, message, goAhead = '') {
    const box = document.getElementById('messagebox');
    document.getElementById('messagebox-title').textContent = title;
    showWrappable(document.getElementById('messagebox-text'), message);
    document.getElementById('messagebox-icon').innerHTML = ICONS[icon];
    // A question wants an answer; a message only tells.
    box.setAttribute('role', goAhead ? 'alertdialog' : 'dialog');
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
    // Once it is answered, the status line no longer says a message is open.
    return answer.finally(() => {
        if (document.getElementById('status').textContent === MESSAGE_OPEN) say('');
    });
}

// What the editor last did, in the line below the window.
function say(sentence) {
    document.getElementById('status').textContent = sentence;
}

// Waits for `step` (a promise); once it has taken a second, the status line
// says `sentence` until it ends, so that a long read or write is seen to go
// on. What comes after it says how it ended.
async function working(sentence, step) {
    const timer = setTimeout(() => say(sentence), 1000);
    try {
        return await step;
    } finally {
        clearTimeout(timer);
        if (document.getElementById('status').textContent === sentence) say('');
    }
}

const MESSAGE_OPEN = 'A message is open: answer it, then drop the file again.';

// What was under way when the browser reported a failure: a Load; a Save
// that downloads, reading the file as Load chose it; a Save into the file,
// reading it anew.
const LOAD = 0;
const SAVE_DOWNLOAD = 1;
const SAVE_IN_PLACE = 2;

// A failure the browser reported, as the editor's numbered error.
async function browserFailure(when, name, error) {
    await coreReady();
    num('qv_browser_failure', ['number', 'string', 'string', 'string'],
        [when, name, error.name || 'Error', error.message || String(error)]);
    await messageBox(WARNING, TITLE, str('qv_message'));
}

// The last message the core made, in a box.
async function coreMessage() {
    await coreReady();
    await messageBox(WARNING, TITLE, str('qv_message'));
}

