// The design as the core holds it (forms/layout.h and the field table), as
// JSON, for assemble.py: the page's windows and menus are written as markup
// from it when the page is built.
//
// node design.mjs quorvane-core.js quorvane-core.wasm
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

const [coreJs, coreWasm] = process.argv.slice(2);
const createCore = createRequire(import.meta.url)(resolve(coreJs));
const core = await createCore({ wasmBinary: readFileSync(coreWasm) });
const str = (name, types = [], args = []) => core.ccall(name, 'string', types, args);
const num = (name, types = [], args = []) => core.ccall(name, 'number', types, args);

function layout(which) {
    const [head, ...rows] = str('qv_layout', ['number'], [which]).trimEnd().split('\n');
    const [name, title, width, height] = head.split('\t');
    const controls = rows.map((row) => {
        const [name, kind, container, caption, left, top, w, h, tab, buddy, look, hidden] =
            row.split('\t');
        return { name, kind, container, caption, left: +left, top: +top, width: +w, height: +h,
                 tab: +tab, buddy, look, hidden: hidden === '1' };
    });
    return { name, title, width: +width, height: +height, controls };
}

const menu = str('qv_menu').trimEnd().split('\n').map((row) => {
    const [name, caption, menu] = row.split('\t');
    return { name, caption, menu };
});
const fields = Array.from({ length: num('qv_field_count') }, (_, i) => ({
    name: str('qv_field_name', ['number'], [i]),
    offset: num('qv_field_offset', ['number'], [i]),
    maxValue: num('qv_field_max_value', ['number'], [i]),
    maxTyped: num('qv_field_max_typed', ['number'], [i]),
}));
const texts = Array.from({ length: 10 }, (_, i) => str('qv_text', ['number'], [i]));
process.stdout.write(JSON.stringify({ windows: [layout(0), layout(1)], menu, fields, texts }));
