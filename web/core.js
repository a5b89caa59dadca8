// The core in WebAssembly: the field table, every rule and every message.
// The WebAssembly is in the page as base64: handed over, nothing is fetched.
const wasmBinary = Uint8Array.from(atob(document.getElementById('core-wasm').textContent.trim()),
                                   (c) => c.charCodeAt(0));
const core = await createCore({ wasmBinary });
const str = (name, types = [], args = []) => core.ccall(name, 'string', types, args);
const num = (name, types = [], args = []) => core.ccall(name, 'number', types, args);

const fields = Array.from({ length: num('qv_field_count') }, (_, i) => ({
    offset: num('qv_field_offset', ['number'], [i]),
    maxValue: num('qv_field_max_value', ['number'], [i]),
    maxTyped: num('qv_field_max_typed', ['number'], [i]),
}));
const text = (which) => str('qv_text', ['number'], [which]);

// A file name as every message shows it: isolated from the sentence around
// it, with its invisible characters made visible.
const shownName = (name) => str('qv_shown_name', ['string'], [name]);
