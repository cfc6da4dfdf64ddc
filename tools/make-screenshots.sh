#!/usr/bin/env bash
# Makes the README's pictures with headless runs of the program: each picture is the
# screen at the moment the program waits after the keys before its <shot:...>.
#   tools/make-screenshots.sh [path-to-orvane]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/orvane}
out=docs
mkdir -p "$out"
shot() {  # shot NAME KEYS [ARGS...]
    local name=$1 keys=$2
    shift 2
    ORVANE_VIDEO=headless ORVANE_KEYS="$keys<shot:$out/$name.png><Esc>q" "$binary" "$@" >/dev/null 2>&1 || true
}
shot main-menu ''
shot bifurcation 's<Enter>'
shot lyapunov 'sy<Enter>'
shot time-evolution 'st<Enter>'
shot first-return 'sfi2<Enter><Enter>'
shot zoom 's<Enter>z------------------------------<Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Right><Enter>'
shot map-chooser 'sm' 
shot manual 's<F1>'
shot help 'sh'
shot calculo 'c<Enter>' p
echo "pictures written to $out/"
