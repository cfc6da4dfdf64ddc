# The Windows edition, cross-built with mingw-w64 beside a Linux build and run under wine64:
# - the build gives one orvane.exe, a window program for x86-64 that needs no DLL beyond
#   Windows' own (statically linked), an NSIS installer and a portable zip holding the
#   program, README, NOTICE and the icon;
# - headless scenarios under wine give the Linux build's files byte for byte: the data
#   files of every map's four pictures, a print to a file, the text screen and the tone
#   log; a snapshot has the same pixels;
# - the installer installs silently with a Start-menu entry that starts the program with
#   --desktop and shows its icon, and an uninstaller; started as that entry starts it, the
#   program writes its files in Documents\ORVANE; the uninstaller removes what it installed;
# - under Xvfb the window shows exactly the headless snapshot's pixels (main menu, a
#   click on Start, a bifurcation run started with Enter), PrtSc saves a PNG with those pixels in the current
#   folder, and q q ends the program with exit code 0.
# Usage: bash windows.sh PATH-TO-ORVANE (a Linux build, whose fonts and icon the Windows
# build takes). Skips, saying why, without mingw-w64, makensis or a wine64 that starts.
set -u

bin=${1:?usage: windows.sh PATH-TO-ORVANE}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
build=$(dirname "$bin")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || true)
wineserver() { "$(dirname "$wine")/wineserver" "$@"; }
for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump makensis unzip; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "windows: skipped, $tool is not installed"
        exit 0
    fi
done
if [ -z "$wine" ]; then
    echo "windows: skipped, wine64 is not installed"
    exit 0
fi

# The window under Xvfb (run inside xvfb-run): the menu, PrtSc, a click, a run, q q.
window_check() {
    cd "$work/window" || return 1
    "$wine" "$exe" >"$work/window.log" 2>&1 &
    local pid=$! wid result=0 tries=0 picture
    wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^ORVANE' 2>/dev/null | head -n 1)
    if [ -z "$wid" ]; then
        echo "FAIL: no window appeared: $(tail -n 3 "$work/window.log")"
        kill -KILL "$pid" 2>/dev/null
        return 1
    fi
    # Waits (up to 20 s) until the window shows exactly the picture $1.
    shows() {
        local differing=none
        for _ in $(seq 100); do
            if timeout 5 import -window "$wid" window.png 2>/dev/null; then
                differing=$(compare -metric AE window.png "$1" null: 2>&1)
                [ "$differing" = 0 ] && return 0
            fi
            sleep 0.2
        done
        echo "  last difference: $differing pixels"
        return 1
    }
    shows ../linux-window/menu.png || { echo "FAIL: the main menu differs from the headless picture"; result=1; }
    xdotool key --window "$wid" Print 2>/dev/null
    while [ ! -s orvane-screen-001.png ] && [ $tries -lt 50 ]; do
        sleep 0.2
        tries=$((tries + 1))
    done
    picture=$(compare -metric AE orvane-screen-001.png ../linux-window/menu.png null: 2>&1)
    [ "$picture" = 0 ] || { echo "FAIL: PrtSc saved no picture of the main menu ($picture)"; result=1; }
    xdotool mousemove --window "$wid" 60 123 click 1 2>/dev/null  # Start
    shows ../linux-window/calc.png || { echo "FAIL: a click on Start does not open the calculation screen"; result=1; }
    xdotool key --delay 150 --window "$wid" Return 2>/dev/null
    shows ../linux-window/bifurcation.png || { echo "FAIL: the bifurcation run differs from the headless picture"; result=1; }
    xdotool key --delay 150 --window "$wid" q q 2>/dev/null
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 200 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: the window did not end on q q"
        kill -KILL "$pid"
        result=1
    fi
    wait "$pid"
    local code=$?
    [ $code = 0 ] || { echo "FAIL: the window ended with $code"; result=1; }
    return $result
}
if [ -n "${ORVANE_WINDOWS_WINDOW:-}" ]; then
    export WINEPREFIX=$ORVANE_WINDOWS_PREFIX WINEDEBUG=-all
    exe=$ORVANE_WINDOWS_WINDOW work=$ORVANE_WINDOWS_WORK
    window_check
    exit $?
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
work=$(mktemp -d)
# One wine prefix for every run (making one takes half a minute), kept with the build.
export WINEPREFIX=$build/windows-wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The cross-build and its packages.
windows=$build/windows
if ! { cmake -S "$source_dir" -B "$windows" -DCMAKE_BUILD_TYPE=Release -DORVANE_HOST_BUILD="$build" \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/mingw-w64-x86_64.cmake" &&
       nice -n 10 cmake --build "$windows" -j2 --target orvane &&
       (cd "$windows" && cpack -B "$windows/packages"); } >"$work/build.log" 2>&1; then
    tail -n 30 "$work/build.log"
    echo "FAIL: the Windows edition did not build"
    exit 1
fi
exe=$windows/orvane.exe
version=$("$bin" --version | sed -n 's/^orvane //p')
installer=$windows/packages/orvane-$version-windows-x64.exe
zip=$windows/packages/orvane-$version-windows-x64.zip
objdump_text=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'Magic.*20b' <<<"$objdump_text" || fail "orvane.exe is not a 64-bit program"
grep -qE 'Subsystem\s+0*2\s' <<<"$objdump_text" || fail "orvane.exe is not a window program"
dlls=$(sed -n 's/.*DLL Name: //p' <<<"$objdump_text" | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
for dll in $dlls; do
    case $dll in
    kernel32.dll | user32.dll | gdi32.dll | winmm.dll | shell32.dll | ole32.dll | msvcrt.dll | advapi32.dll) ;;
    *) fail "orvane.exe needs $dll, which Windows does not bring" ;;
    esac
done
[ -s "$installer" ] || fail "cpack made no installer $installer"
if [ -s "$zip" ]; then
    listing=$(unzip -Z1 "$zip")
    for file in orvane.exe README.md NOTICE orvane.ico; do
        grep -qE "(^|/)$file\$" <<<"$listing" || fail "the zip lacks $file"
    done
else
    fail "cpack made no zip $zip"
fi

# A wine that cannot start (no usable prefix) is a skip, said plainly.
if ! (cd "$work" && timeout 300 "$wine" "$exe" --version >"$work/version.txt" 2>"$work/wine.log"); then
    echo "windows: the build checks ran; the runs are skipped: wine64 cannot start a program here:"
    tail -n 5 "$work/wine.log"
    [ $failures = 0 ] || exit 1
    exit 0
fi
wineserver -p 120 2>/dev/null  # one server for all the runs that follow
[ "$(tr -d '\r' <"$work/version.txt")" = "orvane $version" ] || fail "orvane.exe --version says $(cat "$work/version.txt")"

# Headless scenarios: the same keys on Linux and under wine, the same files.
mkdir -p "$work/linux" "$work/windows"
headless() {  # FOLDER PROGRAM KEYS [VAR=VALUE...]
    local folder=$1 program=$2 keys=$3
    shift 3
    (cd "$folder" && rm -rf ./* && env ORVANE_VIDEO=headless ORVANE_KEYS="$keys" "$@" $program >run.out 2>run.err)
}
names=(x Logistic Cubic Tent "2x mod 1" Sin Z-th User)
for map in 1 2 3 4 5 6 7; do
    for picture in b y t f; do
        keys="sm${map}s${picture}<Enter>qq"
        headless "$work/linux" "$bin" "$keys"
        headless "$work/windows" "$wine $exe" "$keys"
        if [ ! -s "$work/linux/chaos1.dsf" ]; then
            fail "no data file on Linux for ${names[$map]} $picture"
        elif ! cmp -s "$work/linux/chaos1.dsf" "$work/windows/chaos1.dsf"; then
            fail "${names[$map]} $picture: the data file differs on Windows ($(cmp "$work/linux/chaos1.dsf" "$work/windows/chaos1.dsf" 2>&1 | head -n 1 | sed 's/.*differ: //'))"
        fi
    done
done
# A print, the text screen, the tone log and a snapshot.
keys='<Enter><Enter>p<shot:plot.png><Esc><F1><text:manual.txt><Esc>qq'
for side in linux windows; do
    program=$bin
    [ $side = windows ] && program="$wine $exe"
    headless "$work/$side" "$program" "$keys" ORVANE_PRINTER=print.pcl ORVANE_TONES=tones.txt
done
for file in print.pcl manual.txt tones.txt run.out; do
    if [ ! -s "$work/linux/$file" ] && [ $file != run.out ]; then
        fail "the Linux run wrote no $file"
    elif ! cmp -s "$work/linux/$file" "$work/windows/$file"; then
        fail "$file differs on Windows"
    fi
done
[ "$(compare -metric AE "$work/linux/plot.png" "$work/windows/plot.png" null: 2>&1)" = 0 ] ||
    fail "the snapshot's pixels differ on Windows"

# The installer, the Start-menu entry and the uninstaller.
documents=$(cd "$work" && "$wine" cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
documents=$WINEPREFIX/drive_c/users/${documents##*\\}/Documents
rm -rf "$WINEPREFIX/drive_c/ORVANE-test" "$documents/ORVANE"
if (cd "$work" && timeout 300 "$wine" "$installer" /S '/D=C:\ORVANE-test' >/dev/null 2>&1); then
    sleep 1
    target=$WINEPREFIX/drive_c/ORVANE-test
    for file in orvane.exe README.md NOTICE orvane.ico Uninstall.exe; do
        [ -f "$target/$file" ] || fail "the installer did not install $file"
    done
    shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'ORVANE.lnk' 2>/dev/null | head -n 1)
    if [ -z "$shortcut" ]; then
        fail "the installer made no Start-menu entry ORVANE.lnk"
    else
        # A shell link keeps its arguments and icon location as UTF-16 strings.
        strings -el "$shortcut" | grep -qx -- '--desktop' || fail "the Start-menu entry does not start orvane.exe --desktop"
        strings -el "$shortcut" | grep -qi 'orvane.exe' || fail "the Start-menu entry names no orvane.exe for its icon"
    fi
    (cd "$work" && ORVANE_VIDEO=headless ORVANE_KEYS='ss<Enter>jqq' "$wine" "$target/orvane.exe" --desktop >/dev/null 2>&1) ||
        fail "the installed program ended with $?"
    [ -f "$documents/ORVANE/chaos1.dsf" ] || fail "started as the Start-menu entry starts it, the program wrote no chaos1.dsf in Documents\\ORVANE"
    (cd "$work" && timeout 300 "$wine" "$target/Uninstall.exe" /S '_?=C:\ORVANE-test' >/dev/null 2>&1)
    sleep 1
    [ ! -e "$target/orvane.exe" ] || fail "the uninstaller left orvane.exe"
    [ -z "$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'ORVANE*.lnk' 2>/dev/null)" ] ||
        fail "the uninstaller left the Start-menu entry"
else
    fail "the installer failed under wine"
fi

window_tools=yes
for tool in xvfb-run xauth xdotool import compare; do
    command -v "$tool" >/dev/null 2>&1 || window_tools=no
done
if [ $window_tools = yes ]; then
    mkdir -p "$work/window" "$work/linux-window"
    (cd "$work/linux-window" &&
        ORVANE_VIDEO=headless ORVANE_KEYS='<shot:menu.png>s<shot:calc.png><Enter><shot:bifurcation.png>qq' "$bin" >/dev/null 2>&1)
    wineserver -k 2>/dev/null  # the window's wine talks to the virtual display
    ORVANE_WINDOWS_WINDOW=$exe ORVANE_WINDOWS_WORK=$work ORVANE_WINDOWS_PREFIX=$WINEPREFIX timeout 300 \
        xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$bin" || fail "the window check"
else
    echo "windows: window check skipped (xvfb-run, xauth, xdotool or ImageMagick missing)"
fi

if [ $failures -gt 0 ]; then
    echo "windows: $failures failures"
    exit 1
fi
echo "windows: all checks passed"
