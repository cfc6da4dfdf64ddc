# ./run.sh, with the package manager and the build tools replaced by stand-ins that log
# what they are asked:
# - it asks only for the packages that building and running need, none of the test
#   tools (virtual display, image tools, test libraries);
# - it builds in the source folder's build/ but starts the program in the caller's
#   directory, with the caller's arguments as they were given.
# Usage: bash run_script.sh PATH-TO-ORVANE (not used: run.sh builds its own).
set -u

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A copy of the scripts in a source folder of its own.
tree=$work/source
mkdir -p "$tree/tools" "$work/stubs" "$work/caller"
cp "$source_dir/run.sh" "$tree/"
cp "$source_dir/tools/install-packages.sh" "$tree/tools/"

# Every package is missing; apt-get logs what it is asked to install.
cat >"$work/stubs/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/stubs/apt-get" <<STUB
#!/bin/sh
[ "\$1" = install ] && echo "\$@" >>"$work/apt.log"
exit 0
STUB
cat >"$work/stubs/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
# cmake: a build writes a program that reports where it runs and with what.
cat >"$work/stubs/cmake" <<STUB
#!/bin/bash
echo "cmake \$*" >>"$work/cmake.log"
if [ "\$1" = --build ]; then
    printf '#!/bin/sh\necho "dir=\$(pwd)"\nfor a in "\$@"; do echo "arg=\$a"; done\n' >"\$2/orvane"
    chmod +x "\$2/orvane"
else
    while [ \$# -gt 0 ]; do [ "\$1" = -B ] && mkdir -p "\$2"; shift; done
fi
STUB
chmod +x "$work/stubs/"*

output=$(cd "$work/caller" && PATH="$work/stubs:$PATH" bash "$tree/run.sh" p "two words" 2>&1)
code=$?
[ $code = 0 ] || fail "run.sh ends with $code: $output"
grep -qx "dir=$work/caller" <<<"$output" || fail "the program does not run in the caller's directory: $output"
[ "$(grep '^arg=' <<<"$output")" = "$(printf 'arg=p\narg=two words')" ] || fail "the arguments changed: $output"
[ -x "$tree/build/orvane" ] || fail "the build is not in the source folder's build/: $(cat "$work/cmake.log")"
[ -z "$(ls -A "$work/caller")" ] || fail "run.sh left files in the caller's directory: $(ls -A "$work/caller")"

requested=$(cat "$work/apt.log" 2>/dev/null)
for package in cmake g++ libsdl2-dev libpng-dev console-setup-linux hershey-fonts-data; do
    grep -qw -- "$package" <<<"$requested" || fail "run.sh does not install $package: $requested"
done
for package in xvfb xdotool imagemagick libgtest-dev libbenchmark-dev sox; do
    grep -qw -- "$package" <<<"$requested" && fail "run.sh installs the test tool $package"
done

if [ $failures -gt 0 ]; then
    echo "run_script: $failures failures"
    exit 1
fi
echo "run_script: all checks passed"
