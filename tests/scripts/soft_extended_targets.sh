# The software Extended gives the same bits on other processors as here: compiled to
# WebAssembly (em++, run by node) and for ARM64 Linux (aarch64-linux-gnu-g++, run by
# qemu-aarch64; there long double is IEEE quad and compilers fuse a * b + c unless told
# not to), the digests of the exact operations, the transcendental functions, the
# decimal texts and the literal constants over fixed operands equal this machine's.
# Usage: bash soft_extended_targets.sh PATH-TO-ORVANE (only the source tree is used).
# A target whose tools are missing is skipped.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
# Debian's em++ finds its JavaScript modules there when node is not Debian's own.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sources=("$here/tools/soft_extended_check/SoftExtendedCheck.cpp" "$here/src/runtime/SoftExtended.cpp")
# No -ffp-contract flag here: the source itself must keep double operations unfused.
flags=(-std=c++20 -O2 -I"$here/src")
c++ "${flags[@]}" "${sources[@]}" -o "$work/native" || { echo "FAIL: native build"; exit 1; }
"$work/native" >"$work/native.txt"
echo "this machine:"
cat "$work/native.txt"

status=0
compared=0
compare() {  # name, output file
    compared=$((compared + 1))
    if diff "$work/native.txt" "$2" >"$work/diff.txt"; then
        echo "$1: the same digests"
    else
        echo "FAIL: $1 gives other bits (< this machine, > $1):"
        cat "$work/diff.txt"
        status=1
    fi
}

if command -v em++ >/dev/null 2>&1 && command -v node >/dev/null 2>&1; then
    if em++ "${flags[@]}" -sSINGLE_FILE=1 "${sources[@]}" -o "$work/check.js" >"$work/em.log" 2>&1; then
        node "$work/check.js" >"$work/wasm.txt" 2>&1
        compare WebAssembly "$work/wasm.txt"
    else
        echo "FAIL: em++ build"
        cat "$work/em.log"
        status=1
    fi
else
    echo "WebAssembly: skipped, em++ or node is not installed"
fi

if command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 && command -v qemu-aarch64 >/dev/null 2>&1; then
    if aarch64-linux-gnu-g++ "${flags[@]}" -static "${sources[@]}" -o "$work/arm64" 2>"$work/arm.log"; then
        qemu-aarch64 "$work/arm64" >"$work/arm64.txt" 2>&1
        compare ARM64 "$work/arm64.txt"
    else
        echo "FAIL: ARM64 build"
        cat "$work/arm.log"
        status=1
    fi
else
    echo "ARM64: skipped, aarch64-linux-gnu-g++ or qemu-aarch64 is not installed"
fi
echo "soft_extended_targets: $compared other targets compared"
exit $status
