#!/usr/bin/env bash
# Installs what is missing, builds a release binary and starts ORVANE.
# Arguments go to the program: ./run.sh p starts it in Portuguese.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-packages.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF -DORVANE_BENCHMARKS=OFF >/dev/null
cmake --build build --target orvane -j"$(nproc)"
exec ./build/orvane "$@"
