// The core in WebAssembly: the field table, every rule and every message.
// The WebAssembly is in the page, compressed, as base64: inflated and handed
// over, nothing is fetched.
function decodeBase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const bytes = atob(text);
    const result = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; i++) result[i] = bytes.charCodeAt(i);
    return result;
}
const compressed = decodeBase64(document.getElementById('core-wasm').textContent.trim());
const wasmBinary = new Uint8Array(await new Response(
    new Blob([compressed]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer());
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
