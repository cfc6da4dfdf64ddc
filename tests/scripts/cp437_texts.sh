# A program text with a character that code page 437 lacks stops the build with an error
# that names the problem and points at the text; a text with only CP437 characters
# builds. Usage: bash cp437_texts.sh PATH-TO-ORVANE (unused: the check compiles alone)
set -u
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
compiler=${CXX:-g++}
if ! command -v "$compiler" >/dev/null; then
    echo "cp437_texts: skipped, no C++ compiler ($compiler)"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
printf '#include "runtime/Cp437.h"\nconstexpr auto good = "Logístico α ß │ ²"_cp;\nint main() { return good.size() == 17 ? 0 : 1; }\n' >"$work/good.cpp"
printf '#include "runtime/Cp437.h"\nconstexpr auto bad = "Snowman ☃ here"_cp;\n' >"$work/bad.cpp"
if ! "$compiler" -std=c++20 -I"$source_dir/src" -o "$work/good" "$work/good.cpp" 2>"$work/good.err" || ! "$work/good"; then
    echo "FAIL: a text of CP437 characters does not build to 17 bytes: $(cat "$work/good.err")"
    status=1
fi
if "$compiler" -std=c++20 -I"$source_dir/src" -c -o "$work/bad.o" "$work/bad.cpp" 2>"$work/bad.err"; then
    echo "FAIL: a text with a character outside CP437 builds"
    status=1
else
    grep -q "HasNoCodePage437Form" "$work/bad.err" || { echo "FAIL: the error does not name the problem"; status=1; }
    grep -qF '"Snowman ☃ here"_cp' "$work/bad.err" || { echo "FAIL: the error does not show the text"; status=1; }
fi
[ $status = 0 ] && echo "cp437_texts: passed"
exit $status
