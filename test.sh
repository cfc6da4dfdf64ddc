#!/usr/bin/env bash
# Installs what is missing, builds ORVANE with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-packages.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=ON -DORVANE_BENCHMARKS=ON >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)" --timeout 900
