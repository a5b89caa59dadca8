#!/usr/bin/env python3
"""Makes the page one self-contained file. The windows and the menus are
written as markup from the design table the core holds (forms/layout.h, read
through the built core by design.mjs), each control placed by a style rule,
so that the first frame shows them whole before any script runs; the About
window's markup waits compressed until it is opened. Of the page's script,
what the window needs from its first frame runs at once; the rest waits
compressed (gzip, as base64), as do the core's JavaScript and its
WebAssembly, until the page starts them once the window is on the screen.
Its style and its pictures go in too: the smaller the page and the less of
it is built before the first frame, the sooner that frame comes. The Content-Security-Policy allows
exactly these inline parts, by their hashes, and no connection of any kind."""
import base64
import gzip
import hashlib
import html
import json
import os
import re
import subprocess
import sys

TWIPS_PER_PIXEL = 15


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def data_uri(path):
    with open(path, "rb") as picture:
        return "data:image/png;base64," + base64.b64encode(picture.read()).decode()


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def px(twips):
    """A length in CSS pixels as JavaScript would write it."""
    value = twips / TWIPS_PER_PIXEL
    return f"{int(value)}px" if value == int(value) else f"{value!r}px"


HERE = os.path.dirname(os.path.abspath(__file__))


def design_of(core, wasm):
    script = os.path.join(HERE, "design.mjs")
    return json.loads(subprocess.run(["node", script, core, wasm], check=True,
                                     capture_output=True, text=True).stdout)


def minified(script):
    return subprocess.run(["node", os.path.join(HERE, "minify.mjs")], input=script, check=True,
                          capture_output=True, text=True).stdout


def without_comments(css):
    return re.sub(r"\s*/\*.*?\*/", "", css, flags=re.S)


def packed(data):
    """Compressed with gzip, as base64: the page inflates it with the
    browser's DecompressionStream. No name and no time in the header, so
    that the same input gives the same page."""
    return base64.b64encode(gzip.compress(data, compresslevel=9, mtime=0)).decode()


def caption_with_key(caption):
    """'&File' as File with its access key F underlined."""
    at = caption.find("&")
    if at < 0:
        return html.escape(caption)
    return (html.escape(caption[:at]) + "<u>" + html.escape(caption[at + 1]) + "</u>" +
            html.escape(caption[at + 2:]))


class Window:
    """One window's controls as markup, each placed by a rule of its own."""

    def __init__(self, design, fields, picture):
        self.design = design
        self.fields = fields
        self.picture = picture
        self.rules = []
        self.captions = {c["buddy"]: c["caption"] for c in design["controls"] if c["buddy"]}

    def rule(self, name, left, top, width, height):
        self.rules.append(f"#{self.design['name']} #{name}{{left:{px(left)};top:{px(top)};"
                          f"width:{px(width)};height:{px(height)}}}")

    def element(self, c, inner):
        name = c["name"]
        classes = "designed" + ("" if c["look"] == "normal" else " " + c["look"])
        common = f'id="{name}" class="{classes}"' + (" hidden" if c["hidden"] else "")
        kind = c["kind"]
        if kind == "line":
            # A line from (left, top) to (left + width, top + height).
            x, y = min(0, c["width"]), min(0, c["height"])
            w, h = max(abs(c["width"]), 15), max(abs(c["height"]), 15)
            self.rule(name, c["left"] + x, c["top"] + y, w, h)
            view = " ".join(str(v / TWIPS_PER_PIXEL).removesuffix(".0") for v in (x, y, w, h))
            end = [str(v / TWIPS_PER_PIXEL).removesuffix(".0") for v in (c["width"], c["height"])]
            return (f'<svg {common} aria-hidden="true" viewBox="{view}"><line x1="0" y1="0" '
                    f'x2="{end[0]}" y2="{end[1]}" stroke="currentColor"/></svg>')
        self.rule(name, c["left"], c["top"], c["width"], c["height"])
        caption = html.escape(c["caption"])
        if kind == "frame":
            legend = f"<legend>{caption}</legend>" if c["caption"] else ""
            return f"<fieldset {common}>{legend}{inner}</fieldset>"
        if kind == "label":
            if c["height"] > 300:
                common = common.replace('class="designed', 'class="designed multiline', 1)
            if c["buddy"]:
                return f'<label {common} for="{c["buddy"]}">{caption}</label>'
            return f"<span {common}>{caption}</span>"
        if kind == "textBox":
            caption = self.captions.get(name, "")
            label = html.escape(caption)
            # Focused by the first frame's script, which draws the window.
            focus = " data-first" if name == self.first_focus() else ""
            # The field's typing limit holds without any script too; the
            # script refuses a paste that is too long whole, as the desktop does.
            limit = next(f["maxTyped"] for f in self.fields if f["name"] == caption)
            return (f'<input {common} type="text" autocomplete="off" spellcheck="false" '
                    f'maxlength="{limit}" aria-label="{label}"{focus}>')
        if kind == "list":
            options = "".join(f"<option>{i}</option>" for i in range(self.fields[0]["maxValue"] + 1))
            # Never chosen again by the browser from an earlier visit: the
            # list shows what the boxes beside it show.
            return f'<select {common} autocomplete="off">{options}</select>'

        if kind == "button":
            return f'<button {common} type="button">{caption}</button>'
        if kind == "picture":
            return f'<img {common} src="{self.picture}" alt="Quorvane" width="80" height="80">'
        sys.exit(f"no such kind of control: {kind}")

    def first_focus(self):
        """The control first in the tab order, which has the focus at start."""
        focusable = [c for c in self.design["controls"]
                     if c["kind"] in ("textBox", "list", "button") and c["tab"] >= 0]
        return min(focusable, key=lambda c: c["tab"])["name"] if focusable else ""

    def markup(self, container=""):
        """The controls of `container`, containers first, each in tab order, so
        that Tab moves as on the desktop."""
        controls = sorted((c for c in self.design["controls"] if c["container"] == container),
                          key=lambda c: (c["tab"] < 0, c["tab"]))
        return "".join(self.element(c, self.markup(c["name"]) if c["kind"] == "frame" else "")
                       for c in controls)

    def size_rule(self, selector):
        return (f"{selector}{{width:{px(self.design['width'])};"
                f"height:{px(self.design['height'])}}}")


def menu_bar(menu):
    """The menu bar: a button for each menu with its items in a popup."""
    bar = []
    for top in (m for m in menu if not m["menu"]):
        items = "".join(
            f'<button type="button" id="{m["name"]}" role="menuitem" tabindex="-1"'
            + (" disabled" if m["name"] == "mnuSave" else "")  # until a Load
            + f">{caption_with_key(m['caption'])}</button>"
            for m in menu if m["menu"] == top["name"])
        label = html.escape(top["caption"].replace("&", ""))
        bar.append(f'<div class="menu"><button type="button" id="{top["name"]}" role="menuitem" '
                   f'aria-haspopup="menu" aria-expanded="false">{caption_with_key(top["caption"])}'
                   f'</button><div class="popup" role="menu" aria-label="{label}" hidden>{items}'
                   f"</div></div>")
    return "".join(bar)


def main(template, core, wasm, style, icon, picture, out, *scripts):
    """`scripts`: those that run at once, then "--later" and the rest."""
    at_once = scripts[:scripts.index("--later")]
    later = scripts[scripts.index("--later") + 1:]
    design = design_of(core, wasm)
    picture_uri = data_uri(picture)
    main_form, about_box = (Window(w, design["fields"], picture_uri) for w in design["windows"])
    page = read(template)
    about = (f'<dialog class="window" id="AboutBox" aria-labelledby="AboutBox-title">'
             f'<div class="titlebar" id="AboutBox-title">{html.escape(about_box.design["title"])}'
             f'</div><div class="aboutclient">{about_box.markup()}</div></dialog>')
    markup = {"@MAINFORM@": main_form.markup(), "@MENUBAR@": menu_bar(design["menu"]),
              "@ABOUT@": packed(about.encode())}
    rules = ([main_form.size_rule("#client"), about_box.size_rule(".aboutclient")] +
             main_form.rules + about_box.rules)
    # The design's numbers and texts, for the script: the fields' offsets and
    # limits, the dialog's filter, the fixed captions.
    data = json.dumps({"fields": design["fields"], "texts": design["texts"]},
                      ensure_ascii=True).replace("</", "<\\/")
    # The scripts without their comments and blanks.
    parts = {"@STYLE@": without_comments(read(style)) + "\n" + "\n".join(rules) + "\n",
             "@EDITOR@": minified("\n".join(read(script) for script in at_once)),
             "@LATER@": minified("\n".join(read(script) for script in later))}
    core_js = read(core)
    scripts_allowed = " ".join(sha256(text) for text in (core_js, parts["@EDITOR@"], parts["@LATER@"]))
    csp = "; ".join([
        "default-src 'none'",
        f"script-src {scripts_allowed} 'wasm-unsafe-eval'",
        f"style-src {sha256(parts['@STYLE@'])}",
        "img-src data:",
        "connect-src 'none'",
        "form-action 'none'",
        "base-uri 'none'",
    ])
    with open(wasm, "rb") as f:
        wasm_packed = packed(f.read())
    replacements = {"@CSP@": csp, "@ICON@": data_uri(icon), "@WASM@": wasm_packed,
                    "@CORE@": packed(core_js.encode()), "@DESIGN@": data,
                    "@LATER@": packed(parts.pop("@LATER@").encode())}
    replacements.update(markup)
    replacements.update(parts)
    for marker, value in replacements.items():
        if marker not in page:
            sys.exit(f"{template}: no {marker}")
        page = page.replace(marker, value)
    # All in ASCII, so that the browser reads the page as 8-bit text: a single
    # character beyond it makes the whole page 16-bit and slower to parse.
    beyond = sorted({c for c in page if ord(c) > 127})
    if beyond:
        sys.exit(f"the page holds characters beyond ASCII: {''.join(beyond)}")
    with open(out, "w", encoding="ascii") as f:
        f.write(page)


if __name__ == "__main__":
    main(*sys.argv[1:])
