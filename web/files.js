// The save state as the page reads and writes it. Of the file only its size,
// its time of last modification and its bytes at the five field offsets are
// read; Save writes what the core returns: into the file where the browser
// lets a page write into the file it opened, else into a download of the
// edited file, made of slices of the loaded one.

const EXTENSIONS = Array.from({ length: 10 }, (_, i) => `.st${i}`);
// Far larger than a save state: a browser that writes through a copy copies
// all of it.
const LARGE_FILE = 1024 * 1024;

// Hands the core the file's size, time of last modification and its bytes at
// the field offsets.
async function lookAt(file) {
    num('qv_file_begin', ['number', 'number'], [file.size, file.lastModified]);
    for (const field of fields) {
        if (field.offset >= file.size) continue;
        const [byte] = new Uint8Array(await file.slice(field.offset, field.offset + 1).arrayBuffer());
        num('qv_file_byte', ['number', 'number'], [field.offset, byte]);
    }
}

// The file chooser: the File System Access API's picker where there is one
// (its file can be written in place), else the page's file input. Resolves
// { name, handle } or { name, file }, or null when cancelled.
async function chooseFile() {
    if (window.showOpenFilePicker) {
        try {
            const [handle] = await window.showOpenFilePicker({
                types: [{ description: `${text(1)} (${text(2)})`,
                          accept: { 'application/octet-stream': EXTENSIONS } }],
            });
            return { name: handle.name, handle };
        } catch (error) {
            if (error.name === 'AbortError') return null;
            throw error;
        }
    }
    const chooser = document.getElementById('chooser');
    chooser.accept = EXTENSIONS.join(',');
    chooser.value = '';
    return new Promise((resolve) => {
        chooser.onchange = () => {
            const [file] = chooser.files;
            resolve(file ? { name: file.name, file } : null);
        };
        chooser.oncancel = () => resolve(null);
        chooser.click();
    });
}

function preparedWrites() {
    return Array.from({ length: num('qv_write_count') }, (_, i) => ({
        offset: num('qv_write_offset', ['number'], [i]),
        byte: num('qv_write_byte', ['number'], [i]),
    }));
}

// Writes what the core prepared into the file. The browser writes into a
// copy of the file that it then puts in the file's place; the copy keeps
// every other byte.
async function writeInPlace(handle) {
    const growTo = num('qv_grow_to');
    const writable = await handle.createWritable({ keepExistingData: true });
    try {
        if (growTo > 0) await writable.truncate(growTo);
        for (const { offset, byte } of preparedWrites()) {
            await writable.write({ type: 'write', position: offset, data: new Uint8Array([byte]) });
        }
        await writable.close();
    } catch (error) {
        await writable.abort().catch(() => {});
        throw error;
    }
}

// The edited file: slices of the loaded one around the prepared bytes, and
// zeros up to the last field for a short one. The browser reads the slices
// when the download is written: nothing of the file is copied into memory.
function editedCopy(file) {
    const size = file.size;
    const writes = preparedWrites().sort((a, b) => a.offset - b.offset);
    const parts = [];
    let at = 0;
    for (const { offset, byte } of writes.filter((w) => w.offset < size)) {
        parts.push(file.slice(at, offset), new Uint8Array([byte]));
        at = offset + 1;
    }
    parts.push(file.slice(at, size));
    const growTo = num('qv_grow_to');
    if (growTo > size) {
        const tail = new Uint8Array(growTo - size);
        for (const { offset, byte } of writes) if (offset >= size) tail[offset - size] = byte;
        parts.push(tail);
    }
    return new Blob(parts, { type: 'application/octet-stream' });
}

// Offers a download under the file's name (the browser may add a number).
function offerDownload(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
}

// "1.0 GB", "12.5 MB".
function sizeText(bytes) {
    const [amount, unit] = bytes >= 1024 ** 3 ? [bytes / 1024 ** 3, 'GB'] : [bytes / 1024 ** 2, 'MB'];
    return `${amount.toFixed(1)} ${unit}`;
}
