"""Checks of the page as an app, in any of the three browser engines: files readable and
downloadable with the desktop's bytes, the focus and Tab, the language choice and the
page's texts, installability, the loading progress and precompressed copies, the
manual's facts for the page, the screen-reader mirror and names, offline starts on a
hanging or missing network and the update of the offline copy; and the figures of a
load and of painted frames while a picture is computed (reported, not judged).
"""
import base64
import gzip
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import tempfile
import time

import browser

# Hooks the page's downloads: every blob handed to a link is kept for the check.
BLOB_HOOK = """(() => { window.orvaneBlobs = window.orvaneBlobs || [];
    if (!window.orvaneBlobHook) { window.orvaneBlobHook = true; const make = URL.createObjectURL;
      URL.createObjectURL = blob => { window.orvaneBlobs.push(blob); return make.call(URL, blob); }; } })()"""
LAST_BLOB = """(async () => { if (!window.orvaneBlobs.length) return null;
    const b = new Uint8Array(await window.orvaneBlobs[window.orvaneBlobs.length - 1].arrayBuffer()); let s = '';
    for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
    return btoa(s); })()"""


def press_key(session, script):
    _, modifiers, key = browser.parse_script(script)[0]
    session.press(modifiers, key)


def downloaded(session, name):
    """The bytes the page's download link of name hands out, or None."""
    session.evaluate(BLOB_HOOK)
    session.evaluate("window.orvaneBlobs.length = 0")
    session.evaluate("""(() => { const a = [...document.querySelectorAll('#files li a')].find(a => a.textContent === %s);
        if (a) a.click(); })()""" % json.dumps(name))
    encoded = session.evaluate(LAST_BLOB, await_promise=True)
    return None if encoded is None else base64.b64decode(encoded)


def desktop(binary, script, folder, **extra):
    env = dict(os.environ, ORVANE_VIDEO="headless", ORVANE_KEYS=script, **extra)
    return subprocess.run([binary], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=300).returncode


def clear_storage(session):
    session.evaluate("for (const n of FS.readdir('/orvane')) if (n !== '.' && n !== '..') FS.unlink('/orvane/' + n)")


def files(session, binary, work, checks):
    """Every kind of file the program writes downloads with the desktop's bytes: a data
    file, a print job, the manual's export when new and when it replaces the old one
    (the page's manual differs from the desktop's only where their facts differ)."""
    folder = tempfile.mkdtemp(dir=work)
    job = os.path.join(folder, "job.pcl")
    desktop(binary, "sm3st<Enter>p<F1>f", folder, ORVANE_PRINTER=job)
    expected = {"chaos1.dsf": open(os.path.join(folder, "chaos1.dsf"), "rb").read(),
                "orvane1.pcl": open(job, "rb").read()}
    desktop_doc = open(os.path.join(folder, "orvane.doc"), "rb").read()
    session.open()
    session.evaluate(browser_print_stub())
    clear_storage(session)
    session.type_script("sm3st<Enter>p")
    for name, data in expected.items():
        checks.check(downloaded(session, name) == data, "files: %s downloads with the desktop's bytes" % name)
    for step, script in (("new", "<F1>f"), ("replaced", "fy")):
        session.type_script(script)
        mode = session.evaluate("FS.stat('/orvane/orvane.doc').mode")
        doc = downloaded(session, "orvane.doc")
        checks.check(mode & 0o600 == 0o600 and doc is not None and manual_export_matches(doc, desktop_doc),
                     "files: orvane.doc (%s, mode %o) downloads, the desktop's text with the page's facts" %
                     (step, mode))


def manual_export_matches(page_doc, desktop_doc):
    """The page's export has the desktop's lines except in its section on running and
    printing and the credits' libraries, where it tells the page's facts."""
    page_lines, desktop_lines = page_doc.split(b"\n"), desktop_doc.split(b"\n")
    if len(page_lines) != len(desktop_lines):
        return False
    first = next(i for i, line in enumerate(desktop_lines) if line.startswith(b"  Running ORVANE"))
    last = next(i for i, line in enumerate(desktop_lines) if line.startswith(b"  Thank you"))
    outside_same = page_lines[:first] == desktop_lines[:first] and page_lines[last:] == desktop_lines[last:]
    middle = b"\n".join(page_lines[first:last])
    return outside_same and b"browser" in middle and b"current directory" not in middle


def browser_print_stub():
    return "window.print = () => { window.orvanePrintDialogs = (window.orvanePrintDialogs || 0) + 1; };"


def element_center(session, selector):
    return session.evaluate("""(() => { const e = document.querySelector(%s); e.scrollIntoView({block: 'center'});
        const r = e.getBoundingClientRect();
        return [Math.round(r.left + Math.min(r.width / 2, 20)), Math.round(r.top + r.height / 2)]; })()""" % json.dumps(selector))


def focus(session, checks):
    """Clicks beside the controls give the screen the keys; keys typed with no control
    focused reach the program; Tab and Shift+Tab leave and reach the screen; the page
    shows whether the screen has the keys."""
    session.open()
    notice = "getComputedStyle(document.getElementById('keys-away')).display !== 'none'"
    session.evaluate("document.activeElement.blur()")
    away_shown = session.evaluate(notice)
    session.click_at(*element_center(session, "#side h2"))
    checks.check(session.evaluate("document.activeElement === document.getElementById('screen')") is True,
                 "focus: a click on the Files heading gives the screen the keys")
    if session.evaluate("document.hasFocus()"):
        checks.check(away_shown is True and session.evaluate(notice) is False,
                     "focus: the page shows whether the screen has the keys")
    else:
        checks.skip("focus: the page shows whether the screen has the keys",
                    "%s's headless window never has the system's focus, so :focus never holds" % session.engine)
    session.evaluate("document.activeElement.blur()")
    before = session.evaluate("Module.orvanePage.keysTaken")
    press_key(session, "s")
    try:
        session.wait_for("Module.orvanePage.keysTaken > %d" % before, 10)
        session.wait_idle(30)
        reached = True
    except TimeoutError:
        reached = False
    checks.check(reached, "focus: a key typed while no control has the focus reaches the program")
    session.focus_screen()
    taken = session.evaluate("Module.orvanePage.keysTaken")
    press_key(session, "<Tab>")
    after_tab = session.evaluate("(e => e && e !== document.body && e !== document.getElementById('screen') ? "
                                 "e.id || e.textContent : null)(document.activeElement)")
    press_key(session, "<Shift-Tab>")
    back = session.evaluate("document.activeElement === document.getElementById('screen')")
    checks.check(after_tab is not None and back is True and session.evaluate("Module.orvanePage.keysTaken") == taken,
                 "focus: Tab moves to the page's controls (%s), Shift+Tab back to the screen, the program "
                 "gets neither" % after_tab)


def side_texts(session):
    return session.evaluate("""[...document.querySelectorAll('#side *, #screen-area > div')]
        .filter(e => !e.children.length && e.textContent.trim() && !e.closest('#files'))
        .map(e => e.textContent.trim())
        .concat([document.getElementById('screen').getAttribute('aria-label')])""")


def language(session, checks):
    """The language changes only by a press of its button, after a question when the
    program has taken keys; the page's texts, lang and title follow it."""
    session.open()
    english = set(side_texts(session)) - {"ORVANE", "English", "Português"}
    session.type_script("s")
    session.evaluate("window.orvaneStayed = true")
    session.evaluate("document.querySelector('#language button[data-lang=\"en\"]').focus()")
    for key in ("<Down>", "<Right>", "<Up>"):
        press_key(session, key)
    time.sleep(0.3)
    checks.check(session.evaluate("window.orvaneStayed === true && document.documentElement.lang") == "en",
                 "language: arrow keys on the language choice change nothing")
    session.evaluate("document.querySelector('#language button[data-lang=\"pt\"]').click()")
    asked = session.evaluate("!document.getElementById('language-question').hidden && window.orvaneStayed === true")
    session.evaluate("document.getElementById('language-no').click()")
    time.sleep(0.3)
    kept = session.evaluate("window.orvaneStayed === true && document.getElementById('language-question').hidden")
    checks.check(asked is True and kept is True,
                 "language: Português after keys asks first; No keeps the program running")
    session.evaluate("document.querySelector('#language button[data-lang=\"pt\"]').click()")
    session.evaluate("document.getElementById('language-yes').click()")
    session.wait_for("location.search.includes('lang=pt') && typeof Module === 'object' && Module.orvanePage "
                     "&& Module.orvanePage.waiting", 60, "the page in Portuguese")
    still_english = sorted(english & set(side_texts(session)))
    checks.check(session.evaluate("document.documentElement.lang") == "pt" and not still_english and
                 session.evaluate("document.title") != "",
                 "language: after Yes the page, its lang and title are Portuguese%s" %
                 ("" if not still_english else " (still English: %s)" % still_english))
    session.evaluate("document.querySelector('#language button[data-lang=\"en\"]').click()")
    session.wait_for("!location.search.includes('lang=pt') && typeof Module === 'object' && Module.orvanePage "
                     "&& Module.orvanePage.waiting", 60, "the page in English again")
    checks.check(session.evaluate("document.documentElement.lang") == "en",
                 "language: before any key the other language starts at once")


def installable(session, checks):
    """A manifest with the program's icons at 192 and 512 pixels (one maskable) and a
    favicon that is a picture; Chromium finds the page installable."""
    session.open()
    found = session.evaluate("""(async () => {
        const size = async url => { const r = await fetch(url); if (!r.ok) return null;
          const b = new DataView(await r.arrayBuffer());
          return b.getUint32(0) === 0x89504e47 ? b.getUint32(16) + 'x' + b.getUint32(20) : null; };
        const link = document.querySelector('link[rel="manifest"]');
        if (!link) return {error: 'no manifest'};
        const manifest = await (await fetch(link.href)).json();
        const icons = [];
        for (const icon of manifest.icons || [])
          icons.push([icon.sizes, icon.purpose || 'any', await size(new URL(icon.src, link.href).href)]);
        const favicon = document.querySelector('link[rel="icon"]');
        return {name: manifest.name, display: manifest.display, start: manifest.start_url, icons,
                favicon: favicon ? await size(favicon.href) : null}; })()""", await_promise=True)
    icons = found.get("icons", [])
    honest = all(sizes == actual for sizes, _, actual in icons)
    kinds = {(sizes, purpose) for sizes, purpose, _ in icons}
    checks.check(found.get("name") == "ORVANE" and found.get("display") == "standalone" and bool(found.get("start"))
                 and honest and {("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")} <= kinds,
                 "install: the manifest names the app and its icons at their real sizes: %s" % found)
    checks.check(bool(found.get("favicon")), "install: the favicon is a picture (%s)" % found.get("favicon"))
    if session.engine == "chromium":
        errors = session.call("Page.getInstallabilityErrors").get("installabilityErrors", [])
        checks.check(errors == [], "install: Chromium finds the page installable %s" % errors)
    else:
        checks.skip("install: the browser's own installability check", "only Chromium reports one")


def loading(session, page_dir, checks):
    """A progress bar while the program loads (from a server that sends in small
    pieces, the page's offline copy dropped); precompressed copies beside the files."""
    session.open()
    if session.server:
        session.evaluate("""navigator.serviceWorker.getRegistrations()
            .then(rs => Promise.all(rs.map(r => r.unregister()))).then(() => caches.keys())
            .then(names => Promise.all(names.map(n => caches.delete(n))))""", await_promise=True)
        session.navigate("about:blank")  # no page of the site left: the old worker is gone
        session.stop_server()
        session.start_server(slow=True)
        session.wait_for_server()
    try:
        session.open()
        progress = session.evaluate("Module.orvanePage.loadProgress")
        # The page keeps its offline copy before the slow server goes.
        session.wait_for("navigator.serviceWorker.ready.then(r => !!r.active)", 60, "the page's offline copy")
    finally:
        if session.server:
            session.stop_server()
            session.start_server()
            session.wait_for_server()
    checks.check(bool(progress) and any(0 < p < 1 for p in progress) and progress[-1] == 1 and
                 session.evaluate("document.getElementById('loading').hidden") is True,
                 "loading: the progress bar moves while the program loads (%d steps)" % len(progress or []))
    if page_dir is None:
        checks.skip("loading: precompressed copies", "the page is not served from its build folder")
        return
    wrong = []
    brotli = shutil.which("brotli")
    for name in ("index.html", "orvane-page.js", "orvane-page.css", "orvane.js", "orvane.wasm", "sw.js"):
        plain = open(os.path.join(page_dir, name), "rb").read()
        packed = os.path.join(page_dir, name + ".gz")
        if not os.path.exists(packed) or gzip.decompress(open(packed, "rb").read()) != plain:
            wrong.append(name + ".gz")
        if brotli:
            packed = os.path.join(page_dir, name + ".br")
            if not os.path.exists(packed) or subprocess.run([brotli, "-dc", packed], capture_output=True).stdout != plain:
                wrong.append(name + ".br")
    checks.check(not wrong, "loading: the build keeps .gz%s copies equal to the files%s" %
                 (" and .br" if brotli else "", "" if not wrong else ": wrong or missing " + ", ".join(wrong)))


def load_figures(session, page_dir):
    """Chromium: the time to the first key at 1.5 Mbit/s without caches, and the bytes."""
    if session.engine != "chromium" or page_dir is None:
        return
    session.call("Network.enable")
    session.call("Network.setBypassServiceWorker", bypass=True)
    session.call("Network.setCacheDisabled", cacheDisabled=True)
    session.call("Network.emulateNetworkConditions", offline=False, latency=40,
                 downloadThroughput=1.5e6 / 8, uploadThroughput=1.5e6 / 8)
    started = time.time()
    session.open()
    seconds = time.time() - started
    session.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
                 uploadThroughput=-1)
    session.call("Network.setCacheDisabled", cacheDisabled=False)
    session.call("Network.setBypassServiceWorker", bypass=False)
    session.call("Network.disable")
    sizes = {}
    for suffix in ("", ".gz", ".br"):
        paths = [os.path.join(page_dir, n + suffix) for n in ("index.html", "orvane-page.js", "orvane-page.css",
                                                              "orvane.js", "orvane.wasm")]
        if all(os.path.exists(p) for p in paths):
            sizes[suffix or "plain"] = sum(os.path.getsize(p) for p in paths)
    print("measure load: %.1f s to the first key at 1.5 Mbit/s (uncompressed server); page bytes %s" %
          (seconds, ", ".join("%s %d" % item for item in sizes.items())), flush=True)


def mirror(session):
    return session.evaluate("document.getElementById('screen-text').textContent")


def trimmed(text):
    return "\n".join(line.rstrip() for line in text.split("\n")).rstrip("\n")


# Text screens: the mirror holds the desktop's text screen.
MIRRORED = [("manual", "s<F1>"), ("map chooser", "sm"), ("overwrite question", "s<F1>ff")]
# Graphics screens: the mirror holds their texts, a hot letter joined to its word.
GRAPHICS_MIRRORED = [
    ("main menu", "", ["Choose one:", "About the program", "Start", "Quit to DOS"]),
    ("help screen", "sh", ["ORVANE HELP", "Start calculations", "Press any key to go back"]),
    ("About screen", "a", ["ORVANE draws bifurcation diagrams", "Press any key to return to the main menu"]),
]


def screen_reader(session, binary, work, checks):
    """The text screens are mirrored for screen readers as the desktop shows them; the
    status is a live region; file buttons say which file they act on."""
    wrong = []
    for name, script in MIRRORED:
        folder = tempfile.mkdtemp(dir=work)
        text = os.path.join(folder, "screen.txt")
        desktop(binary, script, folder, ORVANE_TEXT_AT_EXIT=text)
        session.open()
        clear_storage(session)
        session.type_script(script)
        got, expected = mirror(session), trimmed(open(text, encoding="utf-8").read())
        if got != expected or not expected:
            wrong.append(name)
    checks.check(not wrong, "screen reader: text screens mirrored as the desktop shows them%s" %
                 ("" if not wrong else " (not: %s)" % ", ".join(wrong)))
    missing = []
    for name, script, lines in GRAPHICS_MIRRORED:
        session.open()
        session.type_script(script)
        shown = mirror(session).split("\n")
        missing += ["%s: %s" % (name, line) for line in lines if not any(line in s for s in shown)]
    checks.check(not missing, "screen reader: the texts of graphics screens are mirrored%s" %
                 ("" if not missing else " (missing %s)" % "; ".join(missing)))
    live = session.evaluate("""['status', 'screen-text'].map(id => { const e = document.getElementById(id);
        return e.getAttribute('aria-live') || e.getAttribute('role'); })""")
    checks.check(live == ["polite", "polite"], "screen reader: the status line and the mirror are live regions")
    session.open()
    clear_storage(session)
    session.type_script("ssb<Enter>b<Enter>")
    items = session.evaluate("""[...document.querySelectorAll('#files li')].map(li => [li.querySelector('a').textContent,
        ...[...li.querySelectorAll('a, button')].map(e => e.getAttribute('aria-label') || e.textContent)])""")
    named = [names for names in items if all(names[0] in n for n in names[1:])]
    labels = [n for names in items for n in names[1:]]
    checks.check(len(items) == 2 and named == items and len(set(labels)) == len(labels),
                 "screen reader: each file's link and button name the file: %s" % items)


def manual_facts(session, checks):
    """The page's manual tells where its files go, what print does and what is kept, in
    both languages of the program."""
    for query, start in (("", "s"), ("?lang=pt", "c")):
        session.open(query)
        session.type_script(start + "<F1><End>")
        end = mirror(session)
        session.type_script("<PgUp>")
        before = mirror(session)
        shown = before + "\n" + end
        wrong = [w for w in ("current directory", "keeps nothing between runs", "not ready", "SDL 2") if w in shown]
        right = all(w in shown for w in ("this browser's storage", "kept between visits", "through the browser"))
        checks.check(right and not wrong, "manual: the page's facts on files, printing and what is kept%s%s" %
                     (" (Portuguese)" if query else "", "" if not wrong else " (still says: %s)" % wrong))


class HangingServer:
    """Accepts connections on a port and never answers (a network that connects but
    does not answer)."""

    def __init__(self, port):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(64)

    def close(self):
        self.sock.close()


def offline(session, checks):
    """Once opened the page starts at once from its copy when the network hangs or is
    gone, and a new version of the page replaces the copy."""
    if session.server is None:
        checks.skip("offline", "the page is not served by the test")
        return
    copy = os.path.join(session.tmp, "page-copy")
    shutil.copytree(session.page_dir, copy)
    session.stop_server()
    session.page_dir = copy
    session.start_server()
    session.wait_for_server()
    session.open()
    try:
        session.wait_for("navigator.serviceWorker.ready.then(() => caches.keys()).then(k => k.some(n => "
                         "n.startsWith('orvane-page-')))", 30, "the page kept offline")
        session.open()
        session.wait_for("!!navigator.serviceWorker.controller", 10, "the page under its service worker")
    except (TimeoutError, RuntimeError) as error:
        checks.check(False, "offline: the page keeps a copy of itself (%s)" % error)
        return
    version = re.search(r"const VERSION = '([^']+)'", open(os.path.join(copy, "sw.js")).read())
    caches = session.evaluate("caches.keys()", await_promise=True)
    checks.check(version is not None and [n for n in caches if n.startswith("orvane-page")] ==
                 ["orvane-page-" + version.group(1)], "offline: the copy is kept under the build's version %s" % caches)
    # A network that connects and never answers.
    session.stop_server()
    hanging = HangingServer(session.port)
    try:
        session.open()
        session.type_script("s", timeout=30)
        started = True
    except (TimeoutError, RuntimeError):
        started = False
    finally:
        hanging.close()
    checks.check(started, "offline: the page starts at once when the network hangs")
    try:
        session.open()
        session.type_script("s")
        started = True
    except (TimeoutError, RuntimeError):
        started = False
    checks.check(started, "offline: the page starts and runs without its server")
    # A new version on the server: fetched in the background, used from the next start.
    worker = open(os.path.join(copy, "sw.js")).read()
    with open(os.path.join(copy, "sw.js"), "w") as out:
        out.write(worker.replace("const VERSION = '%s'" % version.group(1), "const VERSION = 'next'"))
    session.start_server()
    session.wait_for_server()
    session.evaluate("navigator.serviceWorker.getRegistration().then(r => r.update())", await_promise=True)
    try:
        session.wait_for("caches.keys().then(k => JSON.stringify(k.filter(n => n.startsWith('orvane-page'))) === "
                         "'[\"orvane-page-next\"]')", 30, "the new version's copy")
        updated = True
    except TimeoutError:
        updated = False
    checks.check(updated, "offline: a new version replaces the kept copy")


FRAME_CASES = [("Logistic", "sb<Enter>"), ("Sin", "sm5b<Enter>"), ("Z-th", "sm6b<Enter>")]


def frame_figures(session):
    """Gaps between painted frames while pictures are computed (reported)."""
    for name, script in FRAME_CASES:
        session.open()
        session.type_script(script[:-len("<Enter>")])
        session.evaluate("Module.orvanePage.frameGaps = []")
        session.type_script("<Enter>", timeout=600)
        gaps = session.evaluate("Module.orvanePage.frameGaps") or [0]
        print("measure frames: %s %s: %d frames, median %.1f ms, longest %.1f ms" %
              (session.engine, name, len(gaps), statistics.median(gaps), max(gaps)), flush=True)
