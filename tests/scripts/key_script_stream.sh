#!/usr/bin/env bash
# A long key script is read as the run goes: four million keys from a file cost no
# more memory than a short script (the whole script held in memory would cost
# half a gigabyte).
set -euo pipefail
binary=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
python3 - "$binary" <<'PY'
import os, resource, subprocess, sys
with open("long.keys", "w") as f:
    for _ in range(4):
        f.write("x" * 1_000_000 + "\n")   # keys the main menu ignores
    f.write("q")
env = dict(os.environ, ORVANE_VIDEO="headless", ORVANE_KEYS_FILE="long.keys")
env.pop("ORVANE_KEYS", None)
code = subprocess.run([sys.argv[1]], env=env).returncode
peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"exit {code}, peak {peak_mb:.0f} MB")
if code != 0:
    sys.exit("the run did not end at the last key")
if peak_mb > 200:
    sys.exit(f"a long key script took {peak_mb:.0f} MB")
PY
