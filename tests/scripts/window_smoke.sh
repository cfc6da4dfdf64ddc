# The program in a real SDL window under Xvfb, typed into with xdotool:
# - the main menu, a bifurcation run, the map chooser and a manual page look exactly
#   like the headless snapshots of the same keys (letters, Enter, Esc, F1 and PgDn
#   reach the program);
# - a window made larger shows the screen scaled by a whole factor, centred;
# - the run's closing beep plays as a 1000 Hz square wave (SDL's disk audio driver);
# - PrtSc saves the screen under the next free name and overwrites nothing, and the
#   title names the file for a while (or says that the screen was not saved);
# - while Caps Lock is on the title says that commands act in lower case only;
# - q ends the program with exit code 0; closing the window does too, at once, also in
#   the middle of a run that writes a data file, which is left with whole lines;
# - SIGHUP and SIGTERM during a step-by-step run end it with 128 + the signal, one line
#   on standard error and every computed line in the data file;
# - without a display one line says how to run instead, and the exit code is 1;
# - with no usable audio driver the program still runs, and without a sound device the
#   terminal gets one line of the program's own, none of the sound libraries';
# - a data file that cannot be created shows the error report on the text screen, as the
#   headless run does, and the window stays until a key or its close; the exit code is
#   the error's number and standard error keeps the report's line;
# - under a small window manager (evilwm) Alt+Enter fills the screen with the picture
#   scaled by a whole factor, and brings the window back.
# Usage: bash window_smoke.sh PATH-TO-ORVANE. Skips (exit 0) without xvfb-run and friends.
set -u

bin=${1:?usage: window_smoke.sh PATH-TO-ORVANE}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")

if [ -z "${ORVANE_SMOKE_INNER:-}" ]; then
    for tool in xvfb-run xauth xdotool xprop import compare convert identify sox python3 evilwm; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "window_smoke: skipped, $tool is not installed"
            exit 0
        fi
    done
    ORVANE_SMOKE_INNER=1 exec timeout 300 xvfb-run -a -s "-screen 0 1400x1000x24 -nolisten tcp" bash "$0" "$bin"
fi

# ImageMagick's own convert (another program of that name may come first in PATH).
convert() {
    if [ -x /usr/bin/convert ]; then /usr/bin/convert "$@"; else command convert "$@"; fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export SDL_RENDER_DRIVER=software
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Sends WM_DELETE_WINDOW, as a window manager's close button does.
close_window() {
    python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
event = XEvent()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1], 0)
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x.XCloseDisplay(display)  # flushes
EOF
}

find_window() {
    timeout 15 xdotool search --sync --onlyvisible --name '^ORVANE' 2>/dev/null | head -n 1
}

# Waits (up to 20 s) until the window shows exactly the picture in $2.
wait_for_picture() {
    local wid=$1 expected=$2 tries=0 differing
    while [ $tries -lt 100 ]; do
        if timeout 5 import -window "$wid" window.png 2>/dev/null; then
            differing=$(compare -metric AE window.png "$expected" null: 2>&1)
            [ "$differing" = 0 ] && return 0
        fi
        tries=$((tries + 1))
        sleep 0.2
    done
    echo "  last difference: $differing pixels"
    return 1
}

# Waits (up to 10 s) until the window's title matches the shell pattern $2.
wait_for_title() {
    local tries=0
    while [ $tries -lt 100 ]; do
        # shellcheck disable=SC2254
        case "$(xdotool getwindowname "$1" 2>/dev/null)" in $2) return 0 ;; esac
        tries=$((tries + 1))
        sleep 0.1
    done
    echo "  title: $(xdotool getwindowname "$1" 2>/dev/null)"
    return 1
}

# Waits (up to 20 s) for a process to end; its exit code, or 124 when it did not end.
wait_for_exit() {
    local pid=$1 tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 200 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        return 124
    fi
    wait "$pid"
}

# The same screens headless.
mkdir headless
(cd headless && ORVANE_VIDEO=headless ORVANE_KEYS='<shot:menu.png>s<Enter><shot:bifurcation.png>m<shot:chooser.png><Esc><F1><PgDn><shot:manual.png><Esc>qq' "$bin" >/dev/null 2>&1) ||
    fail "headless run for the reference pictures"

# Run 1: keys, pictures, beep, PrtSc, quitting with q.
printf 'keep' >orvane-screen-001.png
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" "$bin" >run1.log 2>&1 &
pid=$!
wid=$(find_window)
if [ -z "$wid" ]; then
    fail "no window appeared"
    cat run1.log
    kill -KILL "$pid" 2>/dev/null
    exit 1
fi
wait_for_picture "$wid" headless/menu.png || fail "main menu differs from the headless picture"
xdotool key --window "$wid" Print
sleep 0.5
[ "$(cat orvane-screen-001.png)" = keep ] || fail "PrtSc overwrote orvane-screen-001.png"
wait_for_title "$wid" 'ORVANE - screen saved as orvane-screen-002.png' || fail "the title does not name the saved screen"
wait_for_title "$wid" ORVANE || fail "the title keeps naming the saved screen"
xdotool key --window "$wid" Caps_Lock
wait_for_title "$wid" 'ORVANE - Caps Lock is on*lower case*' || fail "the title does not say that Caps Lock is on"
xdotool key --window "$wid" Caps_Lock
wait_for_title "$wid" ORVANE || fail "the title still speaks of Caps Lock after it was switched off"
if [ -f orvane-screen-002.png ]; then
    [ "$(compare -metric AE orvane-screen-002.png headless/menu.png null: 2>&1)" = 0 ] ||
        fail "PrtSc picture differs from the main menu"
else
    fail "PrtSc wrote no orvane-screen-002.png"
fi
# 1300x1000 holds the screen twice over, with borders of 10 and 20 pixels.
convert headless/menu.png -sample 1280x960 menu-x2.png
xdotool windowmove "$wid" 0 0 windowsize "$wid" 1300 1000
scaled=no
for _ in $(seq 50); do
    if timeout 5 import -window "$wid" window.png 2>/dev/null &&
        [ "$(identify -format %wx%h window.png)" = 1300x1000 ] &&
        convert window.png -crop 1280x960+10+20 +repage inner.png &&
        [ "$(compare -metric AE inner.png menu-x2.png null: 2>&1)" = 0 ] &&
        [ "$(convert window.png -crop 10x1000+0+0 -format '%[fx:maxima]' info:)" = 0 ]; then
        scaled=yes
        break
    fi
    sleep 0.2
done
[ $scaled = yes ] || fail "the larger window does not show the screen twice over, centred"
xdotool windowsize "$wid" 640 480
wait_for_picture "$wid" headless/menu.png || fail "main menu differs after going back to 640x480"
xdotool key --delay 100 --window "$wid" s Return
wait_for_picture "$wid" headless/bifurcation.png || fail "bifurcation run differs from the headless picture"
xdotool key --delay 100 --window "$wid" m
wait_for_picture "$wid" headless/chooser.png || fail "map chooser differs from the headless picture"
xdotool key --delay 100 --window "$wid" Escape F1 Next
wait_for_picture "$wid" headless/manual.png || fail "manual page differs from the headless picture"
xdotool key --delay 100 --window "$wid" Escape q q
wait_for_exit "$pid"
code=$?
[ $code = 0 ] || fail "quitting with q gave exit code $code"
if [ -s audio.raw ]; then
    raw="-t raw -r 44100 -e signed -b 16 -c 1"
    # shellcheck disable=SC2086
    sox $raw audio.raw tone.wav silence 1 1 1% reverse silence 1 1 1% reverse
    peak=$(sox tone.wav -n stat -freq 2>&1 | awk 'NF==2&&$1+0>0&&$2==$2+0{if($2>m){m=$2;f=$1}}END{print int(f)}')
    length=$(soxi -D tone.wav 2>/dev/null)
    if [ "${peak:-0}" -lt 990 ] || [ "${peak:-0}" -gt 1010 ]; then
        fail "beep peaks at ${peak:-nothing} Hz, not 1000 Hz"
    fi
    awk -v s="${length:-0}" 'BEGIN{exit !(s >= 0.08 && s <= 0.2)}' || fail "beep lasts ${length:-0} s, not about 0.1 s"
else
    fail "no audio was written by SDL's disk driver"
fi

# Run 2: closing the window in the middle of a run that saves its numbers.
mkdir close && cd close || exit 1
SDL_AUDIODRIVER=nonexistent "$bin" >run2.log 2>&1 &
pid=$!
wid=$(find_window)
if [ -n "$wid" ]; then
    xdotool key --delay 100 --window "$wid" s s Return
    sleep 0.3
    close_window "$wid"
    wait_for_exit "$pid"
    code=$?
    [ $code = 0 ] || fail "closing the window gave exit code $code"
    data=$(ls ./*.dsf 2>/dev/null | head -n 1)
    if [ -z "$data" ]; then
        fail "the run wrote no data file"
    elif [ "$(tail -c 2 "$data" | od -An -c | tr -d ' ')" != '\r\n' ]; then
        fail "the data file does not end with a whole line"
    fi
else
    fail "no window appeared without audio"
    cat run2.log
    kill -KILL "$pid" 2>/dev/null
fi
cd .. || exit 1

# Runs 2b: SIGHUP (the terminal closed) and SIGTERM in the middle of a step-by-step
# time evolution that saves its numbers: every line computed is in the file, which
# equals the headless file of the same keys, and the exit code is 128 + the signal.
steps='stse<Enter>          '
mkdir signal-reference && (cd signal-reference && ORVANE_VIDEO=headless ORVANE_KEYS="$steps<shot:steps.png>" "$bin" >/dev/null 2>&1)
for signal in HUP TERM; do
    mkdir "signal-$signal" && cd "signal-$signal" || exit 1
    SDL_AUDIODRIVER=dummy "$bin" >run.log 2>&1 &
    pid=$!
    wid=$(find_window)
    if [ -n "$wid" ]; then
        xdotool key --delay 50 --window "$wid" s t s e Return space space space space space space space space space space
        wait_for_picture "$wid" ../signal-reference/steps.png || fail "SIG$signal: the ten steps are not on the screen"
        kill -s "$signal" "$pid"
        wait_for_exit "$pid"
        code=$?
        expected=$((128 + $(kill -l "$signal")))
        [ $code = "$expected" ] || fail "SIG$signal in the window gave exit code $code, not $expected"
        grep -q "^orvane: ended by SIG$signal (exit code $expected)\$" run.log || fail "SIG$signal: no line on standard error: $(cat run.log)"
        cmp -s chaos1.dsf ../signal-reference/chaos1.dsf || fail "SIG$signal: the data file is not every line computed"
    else
        fail "no window appeared for the SIG$signal run"
        kill -KILL "$pid" 2>/dev/null
    fi
    cd .. || exit 1
done

# Run 3: no display at all.
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin" 2>&1)
code=$?
[ $code = 1 ] || fail "without a display the exit code is $code, not 1"
[ "$(printf '%s\n' "$message" | wc -l)" = 1 ] || fail "without a display the message is not one line: $message"
case $message in
*"ssh -X"*ORVANE_VIDEO=headless*) ;;
*) fail "without a display the message does not say how to run: $message" ;;
esac

# Runs 4 and 5: a data file that cannot be created, since the folder the program was
# started in is removed under it; the run is ended by a key, then by closing the window.
# The sound device named does not exist: the sound libraries complain, to no one.
mkdir "$work/headless-gone" && cd "$work/headless-gone" && rmdir "$work/headless-gone" || exit 1
ORVANE_VIDEO=headless ORVANE_KEYS='ss<Enter>' ORVANE_SHOT_AT_EXIT="$work/headless/report.png" "$bin" >/dev/null 2>&1
code=$?
[ $code = 2 ] || fail "headless, a data file in a removed folder gave exit code $code, not 2"
cd "$work" || exit 1
for ending in key close; do
    mkdir "$work/gone" && cd "$work/gone" || exit 1
    SDL_AUDIODRIVER=alsa AUDIODEV=orvane-no-such-device "$bin" >"$work/report-$ending.log" 2>&1 &
    pid=$!
    cd "$work" && rmdir "$work/gone"
    wid=$(find_window)
    if [ -z "$wid" ]; then
        fail "no window appeared for the error report ($ending)"
        kill -KILL "$pid" 2>/dev/null
        continue
    fi
    wait_for_picture "$wid" headless/menu.png || fail "main menu differs ($ending)"
    if [ $ending = key ]; then
        xdotool key --window "$wid" Print
        wait_for_title "$wid" 'ORVANE - screen not saved*' || fail "the title does not say that PrtSc failed"
    fi
    xdotool key --delay 100 --window "$wid" s s Return
    wait_for_picture "$wid" headless/report.png || fail "the error report differs from the headless one ($ending)"
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the window did not stay with the error report ($ending)"
    if [ $ending = key ]; then xdotool key --window "$wid" x; else close_window "$wid"; fi
    wait_for_exit "$pid"
    code=$?
    [ $code = 2 ] || fail "the error report ended by $ending with exit code $code, not 2"
    log="$work/report-$ending.log"
    grep -qx 'Runtime error 2: File not found (creating chaos1.dsf: No such file or directory)' "$log" ||
        fail "standard error lacks the report ($ending): $(cat "$log")"
    [ "$(grep -c 'running silent' "$log")" = 1 ] || fail "not one line says the program runs silent ($ending)"
    noise=$(grep -v -e '^orvane: ' -e '^Runtime error ' "$log")
    [ -z "$noise" ] || fail "lines on the terminal that are not the program's ($ending): $noise"
done

# Run 6: Alt+Enter under a window manager: full screen with the picture twice over,
# centred on black, and back to the window.
# Xvfb has only the core font "fixed"; evilwm's own default font would stop it.
evilwm -fn fixed >/dev/null 2>&1 &
wm=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
"$bin" >run6.log 2>&1 &
pid=$!
wid=$(find_window)
if [ -n "$wid" ]; then
    wait_for_picture "$wid" headless/menu.png || fail "main menu differs under the window manager"
    # A window manager that has only just started may not take the request yet: ask
    # again for a few seconds before calling it a failure.
    activated=no
    for _ in $(seq 15); do
        if xdotool windowactivate --sync "$wid" 2>/dev/null; then
            activated=yes
            break
        fi
        sleep 0.3
    done
    [ $activated = yes ] || fail "the window manager cannot activate the window"
    xdotool key alt+Return
    full=no
    for _ in $(seq 50); do
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        if [ "${WIDTH}x${HEIGHT}" = 1400x1000 ] && timeout 5 import -window root root.png 2>/dev/null &&
            convert root.png -crop 1280x960+60+20 +repage inner.png &&
            [ "$(compare -metric AE inner.png menu-x2.png null: 2>&1)" = 0 ] &&
            [ "$(convert root.png -crop 60x1000+0+0 -format '%[fx:maxima]' info:)" = 0 ]; then
            full=yes
            break
        fi
        sleep 0.2
    done
    [ $full = yes ] || fail "Alt+Enter does not fill the screen with the picture twice over (${WIDTH}x${HEIGHT})"
    xdotool key alt+Return
    back=no
    for _ in $(seq 50); do
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        [ "${WIDTH}x${HEIGHT}" = 640x480 ] && back=yes && break
        sleep 0.2
    done
    [ $back = yes ] || fail "the second Alt+Enter does not bring the 640x480 window back (${WIDTH}x${HEIGHT})"
    wait_for_picture "$wid" headless/menu.png || fail "main menu differs after full screen"
    xdotool key q
    wait_for_exit "$pid"
    code=$?
    [ $code = 0 ] || fail "quitting after full screen gave exit code $code"
else
    fail "no window appeared under the window manager"
    cat run6.log
    kill -KILL "$pid" 2>/dev/null
fi
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null

if [ $failures -gt 0 ]; then
    echo "window_smoke: $failures failures"
    exit 1
fi
echo "window_smoke: all checks passed"
