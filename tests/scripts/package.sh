# The Debian package as a user gets it:
# - cpack -G DEB in the build directory makes orvane_<version>_<arch>.deb (or the
#   package named by ORVANE_DEB is checked instead);
# - its control fields: the name, the version that --version prints, this machine's
#   architecture, and dependencies on the C and C++ runtimes, SDL 2 and libpng;
# - its files, all under /usr: the binary, the desktop entry, the icon as PNG at every
#   size (each really that size) and SVG, the man page, README, NOTICE, the copyright
#   file and the changelog, the man page and changelog compressed;
# - Debian's lintian finds no error and no warning in it (skipped, saying so, without
#   lintian);
# - the desktop entry is valid and names the binary and the icon in the package;
# - unpacked, the binary runs headless, and started as the desktop entry says it writes
#   its files in ~/ORVANE;
# - under Xvfb (when installed) the window started by the desktop entry carries the
#   icon, and PrtSc saves its picture in ~/ORVANE.
# Usage: bash package.sh PATH-TO-ORVANE (in the build directory). Skips (exit 0)
# without cpack and dpkg-deb.
set -u

bin=${1:?usage: package.sh PATH-TO-ORVANE}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
build=$(dirname "$bin")

for tool in cpack dpkg-deb dpkg; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "package: skipped, $tool is not installed"
        exit 0
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The command of the desktop entry under the unpacked root $1, into the array command.
desktop_command() {
    local exec_line
    exec_line=$(sed -n 's/^Exec=//p' "$1/usr/share/applications/orvane.desktop" | head -n 1)
    read -r -a command <<<"$exec_line"
    [ "${command[0]}" = orvane ] || fail "the desktop entry starts ${command[0]}, not orvane"
    command[0]=$1/usr/bin/orvane
}

# The window of the desktop entry's command: its icon, and PrtSc into ~/ORVANE.
window_check() {
    export SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy HOME="$work/window-home"
    mkdir -p "$HOME" "$work/desktop"
    cd "$work/desktop" || return 1
    "${command[@]}" >"$work/window.log" 2>&1 &
    local pid=$! wid tries=0
    wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^ORVANE' 2>/dev/null | head -n 1)
    if [ -z "$wid" ]; then
        echo "FAIL: no window appeared: $(cat "$work/window.log")"
        kill -KILL "$pid" 2>/dev/null
        return 1
    fi
    local result=0
    # _NET_WM_ICON holds width, height, then the pixels, largest icon first.
    local icon
    icon=$(xprop -id "$wid" -notype 32c _NET_WM_ICON 2>/dev/null | head -c 200)
    case $icon in
    "_NET_WM_ICON = 64, 64, "*) ;;
    *) echo "FAIL: the window has no 64x64 icon: $icon"; result=1 ;;
    esac
    sleep 0.5
    xdotool key --window "$wid" Print
    while [ ! -s "$HOME/ORVANE/orvane-screen-001.png" ] && [ $tries -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -s "$HOME/ORVANE/orvane-screen-001.png" ] || { echo "FAIL: PrtSc saved nothing in ~/ORVANE"; result=1; }
    [ -z "$(ls -A "$work/desktop")" ] || { echo "FAIL: the window wrote in the current directory"; result=1; }
    xdotool key --delay 100 --window "$wid" q
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: the window did not end on q"
        kill -KILL "$pid"
        result=1
    fi
    wait "$pid" 2>/dev/null
    return $result
}
# Inside Xvfb: only the window check, on the package unpacked by the outer run.
if [ -n "${ORVANE_PACKAGE_WINDOW:-}" ]; then
    desktop_command "$ORVANE_PACKAGE_WINDOW"
    window_check
    exit $?
fi

if [ -n "${ORVANE_DEB:-}" ]; then
    deb=$ORVANE_DEB
else
    if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log"
        echo "FAIL: cpack made no package"
        exit 1
    fi
    debs=("$work"/out/orvane_*.deb)
    [ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made ${debs[*]}"; exit 1; }
    deb=${debs[0]}
fi

# Control fields.
version=$("$bin" --version | sed -n 's/^orvane //p')
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "orvane_${version}_${arch}.deb" ] || fail "the package is named $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = orvane ] || fail "Package is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is $(dpkg-deb -f "$deb" Version), not $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "Architecture is $(dpkg-deb -f "$deb" Architecture)"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 'libstdc\+\+6' 'libsdl2-2\.0-0' 'libpng16-16'; do
    grep -qE "(^|, )$library[a-z0-9]* " <<<"$depends" || fail "Depends does not name $library: $depends"
done

# Files.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
expected="/usr/bin/orvane /usr/share/applications/orvane.desktop /usr/share/man/man6/orvane.6.gz
          /usr/share/doc/orvane/README.md /usr/share/doc/orvane/NOTICE /usr/share/doc/orvane/copyright
          /usr/share/doc/orvane/changelog.gz
          /usr/share/icons/hicolor/scalable/apps/orvane.svg"
sizes="16 22 24 32 48 64 128 256"
for size in $sizes; do expected="$expected /usr/share/icons/hicolor/${size}x$size/apps/orvane.png"; done
for file in $expected; do
    grep -qx "$file" "$work/files" || fail "the package lacks $file"
done
grep -v '^/usr/' "$work/files" && fail "the package has files outside /usr"

root=$work/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x failed"; exit 1; }
# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8}'
}
for size in $sizes; do
    png=$root/usr/share/icons/hicolor/${size}x$size/apps/orvane.png
    [ -f "$png" ] && [ "$(png_size "$png")" = "${size}x$size" ] || fail "the ${size}x$size icon is $(png_size "$png")"
done
head -c 300 "$root/usr/share/icons/hicolor/scalable/apps/orvane.svg" | grep -q '<svg ' || fail "the SVG icon is no SVG"
if command -v groff >/dev/null 2>&1; then
    warnings=$(gzip -dc "$root/usr/share/man/man6/orvane.6.gz" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "the man page has warnings: $warnings"
fi

# The changelog names this version; the copyright file is in Debian's machine-readable form.
gzip -dc "$root/usr/share/doc/orvane/changelog.gz" | head -n 1 | grep -qx "orvane ($version) unstable; urgency=medium" ||
    fail "the changelog does not start with version $version"
head -n 1 "$root/usr/share/doc/orvane/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fail "the copyright file is not in the machine-readable format"
if command -v lintian >/dev/null 2>&1; then
    # Errors and warnings only (info and pedantic notes are Debian's suggestions).
    lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
        fail "lintian: $(grep -v 'root privileges' "$work/lintian.log")"
else
    echo "package: lintian check skipped (lintian is not installed)"
fi

# The desktop entry.
desktop=$root/usr/share/applications/orvane.desktop
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$desktop" >"$work/validate.log" 2>&1 || fail "desktop entry: $(cat "$work/validate.log")"
fi
[ "$(sed -n 's/^Icon=//p' "$desktop")" = orvane ] || fail "the desktop entry's icon is not orvane"
desktop_command "$root"

# The unpacked binary, from a terminal and as the desktop entry starts it.
mkdir -p "$work/terminal" "$work/home" "$work/desktop"
(cd "$work/terminal" && ORVANE_VIDEO=headless ORVANE_KEYS='ss<Enter>jqq' "$root/usr/bin/orvane" >/dev/null 2>&1)
code=$?
[ $code = 0 ] || fail "the unpacked binary ends with $code"
[ -f "$work/terminal/chaos1.dsf" ] || fail "the unpacked binary wrote no data file in the current directory"
(cd "$work/desktop" && HOME="$work/home" ORVANE_VIDEO=headless ORVANE_KEYS='ss<Enter>jqq' "${command[@]}" \
    >/dev/null 2>&1)
code=$?
[ $code = 0 ] || fail "the desktop entry's command ends with $code"
[ -f "$work/home/ORVANE/chaos1.dsf" ] || fail "the desktop entry's command wrote no data file in ~/ORVANE"
[ -z "$(ls -A "$work/desktop")" ] || fail "the desktop entry's command wrote in the current directory"

window_tools=yes
for tool in xvfb-run xauth xdotool xprop; do
    command -v "$tool" >/dev/null 2>&1 || window_tools=no
done
if [ $window_tools = yes ]; then
    ORVANE_PACKAGE_WINDOW=$root timeout 120 \
        xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$bin" || fail "the window check"
else
    echo "package: window check skipped (xvfb-run, xauth, xdotool or xprop missing)"
fi

if [ $failures -gt 0 ]; then
    echo "package: $failures failures"
    exit 1
fi
echo "package: all checks passed"
