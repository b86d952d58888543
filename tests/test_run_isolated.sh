#!/usr/bin/env bash
# How tests/run-isolated.sh reports a run to CTest: 77 (skipped) only for a run that ended well after its
# initTestCase skipped; a failure beside such a skip, after it or a crash keeps its own status.
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expect() {
    local want=$1 name=$2 body=$3
    printf '#!/usr/bin/env bash\n%s\n' "$body" > "$work/program"
    chmod +x "$work/program"
    "$here/run-isolated.sh" "$work/home" "$work/program" > /dev/null 2>&1
    local got=$?
    if [ "$got" -ne "$want" ]; then
        echo "FAIL: $name: exit status $got, expected $want"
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
exit $failed
