// The core in WebAssembly: every rule and every message. It waits in the
// page, its JavaScript as text and its WebAssembly compressed, as base64,
// until the editor needs it: then it is started, inflated and handed over;
// nothing is fetched.
let core = null;  // once started
let starting = null;

// The core, started once; every command that needs it waits for it.
function coreReady() {
    starting ??= (async () => {
        const [glueText, wasm] = await Promise.all([unpacked('core-js'), unpacked('core-wasm')]);
        const glue = document.createElement('script');
        glue.textContent = new TextDecoder().decode(glueText);
        document.head.append(glue);
        core = await createCore({ wasmBinary: new Uint8Array(wasm) });
        return core;
    })();
    return starting;
}

const str = (name, types = [], args = []) => core.ccall(name, 'string', types, args);
const num = (name, types = [], args = []) => core.ccall(name, 'number', types, args);

// A file name as every message shows it: isolated from the sentence around
// it, with its invisible characters made visible.
const shownName = (name) => str('qv_shown_name', ['string'], [name]);
