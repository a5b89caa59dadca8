// The rest of the editor starts: the menus and the position boxes wired to
// the controls written into the page; then the core, which a command that
// comes first waits for.

// The controls of the main window by name.
const controls = controlsIn(document.getElementById('client'));

function start() {
    wireMenu({ mnuLoad: mnuLoad_Click, mnuSave: mnuSave_Click, mnuExit: mnuExit_Click,
               mnuAbout: mnuAbout_Click });
    controls.txtUpDown.addEventListener('input', txtUpDown_Change);
    controls.txtLeftRight.addEventListener('input', txtLeftRight_Change);
    document.addEventListener('keydown', menuKeys);
    document.addEventListener('keydown', aboutEscape);
    document.addEventListener('click', (event) => {
        if (!event.target.closest('.menubar')) closeMenus(false);
    });
    // What was typed into the position boxes before now is held too.
    txtUpDown_Change();
    txtLeftRight_Change();
    setTimeout(coreReady);
}

start();
