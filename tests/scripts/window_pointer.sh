# The mouse in a real SDL window under Xvfb: clicks on the main menu, on the panel and on
# the status line, and the wheel in the manual, give exactly the screens of the same
# keys headless; at twice the size the clicks land on the same commands.
# Usage: bash window_pointer.sh PATH-TO-ORVANE. Skips (exit 0) without xvfb-run and friends.
set -u

bin=${1:?usage: window_pointer.sh PATH-TO-ORVANE}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")

if [ -z "${ORVANE_POINTER_INNER:-}" ]; then
    for tool in xvfb-run xauth xdotool import compare; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "window_pointer: skipped, $tool is not installed"
            exit 0
        fi
    done
    ORVANE_POINTER_INNER=1 exec timeout 240 xvfb-run -a -s "-screen 0 1400x1000x24 -nolisten tcp" bash "$0" "$bin"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Waits (up to 20 s) until the window shows exactly the picture $2, cut from the
# window at $3 (WxH+X+Y) when given.
wait_for_picture() {
    local wid=$1 expected=$2 crop=${3:-} tries=0 differing=none
    while [ $tries -lt 100 ]; do
        if timeout 5 import -window "$wid" window.png 2>/dev/null; then
            [ -n "$crop" ] && /usr/bin/convert window.png -crop "$crop" +repage window.png
            differing=$(compare -metric AE window.png "$expected" null: 2>&1)
            [ "$differing" = 0 ] && return 0
        fi
        tries=$((tries + 1))
        sleep 0.2
    done
    echo "  last difference: $differing pixels"
    return 1
}

# Clicks (button 1, or the button given: 4 and 5 turn the wheel) at a place of the window.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
    sleep 0.3
}

mkdir headless
(cd headless && ORVANE_VIDEO=headless \
    ORVANE_KEYS='<shot:menu.png>s<shot:calc.png>t<shot:time.png><Enter><shot:run.png><F1><Down><Down><Down><shot:manual.png><Esc><Esc><shot:menu2.png>s<shot:calc2.png>' \
    "$bin" >/dev/null 2>&1)
[ -f headless/menu2.png ] || fail "headless run for the reference pictures"

"$bin" >run.log 2>&1 &
pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^ORVANE' 2>/dev/null | head -n 1)
if [ -z "$wid" ]; then
    fail "no window appeared"
    cat run.log
    kill -KILL "$pid" 2>/dev/null
    exit 1
fi
xdotool windowsize "$wid" 640 480
wait_for_picture "$wid" headless/menu.png || fail "main menu differs from the headless picture"
click "$wid" 60 123                     # Start
wait_for_picture "$wid" headless/calc.png || fail "a click on Start does not open the calculation screen"
click "$wid" 70 283                     # Time evolution
wait_for_picture "$wid" headless/time.png || fail "a click on Time evolution does not select it"
click "$wid" 400 200                    # the plot: no command
click "$wid" 170 473                    # Enter: start
wait_for_picture "$wid" headless/run.png || fail "a click on the status line's Enter does not run"
click "$wid" 560 473                    # F1: Help
click "$wid" 300 200 5                  # one notch down: three lines
wait_for_picture "$wid" headless/manual.png || fail "the wheel does not scroll the manual"
xdotool key --window "$wid" Escape Escape
wait_for_picture "$wid" headless/menu2.png || fail "the keys no longer reach the program after the mouse"

# Twice the size, centred in 1300x1000: the same commands under the doubled places.
/usr/bin/convert headless/menu2.png -sample 1280x960 menu-x2.png
/usr/bin/convert headless/calc2.png -sample 1280x960 calc-x2.png
xdotool windowmove "$wid" 0 0 windowsize "$wid" 1300 1000
wait_for_picture "$wid" menu-x2.png 1280x960+10+20 || fail "the larger window does not show the menu twice over"
click "$wid" $((10 + 2 * 60)) $((20 + 2 * 123))
wait_for_picture "$wid" calc-x2.png 1280x960+10+20 || fail "a click at twice the size misses Start"
xdotool key --window "$wid" q q
wait "$pid"
code=$?
[ $code = 0 ] || fail "quitting gave exit code $code"

[ $failures = 0 ] || exit 1
echo "window_pointer: all checks passed"
