#!/usr/bin/env bash
# Installs what building and running need, builds a release binary in build/ beside
# this script and starts ORVANE in the directory it was called from, so that its files
# (data files, the manual export, screen pictures) land there.
# Arguments go to the program: ./run.sh p starts it in Portuguese.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")" && pwd)
bash "$source_dir/tools/install-packages.sh" run
cmake -S "$source_dir" -B "$source_dir/build" -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
      -DORVANE_BENCHMARKS=OFF >/dev/null
cmake --build "$source_dir/build" --target orvane -j"$(nproc)"
exec "$source_dir/build/orvane" "$@"
