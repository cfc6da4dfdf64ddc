"""Builds the browser edition with emscripten into a build folder (the browser tests'
shared first step).
Usage: build_page.py --source SOURCE_DIR --build-dir DIR
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    browser_test.build_page(args.source, args.build_dir)
