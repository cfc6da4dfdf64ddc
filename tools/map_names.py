#!/usr/bin/env python3
"""The program's maps in menu order, read from its own map chooser.

Scripts that go through every map ask the program for its list instead of keeping
one of their own: a headless run opens the chooser, saves its text screen and leaves.
As a program: map_names.py BINARY prints one "NUMBER<TAB>NAME" line per map.
"""
import os
import re
import subprocess
import sys
import tempfile


def map_names(binary):
    """{number: English name} of every map the chooser lists."""
    binary = os.path.abspath(binary)
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, ORVANE_VIDEO="headless", ORVANE_KEYS="sm<text:maps.txt><Esc>")
        env.pop("ORVANE_KEYS_FILE", None)
        subprocess.run([binary], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        with open(os.path.join(folder, "maps.txt"), encoding="utf-8") as screen:
            lines = screen.read().split("\n")
    names = {}
    for line in lines:
        # A row: the number right-aligned in columns 2-3, the name from column 8 to 21.
        match = re.match(r"^. ?([0-9]+): ", line)
        if match:
            names[int(match.group(1))] = line[7:21].strip()
    if not names or sorted(names) != list(range(1, len(names) + 1)):
        raise RuntimeError("the map chooser of %s lists no maps 1, 2, ...: %r" % (binary, names))
    return names


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: map_names.py BINARY")
    for number, name in map_names(sys.argv[1]).items():
        print("%d\t%s" % (number, name))
