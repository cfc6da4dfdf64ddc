"""Writes the one-file page: the built page folder's index.html with its style sheet,
scripts, icons and the program's WebAssembly (as base64 text) inside, so that the
single file works when opened from disk. The manifest and the service worker, which a
page opened from disk cannot use, are left out.
Usage: one-file-page.py PAGE_DIR OUTPUT
"""
import base64
import os
import re
import sys


def script(source):
    # Inside an inline script the HTML parser ends the element at "</script"; in
    # JavaScript "<\/" means the same as "</" wherever it can occur (strings, regexps).
    return "<script>\n%s\n</script>" % re.sub(r"</(script)", r"<\\/\1", source, flags=re.IGNORECASE)


def replace_once(html, old, new):
    if html.count(old) != 1:
        raise SystemExit("one-file-page: expected exactly one %r in index.html" % old)
    return html.replace(old, new)


def main():
    page, output = sys.argv[1], sys.argv[2]

    def read(name, mode="r"):
        with open(os.path.join(page, name), mode, **({} if "b" in mode else {"encoding": "utf-8"})) as f:
            return f.read()

    def data_url(name):
        return "data:image/png;base64," + base64.b64encode(read(name, "rb")).decode("ascii")

    html = read("index.html")
    html = replace_once(html, '<link rel="manifest" href="orvane.webmanifest">\n', "")
    html = replace_once(html, 'href="icons/orvane-32.png"', 'href="%s"' % data_url("icons/orvane-32.png"))
    html = replace_once(html, 'href="icons/orvane-192.png"', 'href="%s"' % data_url("icons/orvane-192.png"))
    html = replace_once(html, '<link rel="stylesheet" href="orvane-page.css">',
                        "<style>\n%s</style>" % read("orvane-page.css").replace("</", "<\\/"))
    wasm = base64.b64encode(read("orvane.wasm", "rb")).decode("ascii")
    html = replace_once(html, '<script src="orvane-page.js"></script>',
                        '<script id="orvane-wasm" type="application/octet-stream">%s</script>\n%s'
                        % (wasm, script(read("orvane-page.js"))))
    html = replace_once(html, '<script src="orvane-touch.js"></script>', script(read("orvane-touch.js")))
    html = replace_once(html, '<script async src="orvane.js"></script>', script(read("orvane.js")))
    left = re.findall(r'(?:src|href)="(?!data:|#|https?:)[^"]*"', html)
    if left:
        raise SystemExit("one-file-page: index.html still refers to other files: %s" % ", ".join(left))
    written = output + ".part"
    with open(written, "w", encoding="utf-8") as f:
        f.write(html)
    os.replace(written, output)


if __name__ == "__main__":
    main()
