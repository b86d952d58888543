#!/usr/bin/env bash
# Runs one test with a fresh private home folder, so tests running in parallel never share
# standard locations (data folder, downloads, the Qt test-mode folders) nor see a real home.
#
# A run that ended well and whose initTestCase skipped had nothing it could do here: it exits with 77,
# which CTest counts as skipped. Any failure, before or after such a skip, keeps its own exit status,
# so a failure is never shown as a skip; but the program's own 77 (QtTest exits with its number of
# failures) becomes 1, since CTest would count it as skipped.
set -eu
home=$1; shift
rm -rf "$home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime"
output="$home.output"
set +e
"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -eq 77 ]; then
    echo "run-isolated.sh: the test program exited with 77, as QtTest does after 77 failures;" \
        "CTest would count that as skipped, so the run exits with 1: failed" >&2
    status=1
elif [ "$status" -eq 0 ] &&
    grep -Eq '^SKIP   : [A-Za-z0-9_]+::initTestCase\(\)' "$output" &&
    ! grep -Eq '^(FAIL!  |XPASS  |QFATAL )' "$output"; then
    status=77
fi
rm -f "$output"
exit "$status"
