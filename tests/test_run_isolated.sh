#!/usr/bin/env bash
# How tests/run-isolated.sh reports a run to CTest: 77 (skipped) only for a run that ended well after its
# initTestCase skipped; a failure beside such a skip, after it or a crash keeps its own status, and the
# program's own 77 is a failure. Then, in the build folder given, that CTest takes every run through it
# as skipped by that status alone.
# usage: test_run_isolated.sh <build folder> <python>
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$1 python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
# expect <status> <name> <program's body> [<text its output must hold>]
expect() {
    local want=$1 name=$2 body=$3 says=${4:-}
    printf '#!/usr/bin/env bash\n%s\n' "$body" > "$work/program"
    chmod +x "$work/program"
    "$here/run-isolated.sh" "$work/home" "$work/program" > "$work/output" 2>&1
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
