#!/usr/bin/env bash
# Installs what is missing, builds ORVANE with its tests and runs every test: the
# release build's whole suite (unit, scenario, layering, window, package with lintian,
# soak, the page in Chromium, Firefox and WebKit, the Windows edition under wine), then
# the same suite on a build with AddressSanitizer and UndefinedBehaviorSanitizer (without
# the page and Windows tests), then the fuzz targets briefly (clang, libFuzzer) after
# replaying their corpora.
# ORVANE_SOAK_RUNS=N sets the number of random key streams of the soak test.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-packages.sh test
jobs=$(nproc)
soak=${ORVANE_SOAK_RUNS:-60}

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=ON -DORVANE_BENCHMARKS=ON \
      -DORVANE_SOAK_RUNS="$soak" >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 1800

cmake -S . -B build-test-asan -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_TESTS=ON \
      -DORVANE_BENCHMARKS=OFF -DORVANE_SOAK_RUNS="$soak" >/dev/null
cmake --build build-test-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp" ctest --test-dir build-test-asan --output-on-failure -j"$jobs" --timeout 1800

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON \
      -DORVANE_TESTS=OFF -DORVANE_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target orvane_fuzz_program orvane_fuzz_number orvane_fuzz_keyscript
bash fuzz/run.sh build-fuzz
