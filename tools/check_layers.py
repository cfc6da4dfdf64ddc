#!/usr/bin/env python3
"""Checks that the folders of src/ include each other in the order of the layer picture.

The picture is the fenced block marked `layers` in docs/ARCHITECTURE.md: one row per
line, top to bottom, each row naming its folders as src/... words. A file may include
headers of its own folder and of folders on lower rows; a file in a folder that the
picture lacks, or an include of a folder above (or beside) its own, is a fault.
Usage: check_layers.py SOURCE-ROOT      check the project
       check_layers.py --self-test      check the checker on made-up trees
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_rows(architecture_text):
    block = re.search(r"^```layers\n(.*?)^```", architecture_text, re.MULTILINE | re.DOTALL)
    if not block:
        raise SystemExit("check_layers: no ```layers block in docs/ARCHITECTURE.md")
    rank = {}
    rows = [line for line in block.group(1).split("\n") if line.strip()]
    for index, line in enumerate(rows):
        for word in line.split():
            if word.startswith("src/"):
                rank[word[len("src/"):].rstrip("/")] = len(rows) - index  # higher rows rank higher
    return rank


def folder_of(path, rank):
    """The deepest folder of the picture that holds path (relative to src/), or None."""
    best = None
    for folder in rank:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def faults(root, rank):
    found = []
    src = os.path.join(root, "src")
    for directory, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".inc")):
                continue
            path = os.path.relpath(os.path.join(directory, name), src).replace(os.sep, "/")
            if "/" not in path:
                continue  # main.cpp stands above every row
            own = folder_of(path, rank)
            if own is None:
                found.append("%s: its folder is not in the layer picture" % path)
                continue
            with open(os.path.join(directory, name), encoding="utf-8") as source:
                text = source.read()
            for included in INCLUDE.findall(text):
                if "/" not in included:
                    continue  # a header beside the file
                target = folder_of(included, rank)
                if target is None or target == own:
                    continue
                if rank[target] >= rank[own]:
                    found.append("%s includes %s: %s is not below %s" % (path, included, target, own))
    return found


def check(root):
    with open(os.path.join(root, "docs", "ARCHITECTURE.md"), encoding="utf-8") as page:
        rank = read_rows(page.read())
    problems = faults(root, rank)
    for problem in problems:
        print("layers: " + problem)
    return 1 if problems else 0


def self_test():
    picture = "```layers\nsrc/top   the top\nsrc/a  src/b   beside\nsrc/low   the bottom\n```\n"
    cases = [  # (files, faults expected)
        ({"top/T.cpp": '#include "a/A.h"\n#include "low/L.h"\n'}, 0),
        ({"a/A.cpp": '#include "a/A.h"\n#include "A2.h"\n#include <vector>\n'}, 0),
        ({"low/L.cpp": '#include "top/T.h"\n'}, 1),          # upwards
        ({"a/A.cpp": '#include "b/B.h"\n'}, 1),              # beside
        ({"c/C.cpp": '#include "low/L.h"\n'}, 1),            # a folder the picture lacks
        ({"low/L.h": '  #  include "a/A.h"\n'}, 1),          # spacing inside the directive
    ]
    failed = 0
    for files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "docs"))
            with open(os.path.join(root, "docs", "ARCHITECTURE.md"), "w") as page:
                page.write(picture)
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, "src", path)), exist_ok=True)
                with open(os.path.join(root, "src", path), "w") as source:
                    source.write(text)
            got = len(faults(root, read_rows(picture)))
            if got != expected:
                print("check_layers self-test: %r gave %d faults, expected %d" % (files, got, expected))
                failed = 1
    return failed


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(self_test() if sys.argv[1] == "--self-test" else check(sys.argv[1]))
