#!/usr/bin/env bash
# Builds the browser edition into build-web/ and serves it on http://127.0.0.1:8000.
#   ./web.sh          build, then serve (Ctrl+C stops the server)
#   ./web.sh build    only build
# The page is static: any web server can host the files of build-web/ listed by
# `ls -d build-web/*.{html,js,css,wasm,webmanifest} build-web/icons` (with their .gz and
# .br copies for servers that send them precompressed, see README).
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-packages.sh web
# Debian's em++ finds its JavaScript modules with Debian's node; another node on the
# PATH needs them named.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j"$(nproc)"
[ "${1:-}" = build ] && exit 0
echo "ORVANE in the browser: http://127.0.0.1:8000/"
cd build-web
exec /usr/bin/python3 -m http.server 8000 --bind 127.0.0.1
