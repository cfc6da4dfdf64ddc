# Files that cannot be written completely, on the real binary, headless:
# - a file-size limit (ulimit -f) during a run that saves its numbers ends the program
#   with the usual report (101, the system's "File too large") on standard error and on
#   the text screen, not with the system's signal; the data file is cut back to its
#   last whole line, so that every line in it reads;
# - the manual export that replaces orvane.doc and cannot be written whole leaves the
#   old file as it was and no temporary file; one that can replaces it, keeping its
#   permissions;
# - a print to a file printer that cannot be written whole leaves the file as it was.
# Usage: bash file_failures.sh PATH-TO-ORVANE
set -u
bin=${1:?usage: file_failures.sh PATH-TO-ORVANE}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
export ORVANE_VIDEO=headless

# A bifurcation run with Save on writes far more than 20 KiB.
mkdir "$work/limit" && cd "$work/limit" || exit 1
(
    ulimit -f 20
    ORVANE_KEYS='ss<Enter>' ORVANE_TEXT_AT_EXIT="$work/limit.txt" exec "$bin"
) >/dev/null 2>"$work/limit.err"
code=$?
[ $code = 101 ] || fail "a write beyond the file-size limit ended with $code, not 101"
grep -q '^Runtime error 101: Disk write error (writing chaos1.dsf: File too large)$' "$work/limit.err" ||
    fail "no report on standard error: $(cat "$work/limit.err")"
grep -q '^Runtime error 101: Disk write error *$' "$work/limit.txt" &&
    grep -q '^writing chaos1.dsf: File too large *$' "$work/limit.txt" &&
    grep -q '^Press any key to end the program. *$' "$work/limit.txt" ||
    fail "the text screen does not show the report: $(cat "$work/limit.txt")"
if [ -f chaos1.dsf ]; then
    size=$(stat -c %s chaos1.dsf)
    [ "$size" -gt 1000 ] && [ "$size" -le 20480 ] || fail "the data file holds $size bytes"
    [ "$(tail -c 2 chaos1.dsf | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the data file ends in a broken line"
    # Seven header lines, then lines of a parameter (10 wide) and an x (12 wide).
    bad=$(awk 'NR <= 7 { if ($0 !~ /^#/) print NR; next }
               $0 !~ /^ *[0-9]+\.[0-9][0-9][0-9][0-9][0-9] *-?[0-9]+\.[0-9][0-9][0-9][0-9]\r$/ || length($0) != 23 { print NR }' chaos1.dsf | head -n 3)
    [ -z "$bad" ] || fail "lines of the data file that do not read: $bad"
else
    fail "no data file was written"
fi

# The manual export over an old orvane.doc, with room for 4 KiB of its 8 KiB.
mkdir "$work/doc" && cd "$work/doc" || exit 1
printf 'the old manual\r\n' >orvane.doc
chmod 600 orvane.doc
(
    ulimit -f 4
    ORVANE_KEYS='s<F1>fy' exec "$bin"
) >/dev/null 2>"$work/doc.err"
code=$?
[ $code = 101 ] || fail "an export that cannot be written ended with $code, not 101"
grep -q 'writing orvane.doc: File too large' "$work/doc.err" || fail "no report of the export: $(cat "$work/doc.err")"
[ "$(cat orvane.doc)" = "$(printf 'the old manual\r\n')" ] || fail "the old orvane.doc was changed"
[ "$(ls -A)" = orvane.doc ] || fail "files left beside orvane.doc: $(ls -A | tr '\n' ' ')"

ORVANE_KEYS='s<F1>fy<Esc><Esc>q' "$bin" >/dev/null 2>&1
code=$?
[ $code = 0 ] || fail "the export without a limit ended with $code"
[ "$(stat -c %s orvane.doc)" -gt 8000 ] || fail "orvane.doc was not replaced"
[ "$(stat -c %a orvane.doc)" = 600 ] || fail "the new orvane.doc has mode $(stat -c %a orvane.doc), not the old 600"
[ "$(ls -A)" = orvane.doc ] || fail "files left beside orvane.doc: $(ls -A | tr '\n' ' ')"

# A print to a file printer that does not fit under the file-size limit (a full disk
# for this file): the job is taken back, the printer file holds what it held before.
mkdir "$work/print" && cd "$work/print" || exit 1
printf 'old\r\n' >printer.out
(
    ulimit -f 20
    ORVANE_PRINTER=$PWD/printer.out ORVANE_KEYS='<Enter>p' exec "$bin"
) >/dev/null 2>"$work/print.err"
code=$?
[ $code = 101 ] || fail "a print beyond the file-size limit ended with $code, not 101"
grep -q "printing to $PWD/printer.out: File too large" "$work/print.err" || fail "no report of the print: $(cat "$work/print.err")"
[ "$(cat printer.out)" = "$(printf 'old\r\n')" ] || fail "the printer file keeps $(stat -c %s printer.out) bytes of a failed job"
ORVANE_PRINTER=$PWD/printer.out ORVANE_KEYS='<Enter>p<Esc>q' "$bin" >/dev/null 2>&1
[ "$(stat -c %s printer.out)" -gt 40000 ] || fail "a print within the limit did not reach the printer file"

if [ $failures -gt 0 ]; then
    echo "file_failures: $failures failures"
    exit 1
fi
echo "file_failures: all checks passed"
