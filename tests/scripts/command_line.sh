# The command line of the binary:
# - --help prints the usage, naming every ORVANE_* setting the program reads (found in
#   the sources) and every exit code, and --version the version that the farewell box
#   shows; both end with 0 without opening a window, whatever else is on the line;
# - the man page names every setting too;
# - only a first argument of exactly p means Portuguese, also after --desktop;
# - --desktop (the desktop entry's start) writes data files and the manual export in
#   ~/ORVANE, creating it on first start; without it they land in the current
#   directory; a ~/ORVANE that cannot be used leaves them there, named in one line;
# - a headless run, --help and a start without a display load no window, display or
#   sound library; a window wanted where the SDL 2 library cannot be loaded ends with
#   one line that says so and exit code 1.
# Usage: bash command_line.sh PATH-TO-ORVANE
set -u

bin=${1:?usage: command_line.sh PATH-TO-ORVANE}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A headless run in folder $1 with HOME=$2, keys $3, then the program's arguments;
# leaves the last text screen in $work/screen.txt and stderr in $work/errors.txt.
run_headless() {
    local folder=$1 home=$2 keys=$3
    shift 3
    (cd "$folder" && env -u ORVANE_KEYS_FILE HOME="$home" ORVANE_VIDEO=headless ORVANE_KEYS="$keys" \
        ORVANE_TEXT_AT_EXIT="$work/screen.txt" "$bin" "$@" >/dev/null 2>"$work/errors.txt")
}

# --help and --version.
settings=$(grep -rhoE '"ORVANE_[A-Z_]+"' "$source_dir/src" | tr -d '"' | sort -u)
[ -n "$settings" ] || fail "no ORVANE_* setting found in the sources"
for arguments in "--help" "p --help" "--desktop --help"; do
    # shellcheck disable=SC2086
    usage=$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin" $arguments 2>&1)
    code=$?
    [ $code = 0 ] || fail "orvane $arguments ends with $code"
    case $usage in Usage:*) ;; *) fail "orvane $arguments prints no usage: $usage" ;; esac
done
usage=$("$bin" --help)
for name in $settings; do
    grep -q "$name" <<<"$usage" || fail "--help does not name $name"
    grep -qF "$name" "$source_dir/data/orvane.6" || fail "the man page does not name $name"
done
for code in 0 1 2 3 4 5 101 160 64 66 129 130 131 143; do
    grep -qE "(^|[ ,])$code([ ,;]|$)" <<<"$usage" || fail "--help does not name exit code $code"
done
for option in --desktop --help --version; do
    grep -q -- "$option" <<<"$usage" || fail "--help does not name $option"
    grep -qF -e "$option" -e "${option//-/\\-}" "$source_dir/data/orvane.6" || fail "the man page does not name $option"
done
version=$(env -u DISPLAY "$bin" --version)
code=$?
[ $code = 0 ] || fail "--version ends with $code"
run_headless . "$work" q
if [[ $version =~ ^orvane\ ([0-9.]+)$ ]]; then
    grep -q "Orvane V${BASH_REMATCH[1]} " screen.txt || fail "--version says $version, the farewell box does not"
else
    fail "--version prints \"$version\""
fi

# The language: only a first argument p, options aside.
check_language() {
    local expected=$1 keys=$2
    shift 2
    run_headless . "$work" "$keys" "$@"
    grep -q "$expected" screen.txt || fail "orvane $* does not end with \"$expected\""
}
check_language "Thanks for using Orvane!" q
check_language "Thanks for using Orvane!" q -h
check_language "Thanks for using Orvane!" q -p
check_language "Thanks for using Orvane!" q --HELP
check_language "Thanks for using Orvane!" q x p
check_language "Obrigado por usar Orvane!" v p
check_language "Obrigado por usar Orvane!" v --desktop p
check_language "Obrigado por usar Orvane!" v p --desktop
rm -rf ORVANE

# Where files land: a run with Save on (a data file) and the manual's export.
keys='ss<Enter>j<F1>f<Esc>qq'
mkdir -p here home
run_headless here home "$keys"
[ -f here/chaos1.dsf ] && [ -f here/orvane.doc ] || fail "from a terminal the files are not in the current directory"
[ -e home/ORVANE ] && fail "from a terminal ~/ORVANE was created"

mkdir -p desk/cwd desk/home
run_headless desk/cwd "$work/desk/home" "$keys" --desktop
code=$?
[ $code = 0 ] || fail "a --desktop run ends with $code: $(cat errors.txt)"
[ -f desk/home/ORVANE/chaos1.dsf ] || fail "--desktop wrote no data file in ~/ORVANE"
[ -f desk/home/ORVANE/orvane.doc ] || fail "--desktop wrote no manual export in ~/ORVANE"
[ -z "$(ls -A desk/cwd)" ] || fail "--desktop wrote in the current directory: $(ls -A desk/cwd)"
# The second start uses the folder that is there: the next data file is number 2.
run_headless desk/cwd "$work/desk/home" 'ss<Enter>jqq' --desktop
[ -f desk/home/ORVANE/chaos2.dsf ] || fail "a second --desktop run did not add chaos2.dsf to ~/ORVANE"

mkdir -p blocked/cwd blocked/home
touch blocked/home/ORVANE
run_headless blocked/cwd "$work/blocked/home" 'ss<Enter>jqq' --desktop
code=$?
[ $code = 0 ] || fail "with ~/ORVANE a file, --desktop ends with $code"
[ -f blocked/cwd/chaos1.dsf ] || fail "with ~/ORVANE a file, the data file is not in the current directory"
[ "$(wc -l <errors.txt)" = 1 ] && grep -q "blocked/home/ORVANE" errors.txt ||
    fail "with ~/ORVANE a file, no one line names it: $(cat errors.txt)"

# The shared libraries a run loads, one name a line (the dynamic loader's own report).
loaded_libraries() {
    LD_DEBUG=files "$@" 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\) .*/\1/p' | sort -u
}
window_libraries='SDL|X11|xcb|wayland|asound|pulse|jack|dbus|GL'
while IFS='|' read -r what command; do
    # shellcheck disable=SC2086
    libraries=$(loaded_libraries env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $command)
    grep -q '^libc\.so' <<<"$libraries" || fail "$what: the loader reported no libraries: $libraries"
    window=$(grep -E "$window_libraries" <<<"$libraries")
    [ -z "$window" ] || fail "$what loads $(tr '\n' ' ' <<<"$window")"
done <<EOF
a headless run|ORVANE_VIDEO=headless ORVANE_KEYS=q $bin
--help|$bin --help
a start without a display|$bin
EOF

mkdir "$work/not-sdl"
libz=$(ldd "$bin" | awk '$1 == "libz.so.1" { print $3; exit }')
if [ -n "$libz" ]; then
    ln -s "$libz" "$work/not-sdl/libSDL2-2.0.so.0"
    message=$(env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:99 LD_LIBRARY_PATH="$work/not-sdl" "$bin" 2>&1)
    code=$?
    [ $code = 1 ] || fail "without a usable SDL 2 library the exit code is $code, not 1"
    [ "$(printf '%s\n' "$message" | wc -l)" = 1 ] || fail "without a usable SDL 2 library: $message"
    case $message in
    *"SDL 2 library cannot be loaded"*SDL_Init*ORVANE_VIDEO=headless*) ;;
    *) fail "without a usable SDL 2 library the message does not say so: $message" ;;
    esac
else
    fail "the program loads no libz.so.1 to stand in for SDL 2"
fi

if [ $failures -gt 0 ]; then
    echo "command_line: $failures failures"
    exit 1
fi
echo "command_line: all checks passed"
