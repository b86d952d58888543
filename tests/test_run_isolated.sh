#!/usr/bin/env bash
# How tests/run-isolated.sh reports a run to CTest: 77 (skipped) only for a run that ended well after its
# initTestCase skipped; a failure beside such a skip, after it or a crash keeps its own status, and the
# program's own 77 is a failure. A run that CTest ends at its limit leaves no mount, no process and no
# temporary file outside its home, and the next run does not remove what is mounted under the old home.
# Then, in the build folder given, that CTest takes every run through it as skipped by that status alone.
# usage: test_run_isolated.sh <build folder> <python>
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$1 python=$2
# A folder of its own in the build folder, made anew: nothing of it stays in the system's temporary
# folder when it is ended at its limit.
work=$build/testhome/test_run_isolated
rm -rf --one-file-system "$work"
mkdir -p "$work"
trap 'rm -rf --one-file-system "$work"' EXIT
failed=0
# The run's own arguments, before the functions it runs.
run_args=()
# expect <status> <name> <program's body> [<text its output must hold>]
expect() {
    local want=$1 name=$2 body=$3 says=${4:-}
    printf '#!/usr/bin/env bash\n%s\n' "$body" > "$work/program"
    chmod +x "$work/program"
    "$here/run-isolated.sh" "$work/home" "$work/program" "${run_args[@]}" > "$work/output" 2>&1
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL: $name: exit status $got, expected $want"
        failed=1
    elif [ -n "$says" ] && ! grep -qF -- "$says" "$work/output"; then
        echo "FAIL: $name: no line saying \"$says\""
        failed=1
    else
        echo "PASS: $name"
    fi
}
skip='echo "SKIP   : X::initTestCase() no /dev/fuse"'
expect 77 "skipped in initTestCase, then ended well" "$skip; exit 0"
expect 1 "skipped in initTestCase, failed in cleanupTestCase" "$skip; echo 'FAIL!  : X::cleanupTestCase() left'; exit 1"
expect 1 "a skip line printed, then a failure" "echo 'PASS   : X::initTestCase()'; $skip; exit 1"
expect 139 "skipped in initTestCase, then crashed" "$skip; kill -SEGV \$\$"
expect 0 "passed" "echo 'PASS   : X::initTestCase()'; exit 0"
expect 0 "a function skipped, not initTestCase" "echo 'SKIP   : X::one() not here'; exit 0"
# QtTest exits with its number of failures.
expect 1 "77 rows failed" "for i in \$(seq 77); do echo \"FAIL!  : X::one(row \$i) wrong\"; done; exit 77" \
    "exited with 77"
expect 0 "its temporary files in its home" '[ "$TMPDIR" = "$HOME/tmp" ] && [ -d "$TMPDIR" ]'

# A run whose parts run some of its functions and rows: it runs every other one, a function whole where
# none of its rows runs elsewhere, after its own arguments.
listing='if [ "${!#}" = -datatags ]; then
    printf "%s\n" "X one" "X two first row" "X two second, row" "X three" "X four a" "X four b"
    exit 0
fi
printf "args:"; printf " <%s>" "$@"; echo'
printf '%s\n' "three" "two:first row" > "$work/elsewhere"
export KPX_RUN_ELSEWHERE=$work/elsewhere
run_args=(fuse)
expect 0 "the rest of a run whose parts run some of it" "$listing" "args: <fuse> <one> <two:second, row> <four>"
printf '%s\n' one two three four > "$work/elsewhere"
expect 1 "a run whose parts run all of it" "$listing" "nothing is left"
export KPX_RUN_ELSEWHERE=$work/no-parts
expect 0 "a run without parts" "$listing" "args: <fuse>"
unset KPX_RUN_ELSEWHERE
run_args=()

# Where the system gives root a mount and a PID namespace, a run has its own.
namespaces=0
if [ "$(id -u)" -eq 0 ] && unshare --mount --pid --fork --kill-child --mount-proc true 2>/dev/null; then
    namespaces=1
fi
# The processes still running that a run of this test started: each names the test's folder in its
# command line.
left_running() {
    grep -laF -- "$work/" /proc/[0-9]*/cmdline 2>/dev/null
}
mounted_here() {
    findmnt -rn -o TARGET | grep -F -- "$work/"
}

# A run that CTest ends at its limit: it made a temporary file and, where it has namespaces of its own,
# mounted a file system in its home and started a daemon, which leaves its parent as a FUSE file
# system's does. Then it waits to be killed.
cat > "$work/killed-program" <<EOF
#!/usr/bin/env bash
echo "\$TMPDIR" > "$work/killed.tmpdir"
touch "\$TMPDIR/made-by-the-run"
if [ $namespaces -eq 1 ]; then
    mkdir -p "\$HOME/volume"
    mount -t tmpfs -o size=1m tmpfs "\$HOME/volume" || exit 3
    ( setsid bash -c 'exec -a "$work/daemon" sleep 1000' </dev/null >/dev/null 2>&1 & )
fi
touch "$work/killed.ready"
exec sleep 1000
EOF
chmod +x "$work/killed-program"
mkdir -p "$work/killed"
cat > "$work/killed/CTestTestfile.cmake" <<EOF
add_test(killed "$here/run-isolated.sh" "$work/killed-home" "$work/killed-program")
set_tests_properties(killed PROPERTIES TIMEOUT 10)
EOF
(cd "$work/killed" && ctest) > "$work/killed.output" 2>&1
if ! grep -q "Timeout" "$work/killed.output"; then
    echo "FAIL: a run ended at its limit: CTest did not end it: $(cat "$work/killed.output")"
    failed=1
elif [ ! -e "$work/killed.ready" ]; then
    echo "FAIL: a run ended at its limit: it was not ready when its limit came"
    failed=1
elif [ "$(cat "$work/killed.tmpdir")" != "$work/killed-home/tmp" ]; then
    echo "FAIL: a run ended at its limit: its temporary folder was $(cat "$work/killed.tmpdir")"
    failed=1
elif [ -n "$(left_running)" ] || [ -n "$(mounted_here)" ]; then
    echo "FAIL: a run ended at its limit left behind: $(for f in $(left_running); do
        tr '\0' ' ' <"$f"
        echo
    done) $(mounted_here)"
    failed=1
else
    echo "PASS: a run ended at its limit leaves nothing behind$([ $namespaces -eq 1 ] ||
        echo " (no namespaces here: its temporary files only)")"
fi
# Whatever a failure left goes with this test.
for f in $(left_running); do
    f=${f#/proc/}
    kill -KILL "${f%/cmdline}" 2>/dev/null
done
for target in $(mounted_here); do
    umount --lazy "$target"
done

# A file system still mounted under the home a run left (a run outside namespaces of its own): the next
# run does not descend into it, and fails, naming it. It is mounted in a namespace of this test's own,
# which ends with the check.
if [ $namespaces -eq 1 ]; then
    if unshare --mount --propagation private bash -c '
        set -e
        mkdir -p "$1/held-home/volume"
        mount -t tmpfs -o size=1m tmpfs "$1/held-home/volume"
        echo kept > "$1/held-home/volume/file"
        status=0
        "$2/run-isolated.sh" "$1/held-home" true > "$1/held.output" 2>&1 || status=$?
        [ "$status" -eq 1 ] && [ "$(cat "$1/held-home/volume/file")" = kept ] &&
            grep -qF "$1/held-home/volume" "$1/held.output"' held "$work" "$here"; then
        echo "PASS: a file system mounted under the old home is left as it is"
    else
        echo "FAIL: a file system mounted under the old home: $(cat "$work/held.output")"
        failed=1
    fi
fi

# The tests as this build declares them. CTest is run from a folder of its own: it writes its log into
# the folder it runs in, where the run of the suite that runs this is writing its own.
echo "subdirs(\"$build\")" > "$work/CTestTestfile.cmake"
if ! (cd "$work" && ctest --show-only=json-v1) > "$work/tests.json" 2> "$work/ctest.err"; then
    echo "FAIL: ctest --show-only in $build: $(cat "$work/ctest.err")"
    failed=1
elif ! "$python" - "$work/tests.json" <<'PY'
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
isolated = [t for t in tests if t.get("command") and t["command"][0].endswith("/run-isolated.sh")]
wrong = []
for t in isolated:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    # Any other rule (an earlier one skipped on a line of output) shows a failure as a skip.
    if props.get("SKIP_RETURN_CODE") != 77 or "SKIP_REGULAR_EXPRESSION" in props:
        wrong.append("%s: SKIP_RETURN_CODE %s, SKIP_REGULAR_EXPRESSION %s"
                     % (t["name"], props.get("SKIP_RETURN_CODE"), props.get("SKIP_REGULAR_EXPRESSION")))
if not isolated:
    wrong.append("no test runs through run-isolated.sh")
for w in wrong:
    print("FAIL: " + w)
sys.exit(1 if wrong else 0)
PY
then
    failed=1
else
    echo "PASS: every run through run-isolated.sh is skipped by its status 77 alone"
fi
exit $failed
