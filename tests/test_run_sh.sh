#!/usr/bin/env bash
# scripts/run.sh with stand-ins for the build and the application, against the real sample server:
# however run.sh ends (the application quits, a signal to its process id, Ctrl-C or a closed terminal
# to its process group, a signal while it builds), nothing it started is left running, the application
# was ended as from its menu, or killed when it did not quit, and run.sh ends with the application's
# status or by the signal. Every wait lasts until what it waits for happens: the test's CTest limit
# bounds it.
# usage: test_run_sh.sh <python> <folder of its own to work in>
set -u
source_dir=$(cd "$(dirname "$0")/.." && pwd)
python=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
top=$work/top
mkdir -p "$top/scripts" "$top/tests" "$top/build/app" "$work/home"
# run.sh finds its folder by its own path: the stand-ins sit where it looks for the real parts.
ln -s "$source_dir/scripts/run.sh" "$top/scripts/run.sh"
ln -s "$source_dir/tests/server" "$top/tests/server"
echo 'KPX_SAMPLE_SERVER:INTERNAL=ON' > "$top/build/CMakeCache.txt"
if ! "$python" "$source_dir/tests/server/sample_project.py" authority "$top/build/sample-server/authority"; then
    echo "FAIL: the sample authority cannot be made"
    exit 1
fi
# The build: with "hold-build", a compiler that runs until it is ended, two processes below run.sh's own.
cat > "$top/scripts/common.sh" <<'EOF'
kpx_build() {
    if [ -e "$RUN_SH_TEST/hold-build" ]; then
        bash -c 'echo $$ > "$RUN_SH_TEST/compiler.pid"; exec -a "$RUN_SH_TEST/compiler" sleep infinity'
    fi
}
EOF
# The application: says when it runs and how it was ended; with "app-quits" it quits at once, with
# status 3; with "app-hangs" it never quits, and says which signals it was sent.
cat > "$top/build/app/vindo" <<'EOF'
#!/usr/bin/env bash
[ -e "$RUN_SH_TEST/app-quits" ] && exit 3
ended() {
    if [ -e "$RUN_SH_TEST/app-hangs" ]; then
        echo "$1" >> "$RUN_SH_TEST/app.ignored"
        return
    fi
    kill "$running" 2>/dev/null
    echo "$1" > "$RUN_SH_TEST/app.ended"
    exit 0
}
for signal in TERM INT HUP; do
    trap "ended $signal" "$signal"
done
if [ -e "$RUN_SH_TEST/app-hangs" ]; then
    # What it waits for is deaf to the signals too.
    (trap '' TERM INT HUP; exec sleep infinity) &
else
    sleep infinity &
fi
running=$!
echo "${VINDO_SAMPLE_SERVER:-}" > "$RUN_SH_TEST/app.server"
while kill -0 "$running" 2>/dev/null; do
    wait "$running"
done
EOF
chmod +x "$top/build/app/vindo"

# The processes still running that run.sh started: each names the test's folder in its command line.
left_running() {
    grep -laF -- "$work/" /proc/[0-9]*/cmdline 2>/dev/null
}
# Waits until the file $1 exists, or run.sh ($2) has ended.
wait_for() {
    while [ ! -e "$1" ] && kill -0 "$2" 2>/dev/null; do
        sleep 0.05
    done
    [ -e "$1" ]
}

failed=0
# expect <name> <what is held> <signal, or "none"> <to the process id or the group> <status>
expect() {
    local name=$1 hold=$2 signal=$3 to=$4 want=$5
    rm -f "$work"/*.pid "$work"/app.* "$work/hold-build" "$work/app-quits" "$work/app-hangs"
    [ "$hold" = "-" ] || touch "$work/$hold"
    # Started as from a terminal: leading a process group of its own (in a session of its own here), with
    # SIGINT and SIGPIPE as a terminal's shell leaves them (a script's background command ignores SIGINT).
    RUN_SH_TEST=$work HOME=$work/home XDG_DATA_HOME= QT_QPA_PLATFORM=offscreen "$python" -c '
import os, signal, sys
for s in (signal.SIGINT, signal.SIGPIPE):
    signal.signal(s, signal.SIG_DFL)
os.setsid()
os.execvp("bash", ["bash"] + sys.argv[1:])' "$top/scripts/run.sh" > "$work/output" 2>&1 &
    local pid=$!
    local ready=$work/app.server
    [ "$hold" = hold-build ] && ready=$work/compiler.pid
    [ "$hold" = app-quits ] && ready=/nonexistent
    [ "$hold" = app-hangs ] && ready=$work/app.server
    if [ "$signal" != none ]; then
        if ! wait_for "$ready" "$pid"; then
            echo "FAIL: $name: run.sh ended before it was ready: $(cat "$work/output")"
            failed=1
            return
        fi
        if [ "$to" = group ]; then
            kill -s "$signal" -- "-$pid"
        else
            kill -s "$signal" "$pid"
        fi
    fi
    # Without the shell's line on a job ended by a signal.
    { wait "$pid"; } 2>/dev/null
    local got=$? cmdline left
    left=$(left_running)
    if [ -n "$left" ]; then
        echo "FAIL: $name: still running after run.sh ended:"
        for cmdline in $left; do
            tr '\0' ' ' 2>/dev/null <"$cmdline" && echo
            cmdline=${cmdline#/proc/}
            kill -KILL "${cmdline%/cmdline}" 2>/dev/null
        done
        failed=1
    elif [ "$got" -ne "$want" ]; then
        echo "FAIL: $name: exit status $got, expected $want: $(cat "$work/output")"
        failed=1
    elif [ "$hold" = - ] && ! grep -qx 'TERM\|INT\|HUP' "$work/app.ended" 2>/dev/null; then
        echo "FAIL: $name: the application was not ended by a signal it handles"
        failed=1
    elif [ "$hold" = - ] && ! grep -qx 'https://127.0.0.1:[0-9]*' "$work/app.server"; then
        echo "FAIL: $name: the application was not pointed at the sample server"
        failed=1
    elif [ "$hold" = app-hangs ] && { [ -e "$work/app.ended" ] || ! grep -qx "$signal" "$work/app.ignored" ||
        ! grep -q "killed" "$work/output"; }; then
        echo "FAIL: $name: the application was not asked to quit, then killed: $(cat "$work/output")"
        failed=1
    else
        echo "PASS: $name"
    fi
}
expect "ended by its process id" - TERM pid 143
expect "interrupted through its process id" - INT pid 130
expect "hung up through its process id" - HUP pid 129
expect "Ctrl-C in its terminal" - INT group 130
expect "its terminal closed" - HUP group 129
expect "ended by its process id while it builds" hold-build TERM pid 143
expect "the application quits with a status" app-quits none pid 3
expect "the application does not quit when asked" app-hangs TERM pid 143
exit $failed
