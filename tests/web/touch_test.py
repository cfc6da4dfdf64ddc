"""The page by touch alone and at any size, in headless Chromium with touch emulation.

On a phone (390x844) and a tablet (820x1180, and turned, 1180x820), from a fresh page,
with taps on the screen and on the on-screen keys only (no key event), the test reaches
the calculation screen, draws pictures, types x(0), opens the help, the manual and the
map chooser, and quits; after each step the canvas equals the desktop program's
headless screen for the same keys pixel for pixel. The screen lies inside the viewport
and the page never scrolls sideways. Then, at device pixel ratios 1, 1.25, 1.5 and 2,
every pixel of the screen covers the same whole number of device pixels, unless the
viewport is too small for 1x. With --pictures DIR it saves the page on the phone and on
the tablet as PNG files there.
Usage: touch_test.py --binary DESKTOP_ORVANE --source SOURCE_DIR --build-dir DIR
"""
import argparse
import base64
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
import browser_test  # noqa: E402

# Places on the 640x480 screen, where the texts stand.
START, QUIT_MENU = (60, 123), (100, 143)
MAP, X0, HELP = (30, 73), (30, 93), (35, 223)
MODES = {"b": (60, 263), "y": (60, 243), "t": (70, 283), "f": (70, 303)}
STATUS_QUIT = (400, 473)
PLOT = (400, 200)


def chooser_row(n):
    return (200, 40 + (2 * n + 1) * 16 + 8)


class Touch:
    def __init__(self, session, binary, work, checks, name):
        self.s, self.binary, self.work, self.checks, self.name = session, binary, work, checks, name
        self.keys = ""

    def tap_at(self, x, y):
        self.s.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.s.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def canvas_place(self, sx, sy):
        r = self.s.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                            " return [r.left, r.top, r.width, r.height]; })()")
        return r[0] + (sx + 0.5) * r[2] / 640, r[1] + (sy + 0.5) * r[3] / 480

    def tap(self, place, keys):
        """A tap on the screen that stands for the keys."""
        self.s.wait_idle()
        self.tap_at(*self.canvas_place(*place))
        self.keys += keys

    def swipe(self, place, dy, keys):
        x, y = self.canvas_place(*place)
        r = self.s.evaluate("document.getElementById('screen').getBoundingClientRect().height")
        self.s.wait_idle()
        self.s.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        for i in range(1, 6):
            self.s.call("Input.dispatchTouchEvent", type="touchMove",
                        touchPoints=[{"x": x, "y": y + dy * r / 480 * i / 5}])
        self.s.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        self.keys += keys

    def key(self, data_key, keys):
        """A tap on an on-screen key."""
        self.s.wait_idle()
        place = self.s.evaluate("""(() => {
            const b = [...document.querySelectorAll('#screen-area [data-key="%s"]')].find(b => b.offsetParent && getComputedStyle(b).visibility === 'visible');
            if (!b) return null;
            b.scrollIntoView({block: 'nearest'});
            const r = b.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]; })()""" % data_key)
        self.checks.check(place is not None, "%s: the on-screen key %s is shown" % (self.name, data_key))
        if place:
            self.tap_at(*place)
        self.keys += keys

    def same_as_desktop(self, what, ended=False):
        shot = os.path.join(self.work, "touch.png")
        if os.path.exists(shot):
            os.remove(shot)
        browser_test.desktop(self.binary, self.keys, self.work, ORVANE_SHOT_AT_EXIT=shot)
        if ended:
            self.s.wait_for("Module.orvanePage.ended", 60, "the program's end")
        else:
            self.s.wait_idle()
        difference = browser.first_difference(self.s.canvas_rgb(), browser.decode_png_rgb(shot)[2])
        self.checks.check(difference is None, "%s: %s equals the desktop's screen%s" % (
            self.name, what, "" if difference is None else " (first difference at %s)" % difference))

    def inside_the_viewport(self, what):
        fits = self.s.evaluate("""(() => { const r = document.getElementById('screen').getBoundingClientRect();
            const e = document.documentElement;
            return r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.01 && r.bottom <= innerHeight + 0.01 &&
                   e.scrollWidth <= e.clientWidth && scrollX === 0; })()""")
        self.checks.check(fits, "%s: %s: the screen lies inside the viewport, no sideways scroll" % (self.name, what))


def emulate(session, width, height, scale, touch):
    session.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                 mobile=touch)
    session.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch else 1)


def by_touch(session, binary, work, checks, name, width, height, full, pictures):
    emulate(session, width, height, 3 if width < 600 else 2, True)
    session.open()
    t = Touch(session, binary, work, checks, name)
    t.inside_the_viewport("main menu")
    checks.check(session.evaluate("!document.getElementById('key-place').hidden"),
                 "%s: the on-screen keys are shown on a touch device" % name)
    t.tap(START, "s")
    t.same_as_desktop("the calculation screen")
    maps = [(1, "bytf"), (3, "bytf")] if full else [(1, "b")]
    for number, modes in maps:
        t.tap(MAP, "m")
        t.tap(chooser_row(number), str(number))
        for mode in modes:
            t.tap(MODES[mode], mode)
            t.key("Enter", "<Enter>")
            t.same_as_desktop("map %d, picture %s" % (number, mode))
    if pictures:
        shot = session.call("Page.captureScreenshot", format="png")
        with open(os.path.join(pictures, "page-%s.png" % name.split()[0]), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
    t.tap(X0, "x")
    for digit in "0.3":
        t.key(digit, digit)
    t.key("Enter", "<Enter>")
    t.same_as_desktop("x(0) typed on the on-screen digits")
    if full:
        t.tap(X0, "x")
        session.wait_idle()
        active = session.evaluate("document.activeElement && document.activeElement.id")
        checks.check(active == "number-field", "%s: a number being typed has the numeric field (%s)" % (name, active))
        session.evaluate("document.getElementById('number-field').value = '0.25';"
                         "document.getElementById('number-field').dispatchEvent(new Event('input'))")
        t.keys += "0.25"
        t.key("Enter", "<Enter>")
        t.same_as_desktop("x(0) typed on the device's keyboard")
    t.tap(HELP, "h")
    t.same_as_desktop("the help screen")
    t.tap(PLOT, "<Enter>")
    t.key("F1", "<F1>")
    t.same_as_desktop("the manual")
    t.swipe((300, 300), -50, "<Down><Down><Down>")
    t.same_as_desktop("the manual after a swipe")
    t.key("PgDn", "<PgDn>")
    t.key("Esc", "<Esc>")
    t.tap(MAP, "m")
    t.same_as_desktop("the map chooser")
    t.tap(chooser_row(2), "2")
    t.same_as_desktop("the calculation screen with the Cubic map")
    t.inside_the_viewport("calculation screen")
    t.tap(STATUS_QUIT, "q")
    t.same_as_desktop("the main menu again")
    t.tap(QUIT_MENU, "q")
    t.same_as_desktop("the farewell", ended=True)


def sharpness(session, checks):
    for width, height in ((1280, 900), (1920, 1000), (700, 600)):
        for scale in (1, 1.25, 1.5, 2):
            emulate(session, width, height, scale, False)
            session.open()
            time.sleep(0.2)
            left, width_css, below = session.evaluate("""(() => {
                const r = document.getElementById('screen').getBoundingClientRect();
                const side = document.body.classList.contains('narrow') ? 0 : document.getElementById('side').offsetWidth;
                return [r.left, r.width, document.documentElement.clientWidth - side - 16 < 640 ||
                        innerHeight - 16 < 480]; })()""")
            device_width, device_left = width_css * scale, left * scale
            # Layout works in 1/64 CSS pixel; painting snaps to whole device pixels.
            whole = abs(device_width / 640 - round(device_width / 640)) < 0.05 / 640 and device_width >= 639.95 and \
                abs(device_left - round(device_left)) < 0.05
            checks.check(whole or (below and width_css < 640),
                         "sharpness at %dx%d, ratio %g: %g device pixels per pixel, left edge at %g device pixels"
                         % (width, height, scale, device_width / 640, device_left))
            if (width, height, scale) == (1920, 1000, 1):
                checks.check(width_css >= 1280, "a 1920x1000 viewport shows the screen at 2x or more")


def full_screen(session, checks):
    """Alt+Enter toggles the browser's full screen with a whole factor, and never reaches
    the program as Enter."""
    emulate(session, 1280, 900, 1, False)
    session.open()
    (_, modifiers, key), = browser.parse_script("<Alt-Enter>")
    session.press(modifiers, key)
    session.wait_for("document.fullscreenElement !== null", 10, "full screen")
    time.sleep(0.3)
    state = session.evaluate("""(() => { const r = document.getElementById('screen').getBoundingClientRect();
        return [document.fullscreenElement.id, r.width, Module.orvanePage.keysTaken]; })()""")
    checks.check(state[0] == "screen-area" and state[1] % 640 == 0 and state[1] >= 640 and state[2] == 0,
                 "Alt+Enter: full screen with a whole factor, no key for the program (%s)" % state)
    session.press(modifiers, key)
    session.wait_for("document.fullscreenElement === null", 10, "the end of full screen")
    checks.check(session.evaluate("Module.orvanePage.keysTaken") == 0, "Alt+Enter again leaves full screen, no key")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--pictures")
    args = parser.parse_args()
    if not args.no_build:
        browser_test.build_page(args.source, args.build_dir)
    checks = browser_test.Checks()
    work = tempfile.mkdtemp(prefix="orvane-touch-test-")
    session = browser.ChromiumSession(args.build_dir)
    binary = os.path.abspath(args.binary)
    try:
        by_touch(session, binary, work, checks, "phone 390x844", 390, 844, True, args.pictures)
        by_touch(session, binary, work, checks, "tablet 820x1180", 820, 1180, False, args.pictures)
        by_touch(session, binary, work, checks, "tablet-turned 1180x820", 1180, 820, False, None)
        sharpness(session, checks)
        full_screen(session, checks)
        errors = session.console_errors()
        checks.check(not errors, "console: no error%s" % ("" if not errors else ": " + "; ".join(errors[:5])))
    finally:
        session.close()
        subprocess.run(["rm", "-rf", work])
    if checks.failures:
        print("%d failed:\n  %s" % (len(checks.failures), "\n  ".join(checks.failures)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
