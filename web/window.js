// The windows built from the core's table of the design: each control where
// the desktop window has it, 15 twips to a CSS pixel.
const TWIPS_PER_PIXEL = 15;
const px = (twips) => `${twips / TWIPS_PER_PIXEL}px`;

function parseLayout(which) {
    const [head, ...rows] = str('qv_layout', ['number'], [which]).trimEnd().split('\n');
    const [name, title, width, height] = head.split('\t');
    const items = rows.map((row) => {
        const [name, kind, container, caption, left, top, w, h, tab, buddy, look, hidden] =
            row.split('\t');
        return { name, kind, container, caption, left: +left, top: +top, width: +w,
                 height: +h, tab: +tab, buddy, look, hidden: hidden === '1' };
    });
    return { name, title, width: +width, height: +height, items };
}

function place(element, item) {
    element.id = item.name;
    element.classList.add('designed');
    if (item.look !== 'normal') element.classList.add(item.look);
    Object.assign(element.style, {
        left: px(item.left), top: px(item.top), width: px(item.width), height: px(item.height),
    });
    if (item.hidden) element.hidden = true;
    return element;
}

function makeElement(item) {
    switch (item.kind) {
        case 'frame': {
            const frame = document.createElement('fieldset');
            if (item.caption) {
                const legend = document.createElement('legend');
                legend.textContent = item.caption;
                frame.append(legend);
            }
            return place(frame, item);
        }
        case 'label': {
            const label = document.createElement(item.buddy ? 'label' : 'span');
            if (item.buddy) label.htmlFor = item.buddy;
            label.textContent = item.caption;
            if (item.height > 300) label.classList.add('multiline');
            return place(label, item);
        }
        case 'textBox': {
            const box = document.createElement('input');
            box.type = 'text';
            box.autocomplete = 'off';
            box.spellcheck = false;
            return place(box, item);
        }
        case 'list':
            return place(document.createElement('select'), item);
        case 'button': {
            const button = document.createElement('button');
            button.type = 'button';
            button.textContent = item.caption;
            return place(button, item);
        }
        case 'picture': {
            const picture = document.getElementById('picture').content.firstElementChild;
            return place(picture.cloneNode(), item);
        }
        case 'line': {
            // A line from (left, top) to (left + width, top + height).
            const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
            const x = Math.min(0, item.width), y = Math.min(0, item.height);
            const w = Math.abs(item.width), h = Math.abs(item.height);
            svg.setAttribute('aria-hidden', 'true');
            svg.setAttribute('viewBox', `${x / TWIPS_PER_PIXEL} ${y / TWIPS_PER_PIXEL} ` +
                                        `${Math.max(w, 15) / TWIPS_PER_PIXEL} ${Math.max(h, 15) / TWIPS_PER_PIXEL}`);
            const line = document.createElementNS('http://www.w3.org/2000/svg', 'line');
            line.setAttribute('x1', 0);
            line.setAttribute('y1', 0);
            line.setAttribute('x2', item.width / TWIPS_PER_PIXEL);
            line.setAttribute('y2', item.height / TWIPS_PER_PIXEL);
            line.setAttribute('stroke', 'currentColor');
            svg.append(line);
            svg.id = item.name;
            svg.classList.add('designed');
            Object.assign(svg.style, {
                left: px(item.left + x), top: px(item.top + y),
                width: px(Math.max(w, 15)), height: px(Math.max(h, 15)),
            });
            return svg;
        }
    }
    throw new Error(`no such kind of control: ${item.kind}`);
}

// Builds the window's controls into `client`, containers first; within each
// container in tab order, so that Tab moves as on the desktop.
function buildWindow(which, client) {
    const design = parseLayout(which);
    client.style.width = px(design.width);
    client.style.height = px(design.height);
    const built = {};
    const byTab = (a, b) => (a.tab < 0) - (b.tab < 0) || a.tab - b.tab;
    const inContainer = (name) => design.items.filter((item) => item.container === name).sort(byTab);
    const add = (parent, name) => {
        for (const item of inContainer(name)) {
            built[item.name] = makeElement(item);
            parent.append(built[item.name]);
            if (item.kind === 'frame') add(built[item.name], item.name);
        }
    };
    add(client, '');
    return { design, built };
}

// A window that moves by its title bar, as a desktop window does; it stays
// where its title bar can be reached.
function makeMovable(dialog, titlebar) {
    titlebar.addEventListener('pointerdown', (event) => {
        if (event.button !== 0) return;
        const start = dialog.getBoundingClientRect();
        const from = { x: event.clientX, y: event.clientY };
        titlebar.setPointerCapture(event.pointerId);
        const move = (moved) => {
            const left = start.left + moved.clientX - from.x;
            const top = start.top + moved.clientY - from.y;
            Object.assign(dialog.style, {
                inset: 'auto', margin: '0',
                left: `${Math.min(Math.max(left, 40 - start.width), innerWidth - 40)}px`,
                top: `${Math.min(Math.max(top, 0), innerHeight - titlebar.offsetHeight)}px`,
            });
        };
        const end = () => {
            titlebar.removeEventListener('pointermove', move);
            titlebar.removeEventListener('pointerup', end);
            titlebar.removeEventListener('pointercancel', end);
        };
        titlebar.addEventListener('pointermove', move);
        titlebar.addEventListener('pointerup', end);
        titlebar.addEventListener('pointercancel', end);
    });
}
