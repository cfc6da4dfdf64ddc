"""The browser edition in a real browser against the desktop program: headless
Chromium, Firefox ESR or WebKit (--engine).

Builds the page with emscripten (unless --no-build), serves it on 127.0.0.1 (or opens
--url, another build of the page) and types the same key scripts into the page (real
key events) and into the desktop binary running headless:
  - the canvas equals the desktop's screen pixel for pixel for every screen case;
  - data files written in the page equal the desktop's byte for byte for every
    picture of every map (sin, cos, exp and ln are correctly rounded in both);
  - a print job is the desktop's PCL job and opens the browser's print dialog;
  - the tone follows the desktop's frequencies and the page's audio graph sounds a
    square wave at that frequency;
  - files survive a reload (the next data file takes the next number) and download;
  - F1 and the screenshot button work, a long run keeps painting and answers q, the
    page starts offline once loaded, and its console shows no error;
  - the one-file page orvane.html, opened from disk: the main menu, a picture and its
    data file as the desktop's; its files kept, or the page says download only;
  - the page as an app (app_checks): files downloadable, focus and Tab, language,
    installability, loading, the manual's page facts, screen readers, offline starts
    and updates.
A check an engine cannot make is reported as skipped with the reason.
Usage: browser_test.py --binary DESKTOP_ORVANE --source SOURCE_DIR --build-dir DIR
                       [--engine chromium|firefox|webkit] [--url PAGE_URL] [--no-build]
"""
import argparse
import base64
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_checks  # noqa: E402
import browser  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from map_names import map_names  # noqa: E402

SCREEN_CASES = [  # name, key script, page query, desktop arguments
    ("main menu", "", "", []),
    ("main menu in Portuguese", "", "?lang=pt", ["p"]),
    ("calculation screen", "s", "", []),
    ("Logistic bifurcation run", "sb<Enter>", "", []),
    ("Tent time evolution", "sm3t<Enter>", "", []),
    ("map chooser", "sm", "", []),
    ("manual page", "s<F1><PgDn><Down>", "", []),
    ("help screen", "sh", "", []),
    ("About screen", "a", "", []),
    ("defaults screen", "sd", "", []),
    ("zoom", "sb<Enter>z--<Up><Right><End><Enter>", "", []),
    ("zoom of a periodic window", "sdcp3.2<Enter>mb<Enter>z----<Enter>", "", []),
    ("Alt and Ctrl keys reach the program", "s<Alt-x><Ctrl-a><Home>x", "", []),
]
PICTURES = {"b": "bifurcation", "y": "Lyapunov", "t": "time evolution", "f": "first return"}
# The page's key translation against the PC's key bytes (the window's table): a key
# event's init dictionary, and [kind, value] the page queues (0 a byte, 1 0 and a scan
# code, 2 a typed character) or None.
KEY_TABLE = [
    ({"key": "F1", "code": "F1"}, [1, 59]), ({"key": "F1", "code": "F1", "shiftKey": True}, [1, 84]),
    ({"key": "F1", "code": "F1", "ctrlKey": True}, [1, 94]), ({"key": "F1", "code": "F1", "altKey": True}, [1, 104]),
    ({"key": "F10", "code": "F10"}, [1, 68]), ({"key": "F11", "code": "F11"}, [1, 133]),
    ({"key": "F12", "code": "F12"}, [1, 134]), ({"key": "F11", "code": "F11", "shiftKey": True}, [1, 135]),
    ({"key": "F11", "code": "F11", "ctrlKey": True}, [1, 137]), ({"key": "F12", "code": "F12", "altKey": True}, [1, 140]),
    ({"key": "Home", "code": "Home"}, [1, 71]), ({"key": "Home", "code": "Home", "ctrlKey": True}, [1, 119]),
    ({"key": "Home", "code": "Numpad7"}, [1, 71]), ({"key": "ArrowUp", "code": "ArrowUp", "altKey": True}, [1, 152]),
    ({"key": "PageUp", "code": "PageUp", "ctrlKey": True}, [1, 132]), ({"key": "ArrowLeft", "code": "ArrowLeft"}, [1, 75]),
    ({"key": "ArrowRight", "code": "ArrowRight", "ctrlKey": True}, [1, 116]), ({"key": "End", "code": "End"}, [1, 79]),
    ({"key": "ArrowDown", "code": "ArrowDown", "ctrlKey": True}, [1, 145]), ({"key": "PageDown", "code": "PageDown"}, [1, 81]),
    ({"key": "Insert", "code": "Insert"}, [1, 82]), ({"key": "Delete", "code": "Delete", "altKey": True}, [1, 163]),
    ({"key": "Enter", "code": "Enter"}, [0, 13]), ({"key": "Enter", "code": "NumpadEnter"}, [0, 13]),
    ({"key": "Escape", "code": "Escape"}, [0, 27]), ({"key": "Backspace", "code": "Backspace"}, [0, 8]),
    ({"key": "Tab", "code": "Tab"}, [0, 9]), ({"key": "Tab", "code": "Tab", "shiftKey": True}, [1, 15]),
    ({"key": "q", "code": "KeyQ", "altKey": True}, [1, 16]), ({"key": "m", "code": "KeyM", "altKey": True}, [1, 50]),
    ({"key": "\u0153", "code": "KeyQ", "altKey": True}, [1, 16]),  # a Mac's Alt+Q
    ({"key": "1", "code": "Digit1", "altKey": True}, [1, 120]), ({"key": "0", "code": "Digit0", "altKey": True}, [1, 129]),
    ({"key": "-", "code": "Minus", "altKey": True}, [1, 130]), ({"key": "=", "code": "Equal", "altKey": True}, [1, 131]),
    ({"key": "a", "code": "KeyA", "ctrlKey": True}, [0, 1]), ({"key": "z", "code": "KeyZ", "ctrlKey": True}, [0, 26]),
    ({"key": "a", "code": "KeyA"}, [2, 97]), ({"key": "A", "code": "KeyA", "shiftKey": True}, [2, 65]),
    ({"key": "-", "code": "Minus"}, [2, 45]), ({"key": "\u00e9", "code": "Digit2"}, [2, 0xE9]),
    ({"key": "@", "code": "KeyQ", "altKey": True, "ctrlKey": True, "modifierAltGraph": True}, [2, 64]),
    ({"key": "Shift", "code": "ShiftLeft", "shiftKey": True}, None), ({"key": "Dead", "code": "BracketLeft"}, None),
    ({"key": "\u2192", "code": "KeyI"}, None), ({"key": "x", "code": "KeyX", "ctrlKey": True, "altKey": True}, [1, 45]),
]
PRINT_STUB = "window.print = () => { window.orvanePrintDialogs = (window.orvanePrintDialogs || 0) + 1; };"


class Checks:
    def __init__(self, only=None):
        self.failures = []
        self.only = only  # the names of the groups to run, or None for all

    def check(self, condition, what):
        print(("ok    " if condition else "FAIL  ") + what, flush=True)
        if not condition:
            self.failures.append(what)

    def skip(self, what, why):
        print("skip  %s: %s" % (what, why), flush=True)

    def run(self, what, check, *args):
        """Runs a group of checks; one that breaks off fails by itself."""
        if self.only is not None and what not in self.only:
            return
        started = time.time()
        try:
            check(*args)
        except Exception as error:  # noqa: BLE001 - reported as the group's failure
            self.check(False, "%s: broke off: %s: %s" % (what, type(error).__name__, error))
        print("time  %s: %.0f s" % (what, time.time() - started), flush=True)


def build_page(source, build_dir):
    env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
    subprocess.run(["emcmake", "cmake", "-S", source, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j2"], env=env, check=True, stdout=subprocess.DEVNULL)


def desktop(binary, script, folder, arguments=(), **extra):
    env = dict(os.environ, ORVANE_VIDEO="headless", ORVANE_KEYS=script, **extra)
    return subprocess.run([binary] + list(arguments), cwd=folder, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=300).returncode


def clear_storage(session):
    session.evaluate("for (const n of FS.readdir('/orvane')) if (n !== '.' && n !== '..') FS.unlink('/orvane/' + n)")


def screen_cases(session, binary, work, checks):
    for name, script, query, arguments in SCREEN_CASES:
        shot = os.path.join(work, "screen.png")
        desktop(binary, script, work, arguments, ORVANE_SHOT_AT_EXIT=shot)
        session.open(query)
        session.type_script(script)
        expected = browser.decode_png_rgb(shot)[2]
        actual = session.canvas_rgb()
        difference = browser.first_difference(actual, expected)
        checks.check(difference is None, "screen: %s%s" % (name, "" if difference is None else
                                                           " (first difference at %s)" % difference))


def data_files(session, binary, work, checks):
    session.open()
    checks.check(session.evaluate("Module.orvanePage.extendedIsX87") is True,
                 "arithmetic: extended arithmetic in the page has the x87's format")
    # The desktop program built with the software Extended (x86 test builds make it):
    # the page computes with the same type compiled to WebAssembly, so its files must
    # equal that program's for every map.
    soft = os.path.join(os.path.dirname(binary), "orvane_soft")
    soft = soft if os.path.exists(soft) else None
    for number, map_name in map_names(binary).items():
        for key, picture in PICTURES.items():
            # Chromium computes every picture of every map; Firefox and WebKit, which run
            # the same WebAssembly more slowly, every map's bifurcation diagram and every
            # picture of the Logistic map, so that each engine's run stays short.
            if session.engine != "chromium" and key != "b" and number != 1:
                continue
            script = "sm%ds%s<Enter>" % (number, key)
            expected, software = [], None
            for program in [binary] + ([soft] if soft else []):
                folder = tempfile.mkdtemp(dir=work)
                desktop(program, script, folder)
                expected.append(open(os.path.join(folder, "chaos1.dsf"), "rb").read())
            expected, software = expected[0], (expected[1] if soft else None)
            session.open()
            clear_storage(session)
            session.type_script(script)
            actual = session.stored_file("chaos1.dsf")
            what = "data file: %s %s" % (map_name, picture)
            checks.check(actual == expected, what)
            if software is not None:
                checks.check(actual == software, "%s equals the desktop's software-Extended build's" % what)


def files_and_printing(session, binary, work, checks):
    # A print job: the desktop's PCL bytes, kept as a file, and the print dialog.
    job = os.path.join(work, "job.pcl")
    desktop(binary, "sm3t<Enter>p", work, ORVANE_PRINTER=job)
    session.open()
    session.evaluate(PRINT_STUB)
    clear_storage(session)
    session.type_script("sm3t<Enter>p")
    session.wait_for("window.orvanePrintDialogs === 1", 10, "the print dialog")
    checks.check(session.stored_file("orvane1.pcl") == open(job, "rb").read(),
                 "print: the job is kept as orvane1.pcl, byte-identical to the desktop's PCL job")

    # Files survive a reload and keep the numbering; the list offers them for download.
    session.type_script("s<Enter>")
    session.open()
    listed = session.evaluate("[...document.querySelectorAll('#files li a')].map(a => a.textContent)")
    checks.check(listed == ["chaos1.dsf", "orvane1.pcl"], "files: listed after a reload: %s" % listed)
    session.type_script("ss<Enter>")
    checks.check(session.stored_file("chaos2.dsf") is not None, "files: the next data file is chaos2.dsf")
    if session.can_download:
        session.evaluate("document.querySelector('#files li a').click()")
        downloaded = os.path.join(session.downloads, "chaos1.dsf")
        deadline = time.time() + 20
        while not os.path.exists(downloaded) and time.time() < deadline:
            time.sleep(0.1)
        data = open(downloaded, "rb").read() if os.path.exists(downloaded) else None
    else:
        data = app_checks.downloaded(session, "chaos1.dsf")
    checks.check(data is not None and data == session.stored_file("chaos1.dsf"),
                 "files: the download link gives the file's bytes")
    session.evaluate("document.querySelector('#files li button').click()")
    checks.check(session.stored_file("chaos1.dsf") is None, "files: the delete button removes the file")


def tone(session, binary, work, checks):
    script = "sdcf5<Enter>mm3to<Enter>"  # five steps of the Tent map with a tone each
    log = os.path.join(work, "tones")
    desktop(binary, script, work, ORVANE_TONES=log)
    expected = [int(line.split()[1]) for line in open(log)]
    session.open()
    session.type_script(script)
    heard = [hz for _, hz in session.evaluate("Module.orvanePage.toneLog") if hz > 0]
    checks.check(heard == expected, "tone: the page sounds the desktop's frequencies %s (page: %s)" % (expected, heard))
    audio = session.evaluate("audio && [audio.context.state, audio.oscillator.type]")
    if session.engine != "chromium" and audio == ["suspended", "square"]:
        # Without a sound server Firefox and WebKitGTK keep every audio context suspended.
        checks.skip("tone: audio started by the first key", "%s has no audio output here (the context stays "
                    "suspended, a square wave is set up)" % session.engine)
    else:
        checks.check(audio == ["running", "square"], "tone: audio started by the first key, a square wave: %s" % audio)
    # The page's own tone graph rendered offline: count the square wave's periods.
    hz = expected[0]
    measured = session.evaluate("""(async () => {
        const rate = 48000, offline = new OfflineAudioContext(1, rate, rate);
        const graph = makeToneGraph(offline);
        graph.oscillator.frequency.value = %d; graph.gain.gain.value = TONE_GAIN;
        const samples = (await offline.startRendering()).getChannelData(0);
        let rising = 0;
        for (let i = 1; i < samples.length; ++i) if (samples[i - 1] <= 0 && samples[i] > 0) ++rising;
        return rising; })()""" % hz, await_promise=True)
    checks.check(abs(measured - hz) <= 1, "tone: one second of the page's tone has %s periods at %d Hz" % (measured, hz))


def key_table(session, checks):
    session.open()
    wrong = []
    for init, expected in KEY_TABLE:
        got = session.evaluate("translateKey(new KeyboardEvent('keydown', %s))" % json.dumps(init))
        if got != expected:
            wrong.append("%s gives %s, not %s" % (json.dumps(init), got, expected))
    checks.check(not wrong, "keys: %d key events give the PC's key bytes%s" % (len(KEY_TABLE), "".join(
        "\n        " + w for w in wrong)))


def page_keys_and_screenshot(session, work, checks):
    session.open()
    session.evaluate("window.addEventListener('keydown', e => { window.lastKeyPrevented = e.defaultPrevented; })")
    session.type_script("<F1>")
    checks.check(session.evaluate("window.lastKeyPrevented") is True, "keys: F1 is kept from the browser")
    if not session.can_download:
        session.evaluate(app_checks.BLOB_HOOK)
    session.evaluate("document.getElementById('screenshot').click()")
    shot = os.path.join(session.downloads, "orvane-screen-001.png")
    if not session.can_download:
        session.wait_for("window.orvaneBlobs.length > 0", 20, "the screenshot")
        with open(shot, "wb") as out:
            out.write(base64.b64decode(session.evaluate(app_checks.LAST_BLOB, await_promise=True)))
    deadline = time.time() + 20
    while not os.path.exists(shot) and time.time() < deadline:
        time.sleep(0.1)
    time.sleep(0.2)
    checks.check(os.path.exists(shot) and browser.decode_png_rgb(shot)[2] == session.canvas_rgb(),
                 "screenshot: the button saves the screen as orvane-screen-001.png")


def ending(session, checks):
    session.open()
    session.press(0, browser.character_key("q"))
    try:
        session.wait_for("!document.getElementById('ended').hidden", 20)
        session.press(0, browser.character_key("x"))
        time.sleep(1)
        session.wait_idle(30)
        restarted = session.evaluate("document.getElementById('ended').hidden")
    except TimeoutError:
        restarted = False
    checks.check(restarted, "ending: after Quit the page says so and a key starts the program again")


def responsiveness(session, checks):
    # A long sweep keeps painting and answers q (ten times the large sweep, so that it
    # outlasts the checks however quick the page becomes).
    session.open()
    session.type_script("sdct100000<Enter>n50000<Enter>m")
    session.press(0, browser.character_key("y"))
    session.wait_idle()
    session.press(*browser.parse_script("<Enter>")[0][1:])
    time.sleep(0.3)
    first = session.canvas_rgb()
    time.sleep(0.5)
    checks.check(session.canvas_rgb() != first, "responsive: the screen is repainted while a long sweep runs")
    checks.check(not session.evaluate("Module.orvanePage.waiting"), "responsive: the sweep was still running")
    session.press(0, browser.character_key("q"))
    try:
        session.wait_idle(10)
        stopped = True
    except TimeoutError:
        stopped = False
    checks.check(stopped, "responsive: q stops the sweep")


def offline(session, checks):
    # Once the page has been opened it starts without its server.
    session.open()
    session.wait_for("navigator.serviceWorker.ready.then(() => caches.keys()).then(names => Promise.all(names"
                     ".filter(n => n.startsWith('orvane-page')).map(n => caches.open(n).then(c => c.match('orvane.wasm')))))"
                     ".then(kept => kept.some(k => !!k))", 30, "the page kept offline")
    session.server.terminate()
    session.server.wait()
    try:
        session.open()
        session.type_script("s")
        started = True
    except (TimeoutError, RuntimeError):
        started = False
    checks.check(started, "offline: the page starts and runs without its server")


def one_file_page(session, binary, work, page_dir, checks):
    """orvane.html alone in a folder, opened from disk: the screen and a data file as the
    desktop's, and its files kept where the browser gives a page on disk storage, or
    the page says they are offered for download only."""
    folder = tempfile.mkdtemp(dir=work)
    shutil.copy(os.path.join(page_dir, "orvane.html"), folder)
    url = pathlib.Path(folder, "orvane.html").as_uri()

    def open_from_disk(query=""):
        session.navigate(url + query)
        session.wait_idle(60)
        session.focus_screen()

    try:
        open_from_disk()
    except (TimeoutError, RuntimeError) as error:
        checks.check(False, "one file: the page starts from %s (%s)" % (url, error))
        return
    checks.check(session.evaluate("location.protocol") == "file:", "one file: opened from disk")
    checks.check(session.evaluate("!('serviceWorker' in navigator) || !navigator.serviceWorker.controller"),
                 "one file: no service worker")
    shot = os.path.join(work, "one-file-menu.png")
    desktop(binary, "", work, ORVANE_SHOT_AT_EXIT=shot)
    difference = browser.first_difference(session.canvas_rgb(), browser.decode_png_rgb(shot)[2])
    checks.check(difference is None, "one file: the main menu equals the desktop's%s" % (
        "" if difference is None else " (first difference at %s)" % difference))
    script = "sm1sb<Enter>"  # the Logistic map's bifurcation diagram and its data file
    expected = tempfile.mkdtemp(dir=work)
    shot = os.path.join(expected, "picture.png")
    desktop(binary, script, expected, ORVANE_SHOT_AT_EXIT=shot)
    clear_storage(session)
    session.type_script(script)
    difference = browser.first_difference(session.canvas_rgb(), browser.decode_png_rgb(shot)[2])
    checks.check(difference is None, "one file: the bifurcation diagram equals the desktop's%s" % (
        "" if difference is None else " (first difference at %s)" % difference))
    data = open(os.path.join(expected, "chaos1.dsf"), "rb").read()
    checks.check(session.stored_file("chaos1.dsf") == data, "one file: the data file equals the desktop's")
    listed = session.evaluate("[...document.querySelectorAll('#files li a')].map(a => a.textContent)")
    checks.check(listed == ["chaos1.dsf"], "one file: the file is offered for download: %s" % listed)
    session.type_script("s<Enter>")  # back to the main menu: the file is closed and saved
    if session.evaluate("Module.orvanePage.storage"):
        session.evaluate("window.beforeReload = true")
        open_from_disk()
        checks.check(session.evaluate("!window.beforeReload") and session.stored_file("chaos1.dsf") == data,
                     "one file: the file is kept in the browser's storage across a reload")
        if session.engine != "chromium":
            return
        # A browser that gives a page on disk no storage, as Chromium without IndexedDB.
        hidden = session.call("Page.addScriptToEvaluateOnNewDocument", source=(
            "Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('no storage', "
            "'SecurityError'); } });"))["identifier"]
        try:
            download_only(session, open_from_disk, checks)
        finally:
            session.call("Page.removeScriptToEvaluateOnNewDocument", identifier=hidden)
    else:
        download_only(session, open_from_disk, checks)
        checks.skip("one file: files kept across a reload", "%s gives a page opened from disk no storage"
                    % session.engine)


def download_only(session, open_from_disk, checks):
    """Without storage the page says, in its language, that files are offered for
    download only, and a file written is still offered."""
    hint = "[Module.orvanePage.storage, document.getElementById('files-hint').textContent]"
    for query, language in [("?lang=pt", "pt"), ("", "en")]:
        open_from_disk(query)
        wanted = session.evaluate("TEXTS.%s.downloadOnly" % language)
        checks.check(session.evaluate(hint) == [False, wanted],
                     "one file: without storage the page says files are offered for download only (%s)" % language)
    session.type_script("sm1sb<Enter>")
    listed = session.evaluate("[...document.querySelectorAll('#files li a')].map(a => a.textContent)")
    checks.check(listed == ["chaos1.dsf"], "one file: without storage a new file is offered for download: %s"
                 % listed)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--engine", choices=sorted(browser.ENGINES), default="chromium")
    parser.add_argument("--url", help="open this page instead of serving the build folder's")
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--only", help="run only the groups of checks named, comma-separated (while developing)")
    args = parser.parse_args()
    if not args.no_build:
        build_page(args.source, args.build_dir)
    binary = os.path.abspath(args.binary)
    checks = Checks(set(args.only.split(",")) if args.only else None)
    work = tempfile.mkdtemp(prefix="orvane-browser-test-")
    page_dir = None if args.url else args.build_dir
    session = browser.ENGINES[args.engine](page_dir=page_dir, page_url=args.url)
    print("engine: %s" % args.engine, flush=True)
    try:
        if page_dir is not None and os.path.exists(os.path.join(page_dir, "orvane.html")):
            checks.run("one file", one_file_page, session, binary, work, page_dir, checks)
        elif checks.only is None or "one file" in checks.only:
            checks.skip("one file", "no orvane.html in the page folder (a page given by --url)")
        checks.run("screen", screen_cases, session, binary, work, checks)
        checks.run("data files", data_files, session, binary, work, checks)
        checks.run("files", files_and_printing, session, binary, work, checks)
        checks.run("tone", tone, session, binary, work, checks)
        checks.run("keys", key_table, session, checks)
        checks.run("keys", page_keys_and_screenshot, session, work, checks)
        checks.run("ending", ending, session, checks)
        checks.run("responsive", responsiveness, session, checks)
        checks.run("files", app_checks.files, session, binary, work, checks)
        checks.run("focus", app_checks.focus, session, checks)
        checks.run("language", app_checks.language, session, checks)
        checks.run("install", app_checks.installable, session, checks)
        checks.run("loading", app_checks.loading, session, page_dir, checks)
        checks.run("manual", app_checks.manual_facts, session, checks)
        checks.run("screen reader", app_checks.screen_reader, session, binary, work, checks)
        if session.can_watch_console:
            errors = session.console_errors()
            checks.check(not errors, "console: no error%s" % ("" if not errors else ": " + "; ".join(errors[:5])))
        else:
            checks.skip("console: no error", "%s's driver cannot see the console" % args.engine)
        checks.run("figures", app_checks.load_figures, session, page_dir)
        checks.run("figures", app_checks.frame_figures, session)
        checks.run("offline", offline, session, checks)
        checks.run("offline", app_checks.offline, session, checks)
    finally:
        session.close()
        subprocess.run(["rm", "-rf", work])
    if checks.failures:
        print("%d failed:\n  %s" % (len(checks.failures), "\n  ".join(checks.failures)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
