# The software Extended compiled to WebAssembly (em++, run by node) gives the same bits
# as compiled for this machine: digests of the exact operations, the transcendental
# functions, the decimal texts and the literal constants over fixed operands.
# Usage: bash soft_extended_wasm.sh PATH-TO-ORVANE (only its folder's source tree is
# used). Skips (exit 0) without em++ or node.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
for tool in em++ node c++; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "soft_extended_wasm: skipped, $tool is not installed"
        exit 0
    fi
done
# Debian's em++ finds its JavaScript modules there when node is not Debian's own.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sources=("$here/tools/soft_extended_check/SoftExtendedCheck.cpp" "$here/src/runtime/SoftExtended.cpp")
flags=(-std=c++20 -O2 -ffp-contract=off -I"$here/src")
c++ "${flags[@]}" "${sources[@]}" -o "$work/native" || { echo "FAIL: native build"; exit 1; }
em++ "${flags[@]}" -sSINGLE_FILE=1 "${sources[@]}" -o "$work/check.js" >"$work/em.log" 2>&1 ||
    { echo "FAIL: em++ build"; cat "$work/em.log"; exit 1; }
"$work/native" >"$work/native.txt"
node "$work/check.js" >"$work/wasm.txt" 2>&1
echo "native:"; cat "$work/native.txt"
if ! diff "$work/native.txt" "$work/wasm.txt"; then
    echo "FAIL: WebAssembly gives other bits (above: < native, > WebAssembly)"
    exit 1
fi
echo "soft_extended_wasm: WebAssembly gives the same digests"
