#!/usr/bin/python3
"""Measures the browser edition in headless Chromium against the desktop program.

  web-measure.py bench [--runs N] [--map M]
                                         run times of the default bifurcation diagram and
                                         of the large sweep (transient 10000, 5000 points)
                                         of map M (1 Logistic .. 7 User; 1 unless given)
                                         in the page beside the desktop program's (a
                                         headless process of the run less one that only
                                         sets up), and the longest gap between two
                                         painted frames while they run
  web-measure.py profile [--map M]       where the large sweep of map M spends its time in
                                         the page: the functions with the most samples of
                                         the browser's profiler (configure the page with
                                         -DORVANE_WEB_PROFILING=ON to see their names)
  web-measure.py compare                 how many data files of the page differ from the
                                         desktop's, per map, over every picture and
                                         several starting values x(0)
  web-measure.py screenshot FILE.png     a picture of the page (for the README)

Build the page first (./web.sh build) and the desktop program (build/orvane); run with
Debian's /usr/bin/python3 (python3-websocket).
"""
import argparse
import base64
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "tools"))
from map_names import map_names  # noqa: E402

PICTURES = "bytf"
STARTS = ["", "x0.3<Enter>", "x0.61<Enter>", "x0.123<Enter>", "x0.77<Enter>"]
LARGE_SWEEP = "dct10000<Enter>n5000<Enter>m"


def timed_runs(session, set_up, run, count):
    session.open()
    session.type_script(set_up)
    times, gaps = [], []
    for _ in range(count):
        session.evaluate("Module.orvanePage.longestFrameGapMs = 0")
        session.type_script(run, timeout=600)
        times.append(session.evaluate("Module.orvanePage.lastRunMs"))
        gaps.append(session.evaluate("Module.orvanePage.longestFrameGapMs"))
    return statistics.median(times), max(gaps)


def desktop_ms(binary, set_up, run, count):
    """The desktop program's time for the run: a headless process with it, less one
    that only sets up (median wall times)."""
    def median_ms(keys):
        times = []
        for _ in range(count):
            env = dict(os.environ, ORVANE_VIDEO="headless", ORVANE_KEYS=keys)
            start = time.perf_counter()
            subprocess.run([os.path.abspath(binary)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           cwd=tempfile.gettempdir(), timeout=600, check=True)
            times.append(1000 * (time.perf_counter() - start))
        return statistics.median(times)
    return median_ms(set_up + run + "<Esc>qq") - median_ms(set_up + "qq")


def bench(args):
    session = browser.ChromiumSession(args.page)
    try:
        chosen = "sm%d" % args.map
        print(map_names(args.binary).get(args.map, "map %d" % args.map))
        for name, set_up, run in (("default bifurcation diagram", chosen + "b", "<Enter>"),
                                  ("large sweep (transient 10000, 5000 points)", chosen + LARGE_SWEEP + "b",
                                   "<Enter>")):
            median, gap = timed_runs(session, set_up, run, args.runs)
            desktop = desktop_ms(args.binary, set_up, run, args.runs)
            print("%-45s %9.1f ms   desktop %8.1f ms (x%5.1f)   longest frame gap %5.0f ms" %
                  (name, median, desktop, median / desktop, gap))
    finally:
        session.close()


def profile(args):
    session = browser.ChromiumSession(args.page)
    try:
        session.open()
        session.type_script("sm%d" % args.map + LARGE_SWEEP + "b")
        session.call("Profiler.enable")
        session.call("Profiler.setSamplingInterval", interval=200)
        session.call("Profiler.start")
        session.type_script("<Enter>", timeout=600)
        nodes = session.call("Profiler.stop")["profile"]["nodes"]
    finally:
        session.close()
    samples = {}
    for node in nodes:
        name = node["callFrame"]["functionName"] or "(anonymous)"
        samples[name] = samples.get(name, 0) + node.get("hitCount", 0)
    total = sum(samples.values()) or 1
    print("%s: %d samples" % (map_names(args.binary).get(args.map, "map %d" % args.map), total))
    for name, count in sorted(samples.items(), key=lambda item: -item[1])[:args.top]:
        print("%6.1f %%  %s" % (100.0 * count / total, name[:150]))


def compare(args):
    binary = os.path.abspath(args.binary)
    session = browser.ChromiumSession(args.page)
    work = tempfile.mkdtemp(prefix="orvane-compare-")
    try:
        for number, name in map_names(binary).items():
            differing = total = 0
            lines_differing = lines_total = 0
            for start in STARTS:
                for picture in PICTURES:
                    script = "sm%d%ss%s<Enter>" % (number, start, picture)
                    folder = tempfile.mkdtemp(dir=work)
                    env = dict(os.environ, ORVANE_VIDEO="headless", ORVANE_KEYS=script)
                    subprocess.run([binary], cwd=folder, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, timeout=600)
                    expected = open(os.path.join(folder, "chaos1.dsf"), "rb").read()
                    session.open()
                    session.evaluate("for (const n of FS.readdir('/orvane')) "
                                     "if (n !== '.' && n !== '..') FS.unlink('/orvane/' + n)")
                    session.type_script(script, timeout=600)
                    actual = session.stored_file("chaos1.dsf") or b""
                    total += 1
                    differing += actual != expected
                    a, e = actual.split(b"\n"), expected.split(b"\n")
                    lines_total += len(e)
                    lines_differing += sum(x != y for x, y in zip(a, e)) + abs(len(a) - len(e))
            print("%-10s %2d of %2d files differ   %6d of %7d lines differ (%.2f %%)" %
                  (name, differing, total, lines_differing, lines_total, 100.0 * lines_differing / lines_total),
                  flush=True)
        print("extended arithmetic in the page has the x87 format: %s" %
              session.evaluate("Module.orvanePage.extendedIsX87"))
    finally:
        session.close()
        subprocess.run(["rm", "-rf", work])


def screenshot(args):
    session = browser.ChromiumSession(args.page)
    try:
        session.call("Emulation.setDeviceMetricsOverride", width=940, height=500, deviceScaleFactor=1, mobile=False)
        session.open()
        session.evaluate("for (const n of FS.readdir('/orvane')) if (n !== '.' && n !== '..') FS.unlink('/orvane/' + n)")
        session.type_script("ssb<Enter>p")
        data = session.call("Page.captureScreenshot", format="png")["data"]
        with open(args.file, "wb") as out:
            out.write(base64.b64decode(data))
    finally:
        session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", default=os.path.join(ROOT, "build-web"), help="the built page folder")
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "orvane"), help="the desktop program")
    commands = parser.add_subparsers(dest="command", required=True)
    b = commands.add_parser("bench")
    b.add_argument("--runs", type=int, default=3)
    b.add_argument("--map", type=int, default=1)
    p = commands.add_parser("profile")
    p.add_argument("--map", type=int, default=1)
    p.add_argument("--top", type=int, default=25)
    commands.add_parser("compare")
    s = commands.add_parser("screenshot")
    s.add_argument("file")
    args = parser.parse_args()
    {"bench": bench, "profile": profile, "compare": compare, "screenshot": screenshot}[args.command](args)


if __name__ == "__main__":
    main()
