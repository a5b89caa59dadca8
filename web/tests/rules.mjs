// The page's rules against the desktop core's, as a table: every case goes
// through the page's WebAssembly (under Node) and through the desktop core
// (tests/rules_oracle), and both must answer alike: number reading, byte
// conversion, the position clamp, the fields, Load of byte fixtures, the
// conversion of the window's entries and the messages of all of them.
//
// node rules.mjs CORE_JS CORE_WASM ORACLE
import { spawnSync } from 'node:child_process';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [coreJs, coreWasm, oracle] = process.argv.slice(2);
const createCore = createRequire(import.meta.url)(coreJs);
const core = await createCore({ wasmBinary: readFileSync(coreWasm) });
const str = (name, types, args) => core.ccall(name, 'string', types, args);
const num = (name, types, args) => core.ccall(name, 'number', types, args);

// A small generator with a seed: the same cases on every run.
let seed = 20261213;
const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
};
const randomText = (alphabet, longest) =>
    Array.from({ length: random(longest + 1) }, () => alphabet[random(alphabet.length)]).join('');

const cases = [{ op: 'fields' }];
const texts = ['12', '12a', '-7', '2.5', '.5', '9.', '1E2', '&HF', '1,5', '', '-', '+', '.', 'x7',
    '&H', '&17', 'E5', '--5', '1e', '1e+', '1e-1', '12e3x', '+.5', '1.2.3', ' 2 5', '\t3\n0',
    '- 4', '&hff', '&H1FG', '&O17', '&o78', '1e400', '1e-400', '0.00001e310',
    '000000000000000000000000000042', '0.1', '0.30000000000000004', '255.5', '255.4', '-0.5',
    '-0.6', '300', '999', '１２', '٣', 'é', '1' + '0'.repeat(400) + 'e-5',
    // Where reading a decimal number may round otherwise: below the smallest
    // normal double, halfway cases, the largest and just beyond it.
    '1e-310', '4.9e-324', '2e-324', '2.4703282292062327e-324', '2.2250738585072011e-308',
    '1.7976931348623157e308', '1.7976931348623158e308', '1.7976931348623159e308',
    '9007199254740993', '0.1e-5', '123456789012345678901234567890e-10'];
for (let i = 0; i < 3000; i++) texts.push(randomText('0123456789.-+eE&HhOo ,x\t', 8));
for (const text of texts) {
    cases.push({ op: 'read', text });
    cases.push({ op: 'clamp', text, max: 255 });
}
for (const value of [0, 0.5, 1.5, 2.5, 3.5, -0.5, -0.6, 254.5, 255, 255.4, 255.5, 256, -1, 1e300,
                     -1e300, 127.49999999999999, 0.49999999999999994]) {
    cases.push({ op: 'byte', value });
}
const names = ['slot.st0', 'save\u202e0ts.txt', 'a\nb.st0', 'セーブ.st1', 'it\'s "quoted".st2'];
for (let i = 0; i < 400; i++) {
    cases.push({ op: 'entries', name: names[random(names.length)], level: random(52) - 1,
                 texts: Array.from({ length: 4 }, () => randomText('0123456789.-e&H ', 4)) });
}
const offsets = [8277, 8279, 8280, 8301, 8303];
for (const size of [0, 1, 100, 8277, 8278, 8280, 8290, 8303, 8304, 9000]) {
    for (const level of [0, 12, 49, 50, 255]) {
        const bytes = {};
        offsets.forEach((offset, i) => { if (offset < size) bytes[offset] = i === 0 ? level : random(256); });
        cases.push({ op: 'load', name: names[random(names.length)], size, bytes });
    }
}
for (const size of [0, 1, 100, 8303, 8304, 9000]) {
    cases.push({ op: 'changed', name: names[random(names.length)], size });
}

// The page's answer to one case.
function page(c) {
    switch (c.op) {
        case 'fields':
            return Array.from({ length: num('qv_field_count', [], []) }, (_, i) => ({
                name: str('qv_field_name', ['number'], [i]),
                offset: num('qv_field_offset', ['number'], [i]),
                maxValue: num('qv_field_max_value', ['number'], [i]),
                maxTyped: num('qv_field_max_typed', ['number'], [i]),
            }));
        case 'read': {
            const value = num('qv_read_number', ['string'], [c.text]);
            return Number.isFinite(value) ? value : value > 0 ? 'inf' : '-inf';
        }
        case 'byte':
            return num('qv_byte_from_double', ['number'], [c.value]);
        case 'clamp':
            return str('qv_position_clamp', ['string', 'number'], [c.text, c.max]) || null;
        case 'load': {
            num('qv_file_begin', ['number', 'number'], [c.size, 0]);
            for (const offset of offsets) {
                if (offset < c.size) num('qv_file_byte', ['number', 'number'], [offset, c.bytes[offset]]);
            }
            const error = num('qv_load', ['string'], [c.name]);
            if (error) return { error, message: str('qv_message', [], []) };
            return { values: Array.from({ length: 5 }, (_, i) => num('qv_value', ['number'], [i])) };
        }
        case 'entries': {
            num('qv_file_begin', ['number', 'number'], [9000, 0]);
            for (const offset of offsets) num('qv_file_byte', ['number', 'number'], [offset, 0]);
            const result = num('qv_save', ['string', 'number', 'string', 'string', 'string', 'string', 'number'],
                               [c.name, c.level, ...c.texts, 1]);
            if (result) return { error: result, message: str('qv_message', [], []) };
            const written = Array.from({ length: num('qv_write_count', [], []) },
                                       (_, i) => num('qv_write_byte', ['number'], [i]));
            return { values: written };
        }
        case 'changed': {
            // Loaded as 9000 bytes at one time; at Save the file has `size`
            // bytes and another time.
            num('qv_file_begin', ['number', 'number'], [9000, 1000]);
            for (const offset of offsets) num('qv_file_byte', ['number', 'number'], [offset, 0]);
            if (num('qv_load', ['string'], [c.name]) !== 0) return 'load failed';
            num('qv_file_begin', ['number', 'number'], [c.size, 2000]);
            for (const offset of offsets) if (offset < c.size) num('qv_file_byte', ['number', 'number'], [offset, 0]);
            const result = num('qv_save', ['string', 'number', 'string', 'string', 'string', 'string', 'number'],
                               [c.name, 0, '0', '0', '0', '0', 0]);
            return result === 1 ? str('qv_message', [], []) : `no question (${result})`;
        }
    }
    throw new Error(`unknown case ${c.op}`);
}

const folder = mkdtempSync(join(tmpdir(), 'quorvane-rules-'));
const run = spawnSync(oracle, [folder], { input: JSON.stringify(cases), maxBuffer: 1 << 28 });
rmSync(folder, { recursive: true, force: true });
if (run.status !== 0) {
    console.error(`${oracle} failed: ${run.stderr}`);
    process.exit(1);
}
const expected = JSON.parse(run.stdout.toString());
let failures = 0;
cases.forEach((c, i) => {
    const got = JSON.stringify(page(c));
    const want = JSON.stringify(expected[i]);
    if (got !== want) {
        if (failures++ < 20) console.error(`${JSON.stringify(c)}\n  page:    ${got}\n  desktop: ${want}`);
    }
});
console.log(`${cases.length} cases, ${failures} different`);
process.exit(failures ? 1 : 0);
