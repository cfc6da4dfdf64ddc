# Signals that ask the program to end, on the real binary, headless:
# - SIGTERM, SIGINT, SIGHUP and SIGQUIT during a saved sweep (paused at a chosen
#   keyboard poll) and during a step-by-step time evolution (waiting for its next
#   key) end the run with 128 + the signal's number and one line on standard error,
#   and the data file holds every line computed until then: it equals the file of the
#   same keys ended by a spent key script;
# - a signal in the middle of a long sweep leaves a data file of whole lines;
# - a standard error that is closed, or a pipe nobody reads, changes nothing: the exit
#   codes and files are those of a run with a standard error.
# The key script comes from a FIFO kept open, so that the run waits where it is told to.
# Usage: bash signals.sh PATH-TO-ORVANE
set -u
bin=${1:?usage: signals.sh PATH-TO-ORVANE}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
export ORVANE_VIDEO=headless
unset ORVANE_KEYS ORVANE_KEYS_FILE ORVANE_PRINTER

# The reference: the keys in a string, the run ended by the spent script.
reference() {
    local folder=$1 keys=$2
    mkdir -p "$folder" && (cd "$folder" && ORVANE_KEYS=$keys "$bin" >/dev/null 2>&1)
}

# Runs the keys from a FIFO that stays open, so that the run waits for the key after
# them; sends the signal once the run has reached that wait (it saves the text screen
# there) and gives the exit code.
signalled_run() {
    local folder=$1 keys=$2 signal=$3
    mkdir -p "$folder" && cd "$folder" || return 1
    mkfifo keys
    # A background job of a script starts with SIGINT and SIGQUIT ignored, which the
    # program respects (as under nohup): give it the defaults a terminal gives.
    ORVANE_KEYS_FILE=keys env --default-signal=INT,QUIT "$bin" >/dev/null 2>errors.txt &
    local pid=$!
    exec 3>keys
    printf '%s<text:waiting.txt>x' "$keys" >&3
    local tries=0
    while [ ! -f waiting.txt ] && [ $tries -lt 600 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    kill -s "$signal" $pid
    wait $pid
    local code=$?
    exec 3>&-
    rm -f keys
    cd "$work" || return 1
    return $code
}

sweep='ss<Enter><after:20000>p'          # a bifurcation sweep paused in its 20000th poll
steps='stse<Enter>          '            # a time evolution, ten of its 50 steps, one at a time
reference ref-sweep "$sweep"
reference ref-steps "$steps"
[ "$(wc -l <ref-sweep/chaos1.dsf)" -gt 100 ] || fail "the paused sweep wrote too little to tell anything"
[ "$(wc -l <ref-steps/chaos1.dsf)" = 17 ] || fail "the step-by-step run did not stop after ten steps"

for signal in TERM INT HUP QUIT; do
    number=$(kill -l "$signal")
    for run in sweep steps; do
        keys=$sweep
        [ $run = steps ] && keys=$steps
        signalled_run "$signal-$run" "$keys" "$signal"
        code=$?
        [ $code = $((128 + number)) ] || fail "SIG$signal during the $run ended with $code, not $((128 + number))"
        [ "$(cat "$signal-$run/errors.txt")" = "orvane: ended by SIG$signal (exit code $((128 + number)))" ] ||
            fail "SIG$signal during the $run: standard error says: $(cat "$signal-$run/errors.txt")"
        cmp -s "ref-$run/chaos1.dsf" "$signal-$run/chaos1.dsf" ||
            fail "SIG$signal during the $run: the data file is not every line computed ($(wc -c <"$signal-$run/chaos1.dsf") bytes, not $(wc -c <"ref-$run/chaos1.dsf"))"
        [ "$(ls -A "$signal-$run")" = "$(printf 'chaos1.dsf\nerrors.txt\nwaiting.txt')" ] ||
            fail "SIG$signal during the $run left $(ls -A "$signal-$run" | tr '\n' ' ')"
    done
done

# A long sweep (100000 parameter values) ended by SIGTERM while it computes.
mkdir long && cd long || exit 1
ORVANE_KEYS='sdcn2000<Enter>s0.00001<Enter>ms<Enter>' "$bin" >/dev/null 2>errors.txt &
pid=$!
tries=0
while [ "$(stat -c %s chaos1.dsf 2>/dev/null || echo 0)" -lt 200000 ] && [ $tries -lt 400 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
kill -TERM $pid
wait $pid
code=$?
[ $code = 143 ] || fail "SIGTERM during a long sweep ended with $code"
[ "$(tail -c 2 chaos1.dsf | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the long sweep's file ends in a broken line"
bad=$(awk 'NR > 7 && ($0 !~ /^ *-?[0-9]+\.[0-9][0-9][0-9][0-9][0-9] *-?[0-9]+\.[0-9][0-9][0-9][0-9]\r$/ || length($0) != 23) { print NR; exit }' chaos1.dsf)
[ -z "$bad" ] || fail "line $bad of the long sweep's file does not read"
cd "$work" || exit 1

# Standard error closed, or a pipe whose reader is gone: the messages are lost, the run
# is not. Each session says something on standard error: a printer that is not ready
# and a spent script; a printer that fails (the error report).
session() {
    local folder=$1 printer=$2 keys=$3 how=$4
    mkdir -p "$folder" && cd "$folder" || return 1
    case $how in
    open) ORVANE_PRINTER=$printer ORVANE_KEYS=$keys "$bin" >/dev/null 2>errors.txt ;;
    closed) ORVANE_PRINTER=$printer ORVANE_KEYS=$keys "$bin" >/dev/null 2>&- ;;
    pipe) python3 -c 'import os, subprocess, sys
r, w = os.pipe(); os.close(r)
sys.exit(subprocess.call(sys.argv[1:], stderr=w, stdout=subprocess.DEVNULL))' "$bin" ;;
    esac
    local code=$?
    cd "$work" || return 1
    return $code
}
have_python=yes
command -v python3 >/dev/null || have_python=no
for case in "not-ready|$work/no-such-folder/printer|ss<Enter>px<Esc>" "full|/dev/full|ss<Enter>p"; do
    IFS='|' read -r name printer keys <<<"$case"
    ORVANE_PRINTER=$printer ORVANE_KEYS=$keys session "$name-open" "$printer" "$keys" open
    expected=$?
    [ -s "$name-open/errors.txt" ] || fail "$name: the session says nothing on standard error"
    hows="closed"
    [ $have_python = yes ] && hows="closed pipe"
    for how in $hows; do
        ORVANE_PRINTER=$printer ORVANE_KEYS=$keys session "$name-$how" "$printer" "$keys" $how
        code=$?
        [ $code = $expected ] || fail "$name with standard error $how ended with $code, not $expected"
        cmp -s "$name-open/chaos1.dsf" "$name-$how/chaos1.dsf" || fail "$name with standard error $how: another data file"
    done
done
[ $have_python = yes ] || echo "SKIP: no python3 to give the program a standard error nobody reads"

if [ $failures -gt 0 ]; then
    echo "signals: $failures failures"
    exit 1
fi
echo "signals: all checks passed"
