"""Drives ORVANE's page in a real browser: headless Chromium through the DevTools
protocol, Firefox ESR through WebDriver BiDi, or WebKit (WebKitGTK's MiniBrowser under
a virtual X display) through classic WebDriver.

A session serves a built page folder on 127.0.0.1 (or uses a page address it is given),
starts the browser with a fresh profile, opens the page and types real key events
written in the key-script notation of the headless desktop runs, so that the same
script can be given to both. Used by the browser tests and the browser benchmark;
needs Debian's python3-websocket (run with /usr/bin/python3).
"""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.error
import urllib.request
import zlib

import websocket

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--mute-audio", "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0"]

# name in a key script -> (key, code, Windows virtual key code, text)
NAMED_KEYS = {
    "enter": ("Enter", "Enter", 13, "\r"), "esc": ("Escape", "Escape", 27, ""),
    "bksp": ("Backspace", "Backspace", 8, ""), "tab": ("Tab", "Tab", 9, ""),
    "space": (" ", "Space", 32, " "), "lt": ("<", "Comma", 188, "<"),
    "up": ("ArrowUp", "ArrowUp", 38, ""), "down": ("ArrowDown", "ArrowDown", 40, ""),
    "left": ("ArrowLeft", "ArrowLeft", 37, ""), "right": ("ArrowRight", "ArrowRight", 39, ""),
    "home": ("Home", "Home", 36, ""), "end": ("End", "End", 35, ""),
    "pgup": ("PageUp", "PageUp", 33, ""), "pgdn": ("PageDown", "PageDown", 34, ""),
    "ins": ("Insert", "Insert", 45, ""), "del": ("Delete", "Delete", 46, ""),
}
for _n in range(1, 13):
    NAMED_KEYS["f%d" % _n] = ("F%d" % _n, "F%d" % _n, 111 + _n, "")
MODIFIERS = {"alt": 1, "ctrl": 2, "shift": 8}
PUNCTUATION_CODES = {"-": ("Minus", 189), ".": ("Period", 190), "+": ("Equal", 187), "=": ("Equal", 187),
                     ",": ("Comma", 188), "/": ("Slash", 191), "*": ("Digit8", 56), " ": ("Space", 32)}


def character_key(c):
    """(key, code, virtual key code, text) of a typed character."""
    if c.isalpha() and c.isascii():
        return (c, "Key" + c.upper(), ord(c.upper()), c)
    if c.isdigit():
        return (c, "Digit" + c, ord(c), c)
    code, vk = PUNCTUATION_CODES.get(c, ("", 0))
    return (c, code, vk, c)


def parse_script(script):
    """Key-script items: ('key', modifiers, (key, code, vk, text)) for each key."""
    items = []
    i = 0
    while i < len(script):
        c = script[i]
        if c in "\r\n":
            i += 1
            continue
        if c != "<":
            items.append(("key", 8 if c.isupper() else 0, character_key(c)))
            i += 1
            continue
        close = script.index(">", i)
        name = script[i + 1:close].lower()
        i = close + 1
        modifiers = 0
        while "-" in name[:-1] and name.split("-")[0] in MODIFIERS:
            prefix, name = name.split("-", 1)
            modifiers |= MODIFIERS[prefix]
        if name in NAMED_KEYS:
            key = NAMED_KEYS[name]
        elif len(name) == 1:
            key = character_key(name)
        else:
            raise ValueError("key name not known to the browser driver: <%s>" % name)
        if modifiers & 3:  # Alt and Ctrl combinations type no text
            key = key[:3] + ("",)
        items.append(("key", modifiers, key))
    return items


def decode_png_rgb(path):
    """The RGB bytes of an 8-bit RGB or RGBA, non-interlaced PNG (what the program and
    the browser write)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, width, height, channels = 8, b"", 0, 0, 3
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, path
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = channels * width
    out = bytearray()
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += line if channels == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3)
        previous = line
    return width, height, bytes(out)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# The keys of a key script as WebDriver key values (the same in BiDi and classic WebDriver).
WEBDRIVER_KEYS = {
    "Enter": "\ue007", "Escape": "\ue00c", "Backspace": "\ue003", "Tab": "\ue004",
    "ArrowUp": "\ue013", "ArrowDown": "\ue015", "ArrowLeft": "\ue012", "ArrowRight": "\ue014",
    "Home": "\ue011", "End": "\ue010", "PageUp": "\ue00e", "PageDown": "\ue00f",
    "Insert": "\ue016", "Delete": "\ue017",
}
for _n in range(1, 13):
    WEBDRIVER_KEYS["F%d" % _n] = chr(0xE031 + _n - 1)
WEBDRIVER_MODIFIERS = [(1, "\ue00a"), (2, "\ue009"), (8, "\ue008")]  # Alt, Control, Shift


def webdriver_key_actions(modifiers, key):
    """The key actions of one key press, modifiers held around it."""
    name = key[0]
    value = WEBDRIVER_KEYS.get(name, name)
    held = [v for bit, v in WEBDRIVER_MODIFIERS if modifiers & bit and not (bit == 8 and len(name) == 1)]
    return ([{"type": "keyDown", "value": v} for v in held] +
            [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}] +
            [{"type": "keyUp", "value": v} for v in reversed(held)])


class Session:
    """One browser with one tab on the page; the engine's own driving is in the
    subclasses (navigate, run script, press keys, report console errors)."""

    engine = None
    can_download = False         # saves downloads into self.downloads
    can_watch_console = True     # sees console errors and uncaught exceptions

    def __init__(self, page_dir=None, page_url=None):
        """Serves page_dir (a built page folder), or opens page_url as it is."""
        self.page_dir = page_dir
        self.page_url = page_url
        self.tmp = tempfile.mkdtemp(prefix="orvane-browser-")
        self.downloads = os.path.join(self.tmp, "downloads")
        os.makedirs(self.downloads)
        self.server = None
        self.port = None
        self.processes = []
        if page_url is None:
            self.port = free_port()
            self.start_server()
        try:
            self.start()
            if self.server:
                self.wait_for_server()
        except Exception:
            self.close()
            raise

    # ---- the page's server ----
    def start_server(self, slow=False):
        """Serves the page folder (page_server.py); slow: in small pieces, as over a slow
        network."""
        command = ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "page_server.py"),
                   str(self.port), self.page_dir] + (["--slow"] if slow else [])
        self.server = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop_server(self):
        if self.server and self.server.poll() is None:
            self.server.terminate()
            self.server.wait()

    def wait_for_server(self):
        deadline = time.time() + 10
        while True:
            try:
                urllib.request.urlopen(self.url(""), timeout=2).read()
                return
            except OSError:
                if time.time() > deadline:
                    raise
                time.sleep(0.1)

    def url(self, query):
        if self.page_url is not None:
            return self.page_url + query
        return "http://127.0.0.1:%d/index.html%s" % (self.port, query)

    # ---- what every engine does alike, through evaluate and press ----
    def wait_for(self, expression, timeout=60, what=None):
        deadline = time.time() + timeout
        while not self.evaluate(expression, await_promise=True):
            if time.time() > deadline:
                raise TimeoutError("the page never reached: %s" % (what or expression))
            time.sleep(0.005)

    def open(self, query=""):
        """Opens the page and waits until the program waits for its first key."""
        self.navigate(self.url(query))
        self.wait_idle(60)
        self.focus_screen()

    def focus_screen(self):
        self.evaluate("document.getElementById('screen').focus()")

    def wait_idle(self, timeout=120):
        self.wait_for("typeof Module === 'object' && !!Module.orvanePage && Module.orvanePage.waiting",
                      timeout, "the program waiting for a key")

    def type_script(self, script, timeout=120):
        """Types each key once the program waits for a key, as the desktop's headless
        runs deliver them; returns when the program waits after the last one."""
        for _, modifiers, key in parse_script(script):
            self.wait_idle(timeout)
            self.press(modifiers, key)
        self.wait_idle(timeout)

    def canvas_rgb(self):
        """The canvas as RGB bytes, 640x480."""
        encoded = self.evaluate("""(() => {
            const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
            const rgb = new Uint8Array(640 * 480 * 3);
            for (let i = 0, j = 0; i < d.length; i += 4, j += 3) { rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2]; }
            let s = ''; for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            return btoa(s); })()""")
        return base64.b64decode(encoded)

    def stored_file(self, name):
        """The bytes of a file in the program's folder in the browser, or None."""
        encoded = self.evaluate("""(() => { try {
            const b = FS.readFile('/orvane/' + %s); let s = '';
            for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
            return btoa(s); } catch (e) { return null; } })()""" % json.dumps(name))
        return None if encoded is None else base64.b64decode(encoded)

    def close(self):
        try:
            self.stop()
        except Exception:
            pass
        for process in self.processes + ([self.server] if self.server else []):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def spawn(self, command, **kwargs):
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
        self.processes.append(process)
        return process


class ChromiumSession(Session):
    """Headless Chromium over the DevTools protocol."""

    engine = "chromium"
    can_download = True

    def start(self):
        profile = os.path.join(self.tmp, "profile")
        self.browser = self.spawn(["chromium"] + CHROMIUM_FLAGS + ["--user-data-dir=" + profile, "about:blank"])
        self.next_id = 0
        self.events = []
        self.ws = None
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or not open(port_file).read().strip():
            if time.time() > deadline or self.browser.poll() is not None:
                raise RuntimeError("Chromium did not start")
            time.sleep(0.1)
        debug_port = int(open(port_file).read().split()[0])
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % debug_port))
        page = next(t for t in targets if t["type"] == "page")
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60, suppress_origin=True)
        for domain in ("Runtime", "Log", "Page"):
            self.call(domain + ".enable")
        self.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads)

    def stop(self):
        if self.ws:
            try:
                self.call("Browser.close")
            except Exception:
                pass
            self.ws.close()
            self.ws = None

    def call(self, method, **params):
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == my_id:
                if "error" in message:
                    raise RuntimeError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise RuntimeError("page script failed: %s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def press(self, modifiers, key):
        name, code, vk, text = key
        down = {"type": "keyDown" if text else "rawKeyDown", "modifiers": modifiers, "key": name, "code": code,
                "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        if text:
            down["text"] = down["unmodifiedText"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", modifiers=modifiers, key=name, code=code,
                  windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)

    def click_at(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def console_errors(self):
        errors = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                errors.append("console.%s: %s" % (params["type"],
                              " ".join(str(a.get("value", a.get("description"))) for a in params.get("args", []))))
            elif method == "Runtime.exceptionThrown":
                errors.append("exception: %s" % params["exceptionDetails"].get("exception", {}).get(
                    "description", params["exceptionDetails"].get("text")))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                errors.append("log: %s %s" % (params["entry"].get("text"), params["entry"].get("url", "")))
        return errors


# Runs an expression or statements in the page's global scope, as the DevTools
# protocol's Runtime.evaluate does, and hands back its value as JSON text.
def _wrapped(expression, await_promise):
    run = "(0, eval)(%s)" % json.dumps(expression)
    if await_promise:
        return "Promise.resolve(%s).then(v => JSON.stringify(v === undefined ? null : v))" % run
    return "JSON.stringify((v => v === undefined ? null : v)(%s))" % run


class FirefoxSession(Session):
    """Headless Firefox ESR over WebDriver BiDi."""

    engine = "firefox"

    def start(self):
        profile = os.path.join(self.tmp, "profile")
        os.makedirs(profile)
        # No first-run pages, no updates, no telemetry: a quiet browser on 127.0.0.1.
        with open(os.path.join(profile, "user.js"), "w") as prefs:
            for name, value in [("browser.shell.checkDefaultBrowser", False), ("app.update.disabledForTesting", True),
                                ("datareporting.policy.dataSubmissionEnabled", False),
                                ("toolkit.telemetry.reportingpolicy.firstRun", False),
                                ("browser.startup.homepage_override.mstone", "ignore"),
                                ("dom.serviceWorkers.testing.enabled", True),
                                ("media.autoplay.default", 0)]:
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        port = free_port()
        self.browser = self.spawn(["firefox-esr", "--headless", "--no-remote", "--profile", profile,
                                   "--remote-debugging-port=%d" % port, "about:blank"],
                                  env=dict(os.environ, MOZ_HEADLESS="1"))
        deadline = time.time() + 60
        while True:
            try:
                self.ws = websocket.create_connection("ws://127.0.0.1:%d/session" % port, timeout=60,
                                                      suppress_origin=True)
                break
            except OSError:
                if time.time() > deadline or self.browser.poll() is not None:
                    raise RuntimeError("Firefox did not start")
                time.sleep(0.2)
        self.next_id = 0
        self.events = []
        self.call("session.new", capabilities={})
        self.call("session.subscribe", events=["log.entryAdded"])
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]

    def stop(self):
        if getattr(self, "ws", None):
            try:
                self.call("browser.close")
            except Exception:
                pass
            self.ws.close()
            self.ws = None

    def call(self, method, **params):
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == my_id:
                if message.get("type") == "error":
                    raise RuntimeError("%s: %s: %s" % (method, message.get("error"), message.get("message")))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression, await_promise=False):
        result = self.call("script.evaluate", expression=_wrapped(expression, await_promise),
                           target={"context": self.context}, awaitPromise=True)
        if result.get("type") == "exception":
            raise RuntimeError("page script failed: %s: %s" % (expression, result.get("exceptionDetails", {}).get("text")))
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")
        # The window gets the system's focus, as a user's window has, so that :focus holds.
        self.call("browsingContext.activate", context=self.context)

    def press(self, modifiers, key):
        self.call("input.performActions", context=self.context,
                  actions=[{"type": "key", "id": "keyboard", "actions": webdriver_key_actions(modifiers, key)}])

    def click_at(self, x, y):
        self.call("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)}, {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}])

    def console_errors(self):
        errors = []
        for event in self.events:
            if event["method"] == "log.entryAdded" and event["params"].get("level") == "error":
                errors.append("%s: %s" % (event["params"].get("type"), event["params"].get("text")))
        return errors


def minibrowser_path():
    listed = subprocess.run(["dpkg", "-L", "libwebkit2gtk-4.1-0"], capture_output=True, text=True).stdout
    found = [line for line in listed.splitlines() if line.endswith("/MiniBrowser")]
    if not found:
        raise RuntimeError("WebKitGTK's MiniBrowser is not installed (libwebkit2gtk-4.1-0)")
    return found[0]


class WebKitSession(Session):
    """WebKitGTK's MiniBrowser under a virtual X display, over classic WebDriver."""

    engine = "webkit"
    can_watch_console = False  # classic WebDriver has no access to the console

    def start(self):
        read, write = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                   pass_fds=(write,))
        os.close(write)
        display = b""
        deadline = time.time() + 30
        while not display.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk or time.time() > deadline:
                raise RuntimeError("Xvfb did not start")
            display += chunk
        os.close(read)
        env = dict(os.environ, DISPLAY=":" + display.decode().strip(), WEBKIT_DISABLE_COMPOSITING_MODE="1")
        port = free_port()
        self.spawn(["WebKitWebDriver", "--port=%d" % port], env=env)
        self.base = "http://127.0.0.1:%d" % port
        deadline = time.time() + 30
        while True:
            try:
                self.session_id = self.request("POST", "/session", {"capabilities": {"alwaysMatch": {
                    "browserName": "MiniBrowser", "webkitgtk:browserOptions": {
                        "binary": minibrowser_path(), "args": ["--automation"]}}}})["sessionId"]
                break
            except OSError:
                if time.time() > deadline:
                    raise RuntimeError("WebKitWebDriver did not start")
                time.sleep(0.2)
        self.request("POST", "/session/%s/timeouts" % self.session_id, {"script": 120000, "pageLoad": 60000})

    def stop(self):
        if getattr(self, "session_id", None):
            try:
                self.request("DELETE", "/session/" + self.session_id)
            except Exception:
                pass
            self.session_id = None

    def request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=180) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError("WebDriver %s %s: %s" % (method, path, error.read().decode(errors="replace")))

    def evaluate(self, expression, await_promise=False):
        script = ("const done = arguments[arguments.length - 1];"
                  "Promise.resolve().then(() => %s).then(done, e => done({orvaneError: String(e)}));"
                  % _wrapped(expression, await_promise))
        value = self.request("POST", "/session/%s/execute/async" % self.session_id, {"script": script, "args": []})
        if isinstance(value, dict) and "orvaneError" in value:
            raise RuntimeError("page script failed: %s: %s" % (expression, value["orvaneError"]))
        return None if value is None else json.loads(value)

    def navigate(self, url):
        self.request("POST", "/session/%s/url" % self.session_id, {"url": url})

    def press(self, modifiers, key):
        self.request("POST", "/session/%s/actions" % self.session_id, {"actions": [
            {"type": "key", "id": "keyboard", "actions": webdriver_key_actions(modifiers, key)}]})

    def click_at(self, x, y):
        self.request("POST", "/session/%s/actions" % self.session_id, {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)}, {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}]})

    def console_errors(self):
        return []


ENGINES = {"chromium": ChromiumSession, "firefox": FirefoxSession, "webkit": WebKitSession}


def desktop_run(binary, script, folder, shot=None, tones=None):
    """Runs the desktop program headless in folder with the key script; the exit code."""
    env = dict(os.environ, ORVANE_VIDEO="headless", ORVANE_KEYS=script)
    if shot:
        env["ORVANE_SHOT_AT_EXIT"] = shot
    if tones:
        env["ORVANE_TONES"] = tones
    return subprocess.run([binary], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=300).returncode


def first_difference(a, b, width=640):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "pixel (%d, %d)" % ((i // 3) % width, (i // 3) // width)
    return "sizes %d and %d" % (len(a), len(b)) if len(a) != len(b) else None

