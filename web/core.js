// The core in WebAssembly: every rule and every message. It waits in the
// page, its JavaScript as text and its WebAssembly compressed, as base64,
// until the window is on the screen (or a command needs it first): then it is
// started, inflated and handed over; nothing is fetched. The design's numbers
// and texts, written into the page when it was built, are there at once.
const design = JSON.parse(document.getElementById('design').textContent);
const fields = design.fields;
const text = (which) => design.texts[which];

let core = null;  // once started
let starting = null;

function decodeBase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const bytes = atob(text);
    const result = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; i++) result[i] = bytes.charCodeAt(i);
    return result;
}

// The core, started once; every command that needs it waits for it.
function coreReady() {
    starting ??= (async () => {
        const glue = document.createElement('script');
        glue.textContent = document.getElementById('core-js').textContent;
        document.head.append(glue);
        const compressed = decodeBase64(document.getElementById('core-wasm').textContent.trim());
        const wasmBinary = new Uint8Array(await new Response(
            new Blob([compressed]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer());
        core = await createCore({ wasmBinary });
        return core;
    })();
    return starting;
}

const str = (name, types = [], args = []) => core.ccall(name, 'string', types, args);
const num = (name, types = [], args = []) => core.ccall(name, 'number', types, args);

// A file name as every message shows it: isolated from the sentence around
// it, with its invisible characters made visible.
const shownName = (name) => str('qv_shown_name', ['string'], [name]);
