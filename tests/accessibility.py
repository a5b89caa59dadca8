#!/usr/bin/python3
"""The editor as a screen reader meets it: through AT-SPI, the interfaces
Orca reads on a Linux desktop. A headless Wayland compositor runs the editor
with a save state named on its command line; every control must then have
its name, and every value its text, as the window shows them.

accessibility.py EDITOR    (it runs itself again in a D-Bus session of its own)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError):
    sys.exit("accessibility: python3-gi and gir1.2-atspi-2.0 are missing; the test command "
             "installs them")

FIELDS = {8277: 12, 8279: 5, 8280: 0, 8301: 128, 8303: 64}  # offset: byte


def fail(message):
    print("accessibility: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, check, seconds=30):
    """The first true result of check(), within the time given."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        result = check()
        if result:
            return result
        time.sleep(0.2)
    fail(what + " did not come within %d seconds" % seconds)


def save_state(path):
    data = bytearray((i * 37 + 11) % 256 for i in range(9000))
    for offset, byte in FIELDS.items():
        data[offset] = byte
    with open(path, "wb") as file:
        file.write(data)


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child
            yield from descendants(child)


def application(name):
    """The running application of that name; one that has just ended, still
    listed a moment, is not it."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_name() == name:
                return app
        except GLib.Error:
            continue
    return None


def text_of(node):
    return Atspi.Text.get_text(node, 0, -1) if "Text" in node.get_interfaces() else None


def main():
    # The accessibility bus of a session of its own, never the desktop's.
    if os.environ.get("QUORVANE_A11Y_SESSION") != "1":
        if not shutil.which("dbus-run-session"):
            sys.exit("accessibility: dbus-run-session is missing (package dbus); the test "
                     "command installs it")
        os.environ["QUORVANE_A11Y_SESSION"] = "1"
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] +
                  [arg for option in sys.warnoptions for arg in ("-W", option)] + sys.argv)
    editor = sys.argv[1]
    work = tempfile.mkdtemp()
    runtime = tempfile.mkdtemp()
    os.chmod(runtime, 0o700)
    with open(os.path.join(work, "weston.ini"), "w") as ini:
        ini.write("[core]\nidle-time=0\n[shell]\npanel-position=none\n")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    log = open(os.path.join(work, "weston.log"), "w")
    weston = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--use-pixman", "--socket=wayland-a11y",
         "--width=800", "--height=600", "--config=" + os.path.join(work, "weston.ini")],
        env=env, stdout=log, stderr=subprocess.STDOUT)
    programs = [weston]
    try:
        wait_for("the compositor", lambda: os.path.exists(os.path.join(runtime, "wayland-a11y")))
        state = os.path.join(work, "slot.st0")
        save_state(state)
        env.update(WAYLAND_DISPLAY="wayland-a11y", QT_QPA_PLATFORM="wayland",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        programs.append(subprocess.Popen([editor, state], env=env))

        app = wait_for("the editor on the accessibility bus",
                       lambda: application("quorvane-editor"))
        level = wait_for("the level list", lambda: next(
            (n for n in descendants(app) if n.get_role() == Atspi.Role.COMBO_BOX), None))
        # The save state is loaded once the window shows.
        wait_for("the loaded level", lambda: text_of(level) == "12")

        # "Next Level, 12": named by its label, the entry as its text and value.
        if level.get_name() != "Next Level":
            fail("the level list is named %r, not 'Next Level'" % level.get_name())
        if "Value" not in level.get_interfaces() or Atspi.Value.get_current_value(level) != 12:
            fail("the level list's value is not 12")
        if (Atspi.Value.get_minimum_value(level), Atspi.Value.get_maximum_value(level)) != (0, 49):
            fail("the level list's values do not run from 0 to 49")

        # The four boxes: each named by its label, its number as its text.
        boxes = {n.get_name(): text_of(n) for n in descendants(app)
                 if n.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY)}
        expected = {"Lives": "5", "Shots": "0", "Up/Down": "128", "Left/Right": "64"}
        if boxes != expected:
            fail("the boxes read %r, not %r" % (boxes, expected))

        # A level chosen, by the keyboard or by a screen reader, is read anew.
        Atspi.Value.set_current_value(level, 30)
        wait_for("the level chosen", lambda: text_of(level) == "30")
        first = programs.pop()
        first.terminate()
        first.wait()

        # Before any Load the list has no level: no value, no text.
        programs.append(subprocess.Popen([editor], env=env))
        app = wait_for("the editor without a file", lambda: application("quorvane-editor"))
        level = wait_for("the level list", lambda: next(
            (n for n in descendants(app) if n.get_role() == Atspi.Role.COMBO_BOX), None))
        if "Value" in level.get_interfaces() or text_of(level):
            fail("before any Load the level list reads %r, value %s" % (
                text_of(level), "Value" in level.get_interfaces() and
                Atspi.Value.get_current_value(level)))
        print("accessibility: the level list reads 'Next Level, 30'; every box its name and "
              "number; before a Load, no level")
    finally:
        for program in reversed(programs):
            program.terminate()
            program.wait()
        log.close()


if __name__ == "__main__":
    main()
