#!/usr/bin/env bash
# Runs one test with a fresh private home folder, so tests running in parallel never share
# standard locations (data folder, downloads, the Qt test-mode folders) nor see a real home. Its
# temporary files (TMPDIR) go into that home too, so a run ended at its limit leaves nothing in the
# system's temporary folder; the next run of the test removes them with the home.
#
# As root, where the system allows it, the run has a mount namespace and a PID namespace of its own: the
# file systems it mounts and every process it starts, the FUSE daemons that leave their parent included,
# end with it, however it ends. CTest ends a run at its limit by killing it and the processes under it;
# the namespace's first process is one of them, and the kernel then ends the rest of the namespace.
#
# A run that ended well and whose initTestCase skipped had nothing it could do here: it exits with 77,
# which CTest counts as skipped. Any failure, before or after such a skip, keeps its own exit status,
# so a failure is never shown as a skip; but the program's own 77 (QtTest exits with its number of
# failures) becomes 1, since CTest would count it as skipped.
set -eu
if [ "${1:-}" = --in-namespace ]; then
    shift
    home=$1; shift
else
    home=$1; shift
    # Never into a file system still mounted under the old home (by a run outside a namespace of its own):
    # what is there is not the run's to remove, and the run fails, naming it.
    rm -rf --one-file-system "$home" 2>/dev/null || true
    if [ -e "$home" ]; then
        echo "run-isolated.sh: $home cannot be removed; mounted under it:" \
            "$(findmnt -rn -o TARGET | grep -F -- "$home" || echo nothing)" >&2
        exit 1
    fi
    mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime" "$home/tmp"
    chmod 700 "$home/runtime"
    # As the system's temporary folder, every user may reach what a test opens to them there.
    chmod 755 "$home" "$home/tmp"
    if [ "$(id -u)" -eq 0 ] && unshare --mount --pid --fork --kill-child --mount-proc true 2>/dev/null; then
        exec unshare --mount --propagation private --pid --fork --kill-child --mount-proc \
            "$0" --in-namespace "$home" "$@"
    fi
fi
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp"
output="$home.output"
# Functions and rows (function:row) that parts of this run run instead (kpx_add_test_part), one a line in
# the file KPX_RUN_ELSEWHERE names: the program lists its own, and this run takes every other one, a
# function whole where none of its rows runs elsewhere.
if [ -s "${KPX_RUN_ELSEWHERE:-}" ]; then
    if ! listed=$("$@" -datatags); then
        echo "run-isolated.sh: the test program did not list its functions" >&2
        exit 1
    fi
    # "Class function" for a function without rows, "Class function row" for each row.
    mapfile -t rest < <(awk -v elsewhere="$KPX_RUN_ELSEWHERE" '
        BEGIN { while ((getline line < elsewhere) > 0) away[line] = 1 }
        / / {
            sub(/^[^ ]+ /, "")
            function_name = $0; row = ""
            blank = index($0, " ")
            if (blank > 0) { function_name = substr($0, 1, blank - 1); row = substr($0, blank + 1) }
            names[++count] = function_name; rows[count] = row
            if (row != "" && ((function_name ":" row) in away)) partly[function_name] = 1
        }
        END {
            for (i = 1; i <= count; ++i) {
                f = names[i]
                if (f in away || (rows[i] != "" && ((f ":" rows[i]) in away))) continue
                if (f in partly) print f ":" rows[i]
                else if (!(f in taken)) { taken[f] = 1; print f }
            }
        }' <<<"$listed")
    if [ "${#rest[@]}" -eq 0 ]; then
        echo "run-isolated.sh: every function of the program runs in a part of its own: nothing is left" \
            "to this run" >&2
        exit 1
    fi
    set -- "$@" "${rest[@]}"
fi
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
