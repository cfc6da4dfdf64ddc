#!/usr/bin/env bash
# Runs the libFuzzer targets of a build configured with -DORVANE_FUZZ=ON.
#
#   fuzz/run.sh BUILD            replays every corpus, then fuzzes each target briefly
#                                (about 90 seconds in all); any crash, hang, leak,
#                                sanitizer report or broken invariant fails
#   fuzz/run.sh BUILD TARGET SECONDS
#                                fuzzes one target (program, number or keyscript) for
#                                longer; new inputs gather in BUILD/fuzz-corpus/TARGET,
#                                findings in BUILD/fuzz-findings
#
# A finding is a file of bytes: replay it with BUILD/orvane_fuzz_TARGET FILE, then add
# it to fuzz/corpus/TARGET once the fault is mended.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
# Inputs that take longer than this are hangs; memory beyond the limit is a fault.
common=(-timeout=60 -rss_limit_mb=2560 -print_final_stats=1)

# Runs a target with its output in a log; shows the essentials (all of it on failure,
# without the program's own notes about spent key scripts).
run() {  # log target arguments...
    local log=$1 target=$2
    shift 2
    if "$build/orvane_fuzz_$target" "${common[@]}" "$@" >"$log" 2>&1; then
        grep -E "^(#[0-9]+[[:space:]]+INITED|stat::number_of_executed_units|stat::average_exec_per_sec|Done)" "$log" || true
    else
        sed '/^orvane: the key script is spent/d; /^orvane: bad key script/d' "$log" | tail -60 >&2
        echo "orvane_fuzz_$target failed (log: $log)" >&2
        return 1
    fi
}

if [ $# -ge 3 ]; then
    mkdir -p "$build/fuzz-corpus/$2" "$build/fuzz-findings"
    run "$build/fuzz-$2.log" "$2" -max_total_time="$3" -artifact_prefix="$build/fuzz-findings/" \
        "$build/fuzz-corpus/$2" "$here/corpus/$2"
    exit
fi

mkdir -p "$build/fuzz-logs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in program number keyscript; do
    echo "== replaying fuzz/corpus/$target"
    run "$build/fuzz-logs/replay-$target.log" "$target" -runs=0 -artifact_prefix="$scratch/" "$here/corpus/$target"
done
for plan in program:60 number:15 keyscript:15; do
    target=${plan%%:*}
    echo "== fuzzing $target for ${plan##*:} s"
    mkdir -p "$scratch/$target"
    run "$build/fuzz-logs/fuzz-$target.log" "$target" -max_total_time="${plan##*:}" -artifact_prefix="$scratch/" \
        "$scratch/$target" "$here/corpus/$target"
done
