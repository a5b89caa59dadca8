// The save state as the page reads and writes it. Where the browser lets a
// page write into the file it opened, only its size, its time of last
// modification and its bytes at the five field offsets are read, and Save
// writes what the core returns into it. Else Save offers a download of the
// edited file, made of the whole file read into memory: a File may read the
// disk again at every read (Firefox does), so that slices of it taken at
// different times could mix two versions of the file.

const EXTENSIONS = Array.from({ length: 10 }, (_, i) => `.st${i}`);
// Far larger than a save state: a browser that writes through a copy copies
// all of it.
const LARGE_FILE = 1024 * 1024;

// A read of a file that is gone, or that may no longer be read: Firefox
// reports both as an aborted operation, and the message names both.
function readFailure(error) {
    if (error?.name !== 'AbortError') return error;
    return new DOMException('The file could not be found or read.', 'NotFoundOrUnreadableError');
}

// Hands the core the file's size, time of last modification and its bytes at
// the field offsets.
async function lookAt(file) {
    num('qv_file_begin', ['number', 'number'], [file.size, file.lastModified]);
    for (const field of fields) {
        if (field.offset >= file.size) continue;
        const slice = file.slice(field.offset, field.offset + 1);
        const [byte] = new Uint8Array(await slice.arrayBuffer().catch((e) => { throw readFailure(e); }));
        num('qv_file_byte', ['number', 'number'], [field.offset, byte]);
    }
}

// The most a page reads whole: browsers read and hash no more than 2 GB at once.
const WHOLE_FILE_LIMIT = 2 * 1024 ** 3 - 1;

// The whole file as it is on disk now. One too large for the browser is
// refused at once, in the page's own words, before a read that would fail
// only after a long while.
async function contentOf(file) {
    if (file.size > WHOLE_FILE_LIMIT) {
        throw new Error(`The file holds ${sizeText(file.size)}; this browser reads a file whole to ` +
                        'save it as a download, and cannot read one over 2 GB. Use the desktop ' +
                        'editor, which reads and writes only the five bytes');
    }
    return new Uint8Array(await file.arrayBuffer().catch((e) => { throw readFailure(e); }));
}

// Hands the core a file read whole: its size, its bytes at the field offsets
// and, for its time of last modification, which a File need not keep up to
// date, a number that changes with any of its bytes (48 bits of its SHA-256).
async function lookAtContent(bytes) {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    const version = digest.slice(0, 6).reduce((value, byte) => value * 256 + byte, 0);
    num('qv_file_begin', ['number', 'number'], [bytes.length, version]);
    for (const field of fields) {
        if (field.offset < bytes.length) num('qv_file_byte', ['number', 'number'], [field.offset, bytes[field.offset]]);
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
// copy of the file that it puts in the file's place when it is closed: a
// write another program made to the file meanwhile would be undone. So the
// file is looked at once more before: if it changed since the Save looked at
// it, the copy is dropped and nothing replaced. 0 when written; 1 when the
// file changed, with the core's question in qv_message(); else an error
// number with its message.
async function writeInPlace(handle, name) {
    const growTo = num('qv_grow_to');
    const writable = await handle.createWritable({ keepExistingData: true });
    try {
        if (growTo > 0) await writable.truncate(growTo);
        for (const { offset, byte } of preparedWrites()) {
            await writable.write({ type: 'write', position: offset, data: new Uint8Array([byte]) });
        }
        await lookAt(await handle.getFile());
        const changed = num('qv_recheck', ['string'], [name]);
        if (changed !== 0) {
            await writable.abort();
            return changed;
        }
        await writable.close();
        return 0;
    } catch (error) {
        await writable.abort().catch(() => {});
        throw error;
    }
}

// The edited file: the bytes read, with the prepared bytes put in, and zeros
// up to the last field for a short one.
function editedCopy(bytes) {
    const edited = new Uint8Array(Math.max(bytes.length, num('qv_grow_to')));
    edited.set(bytes);
    for (const { offset, byte } of preparedWrites()) edited[offset] = byte;
    return new Blob([edited], { type: 'application/octet-stream' });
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
