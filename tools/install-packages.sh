#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages ORVANE needs, when any is missing. Uses sudo when
# not run as root.
#   install-packages.sh run    what building and running the program needs
#   install-packages.sh test   that, and what the tests need (virtual display, image
#                              tools, test libraries, browser, fuzzing compiler)
#   install-packages.sh web    what building the browser edition needs
set -euo pipefail
run_packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev
              console-setup-linux hershey-fonts-data)
test_packages=(libgtest-dev libbenchmark-dev python3
               xvfb xauth xdotool imagemagick sox x11-apps x11-utils evilwm  # the window test
               cups-client                                                   # printer readiness
               dpkg-dev file desktop-file-utils lintian                      # the Debian package
               clang libclang-rt-14-dev                                      # fuzzing
               emscripten chromium python3-websocket brotli                  # the browser edition
               firefox-esr webkit2gtk-driver                                 # ... in Firefox and WebKit
               g++-aarch64-linux-gnu qemu-user                               # Extended on ARM64
               libmpfr-dev                                                   # rounding reference
               g++-mingw-w64-x86-64-posix wine64 nsis unzip                  # the Windows edition
)
web_packages=(cmake g++ make zlib1g-dev libpng-dev console-setup-linux hershey-fonts-data emscripten python3
              brotli)
packages=("${run_packages[@]}")
case "${1:-test}" in
    run) ;;
    web) packages=("${web_packages[@]}") ;;
    *) packages+=("${test_packages[@]}") ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
