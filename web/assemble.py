#!/usr/bin/env python3
"""Makes the page one self-contained file: the core's JavaScript and its
WebAssembly (compressed with gzip, as base64, which the page inflates and
hands to the core itself), the page's
script (its parts one after another, in the order given) and style, and its
pictures go into the HTML. The
Content-Security-Policy allows exactly these inline parts, by their hashes,
and no connection of any kind."""
import base64
import gzip
import hashlib
import sys


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def data_uri(path):
    with open(path, "rb") as picture:
        return "data:image/png;base64," + base64.b64encode(picture.read()).decode()


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def main(template, core, wasm, style, icon, picture, out, *scripts):
    page = read(template)
    parts = {"@CORE@": read(core), "@STYLE@": read(style),
             "@EDITOR@": "\n".join(read(script) for script in scripts)}
    csp = "; ".join([
        "default-src 'none'",
        f"script-src {sha256(parts['@CORE@'])} {sha256(parts['@EDITOR@'])} 'wasm-unsafe-eval'",
        f"style-src {sha256(parts['@STYLE@'])}",
        "img-src data:",
        "connect-src 'none'",
        "form-action 'none'",
        "base-uri 'none'",
    ])
    # Compressed (the page inflates it with the browser's DecompressionStream):
    # the page is read and parsed faster. No name and no time in the header,
    # so that the same WebAssembly gives the same page.
    with open(wasm, "rb") as f:
        wasm_base64 = base64.b64encode(gzip.compress(f.read(), compresslevel=9, mtime=0)).decode()
    replacements = {"@CSP@": csp, "@ICON@": data_uri(icon), "@PICTURE@": data_uri(picture),
                    "@WASM@": wasm_base64}
    replacements.update(parts)
    for marker, value in replacements.items():
        if marker not in page:
            sys.exit(f"{template}: no {marker}")
        page = page.replace(marker, value)
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main(*sys.argv[1:])
