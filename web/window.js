// The windows are in the page as markup, written from the design table when
// the page was built: each control where the desktop window has it, 15 twips
// to a CSS pixel. The controls of a window by name:
function controlsIn(root) {
    return Object.fromEntries([...root.querySelectorAll('.designed')].map((e) => [e.id, e]));
}

// A window that moves by its title bar, as a desktop window does; it stays
// where its title bar can be reached, also when the view shrinks (a zoom).
function makeMovable(dialog, titlebar) {
    const place = (left, top) => {
        const { width } = dialog.getBoundingClientRect();
        Object.assign(dialog.style, {
            inset: 'auto', margin: '0',
            left: `${Math.min(Math.max(left, 40 - width), innerWidth - 40)}px`,
            top: `${Math.min(Math.max(top, 0), innerHeight - titlebar.offsetHeight)}px`,
        });
    };
    // Once moved, the whole window is kept within a view that shrinks, as far
    // as it fits.
    const keepInView = () => {
        if (!dialog.isConnected) {
            removeEventListener('resize', keepInView);
            return;
        }
        if (!dialog.style.left) return;
        const { width, height } = dialog.getBoundingClientRect();
        const within = (at, size, room) => Math.max(0, Math.min(at, room - size));
        dialog.style.left = `${within(parseFloat(dialog.style.left), width, innerWidth)}px`;
        dialog.style.top = `${within(parseFloat(dialog.style.top), height, innerHeight)}px`;
    };
    addEventListener('resize', keepInView);
    titlebar.addEventListener('pointerdown', (event) => {
        if (event.button !== 0) return;
        const start = dialog.getBoundingClientRect();
        const from = { x: event.clientX, y: event.clientY };
        titlebar.setPointerCapture(event.pointerId);
        const move = (moved) => place(start.left + moved.clientX - from.x,
                                      start.top + moved.clientY - from.y);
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
