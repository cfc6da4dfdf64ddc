# The program with the software Extended (orvane_soft, built beside orvane on x86)
# against the x87 one: the data files of every map's four pictures at the start-up
# settings, and of a few runs at other parameters, must be byte-identical for every map:
# the arithmetic rounds alike, and sin, cos, exp and ln are correctly rounded in both.
# A differing file is reported with its count of differing lines.
# orvane_soft64, built with a long double as narrow as a double (-mlong-double-64, as on
# compilers whose long double is not the x87's), must write exactly orvane_soft's files
# for every map (its constants come from their text, never through its long double), and
# call no long double function of the C library.
# Usage: bash soft_extended_maps.sh PATH-TO-ORVANE
set -u
bin=${1:?usage: soft_extended_maps.sh PATH-TO-ORVANE}
soft=$(dirname "$bin")/orvane_soft
if [ ! -x "$soft" ]; then
    echo "soft_extended_maps: skipped, no orvane_soft beside $bin (not an x86 build)"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/x87" "$work/soft" "$work/soft64"
soft64=$(dirname "$bin")/orvane_soft64
[ -x "$soft64" ] || { echo "soft_extended_maps: no orvane_soft64 beside $bin; its checks are skipped"; soft64=""; }

# One run: map digit, picture key, extra keys typed before Enter.
run() {
    local program=$1 folder=$2 keys=$3
    (cd "$folder" && rm -f ./*.dsf && ORVANE_VIDEO=headless ORVANE_KEYS="$keys" "$program" >/dev/null 2>run.err) ||
        echo "$(basename "$program") ended with code $? on $keys: $(cat "$folder/run.err")"
}

status=0
report=""
if [ -n "$soft64" ] && command -v nm >/dev/null 2>&1; then
    calls=$(nm -u "$soft64" | awk '{print $2}' | sed 's/@.*//' |
            grep -xE '(sin|cos|tan|exp|exp2|log|log2|log10|pow|sqrt|fabs|floor|ceil|trunc|round|fmod|ldexp|frexp|modf|atan|atan2)l|strtold|__.*l_finite' || true)
    if [ -n "$calls" ]; then
        echo "FAIL: orvane_soft64 calls long double functions: $calls"
        status=1
    fi
fi
# The maps as the program's chooser lists them (names[N] is map N's).
names=(x)
while IFS=$'\t' read -r number name; do names[number]=$name; done \
    < <(python3 "$(dirname "$0")/../../tools/map_names.py" "$bin")
if [ "${#names[@]}" -lt 2 ]; then
    echo "FAIL: no map list from $bin"
    exit 1
fi
cases=()
for ((map = 1; map < ${#names[@]}; map++)); do
    for picture in b y t f; do cases+=("$map $picture -"); done
done
# Other parameters: chaotic and edge values typed on the calculation screen.
cases+=("1 t a3.99<Enter>x0.1234567<Enter>" "2 t a2.95<Enter>x0.3<Enter>" "3 t a0.9999<Enter>x0.2<Enter>"
        "4 t a0.9<Enter>x0.123<Enter>" "5 t a0.95<Enter>x0.3<Enter>" "6 t a1.8<Enter>r1.5<Enter>x0.4<Enter>"
        "7 t a0.3<Enter>x0.7<Enter>" "5 f a0.99<Enter>x0.21<Enter>" "6 f a1.2<Enter>r2.5<Enter>x0.4<Enter>")
# Long time evolutions (final time 30000) of chaotic orbits.
long="dcf30000<Enter>m"
cases+=("1 t ${long}a3.9999<Enter>x0.1<Enter>" "2 t ${long}a2.99<Enter>x0.2<Enter>" "3 t ${long}a0.99<Enter>x0.1<Enter>"
        "4 t ${long}a0.99<Enter>x0.1<Enter>" "5 t ${long}a0.95<Enter>x0.3<Enter>" "6 t ${long}a1.3<Enter>r1.7<Enter>x0.4<Enter>"
        "6 t ${long}a1.5<Enter>r0.5<Enter>x0.4<Enter>" "7 t ${long}a0.25<Enter>x0.7<Enter>")
files=0
for c in "${cases[@]}"; do
    read -r map picture extra <<<"$c"
    [ "$extra" = "-" ] && extra=""
    keys="sm${map}s${picture}${extra}<Enter>qq"
    run "$bin" "$work/x87" "$keys"
    run "$soft" "$work/soft" "$keys"
    a="$work/x87/chaos1.dsf" b="$work/soft/chaos1.dsf"
    if [ -n "$soft64" ]; then
        run "$soft64" "$work/soft64" "$keys"
        if ! cmp -s "$b" "$work/soft64/chaos1.dsf"; then
            echo "FAIL: with a 64-bit long double, map $map picture $picture ($keys) writes another file"
            status=1
        fi
    fi
    if [ ! -s "$a" ]; then
        echo "FAIL: no data file from map $map picture $picture ($keys)"
        status=1
        continue
    fi
    files=$((files + 1))
    if cmp -s "$a" "$b"; then
        line="${names[$map]} $picture${extra:+ ($extra)}: identical ($(wc -l <"$a") lines)"
    else
        # Lines that differ at the same line number (a file cut short counts its missing lines).
        differing=$(awk 'NR == FNR { line[FNR] = $0; count = FNR; next }
                         { if (!(FNR in line) || line[FNR] != $0) d++; seen = FNR }
                         END { if (count > seen) d += count - seen; print d + 0 }' "$a" "$b")
        line="${names[$map]} $picture${extra:+ ($extra)}: DIFFERENT, $differing of $(wc -l <"$a") lines"
        echo "FAIL: $line"
        status=1
    fi
    report+="$line"$'\n'
done
printf '%s' "$report"
echo "soft_extended_maps: $files data files compared"
exit $status
