#!/usr/bin/env bash
# Installs what is missing, configures, builds and starts the application. A build without a production
# server host also starts the sample server (a sample project on 127.0.0.1) and points the application
# at it. However run.sh ends (the application quits, Ctrl-C, a closed terminal, a signal to its process
# id), what it started ends with it: the build, the application and the sample server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/common.sh"

# What run.sh waits for: the build, then the application. Each runs in the background while run.sh
# waits, so that a signal reaches run.sh at once rather than when the build or the application ends.
current=
# The process $1 and those under it (a build's compilers are grandchildren of run.sh's child), parents
# first, read from /proc.
tree_of() {
    local -A children=()
    local stat line pid fields
    for stat in /proc/[0-9]*/stat; do
        read -r line 2>/dev/null <"$stat" || continue
        pid=${line%% *}
        # The fields after the program's name, which may hold blanks and parentheses: state, parent.
        read -ra fields <<<"${line##*) }"
        children[${fields[1]}]+=" $pid"
    done
    local tree=("$1") i=0
    while [ "$i" -lt "${#tree[@]}" ]; do
        tree+=(${children[${tree[$i]}]:-})
        i=$((i + 1))
    done
    echo "${tree[@]}"
}
# Whether the process $1 still runs (an ended one whose parent has not yet collected it does not).
runs() {
    local line
    read -r line 2>/dev/null </proc/"$1"/stat || return 1
    line=${line##*) }
    [ "${line%% *}" != Z ]
}
# Whether any of the processes given still runs.
any_runs() {
    local pid
    for pid in "$@"; do
        runs "$pid" && return 0
    done
    return 1
}
# How long what run.sh ends may take to quit before it is killed.
quit_seconds=5
# Ends what run.sh waits for, and all under it, with SIGTERM: the application quits as from its menu.
# They are stopped first, until no new one appears, so that none starts another unseen meanwhile. Those
# that have not quit within quit_seconds (a hung application) are killed (SIGKILL); run.sh goes on once
# every one has ended (a compiler may end after its parents).
end_current() {
    [ -n "$current" ] || return 0
    local seen= now deadline
    while now=$(tree_of "$current") && [ "$now" != "$seen" ]; do
        kill -STOP $now 2>/dev/null || true
        seen=$now
    done
    kill -TERM $seen 2>/dev/null || true
    kill -CONT $seen 2>/dev/null || true
    deadline=$((SECONDS + quit_seconds))
    while any_runs $seen && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.1
    done
    if any_runs $seen; then
        echo "run.sh: still running $quit_seconds s after it was asked to quit: killed" >&2
        kill -KILL $seen 2>/dev/null || true
    fi
    wait "$current" 2>/dev/null || true
    while any_runs $seen; do
        sleep 0.1
    done
    current=
}
server_pid=
stop_server() {
    [ -n "$server_pid" ] || return 0
    # The server stops when its standard input closes.
    exec {server_in}>&-
    wait "$server_pid" 2>/dev/null || true
    server_pid=
}
# Ended by a signal: what runs ends first, then run.sh, by the same signal, as its caller expects.
ended_by() {
    trap '' INT TERM HUP
    end_current
    stop_server
    trap - EXIT "$1"
    kill -s "$1" $$
    exit $((128 + $(kill -l "$1")))
}
for signal in INT TERM HUP; do
    trap "ended_by $signal" "$signal"
done
trap stop_server EXIT
# Runs a command in the background and waits for it; its status.
run() {
    "$@" &
    current=$!
    local status=0
    wait "$current" || status=$?
    current=
    return "$status"
}

# The application alone: no tests, no benchmarks.
KPX_BUILD_TARGET=vindo run kpx_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKPX_SANITIZE=OFF \
    -DKPX_BUILD_TESTS=OFF -DKPX_BUILD_BENCH=OFF
app="$top/build/app/vindo"
# A running application holds the lock of its lock folder in the data folder (only its user may open it
# where the file system keeps modes), or, where a folder cannot be locked (NFS locks only files opened
# for writing), of the file "lock" in it. A second start is refused here, before it starts anything of
# its own; a folder that cannot be locked for another reason is left to the application.
folder="${XDG_DATA_HOME:-$HOME/.local/share}/morak/vindo"
locks="$folder/vindo.lock.d"
if [ -d "$locks" ] && [ ! -L "$locks" ]; then
    # flock's own failures have exit codes from 64 up: 3 only says that someone holds the lock.
    held=0
    flock -n -E 3 "$locks" true 2>/dev/null || held=$?
    if [ "$held" -ge 64 ] && [ -f "$locks/lock" ] && [ ! -L "$locks/lock" ]; then
        held=0
        flock -n -E 3 "$locks/lock" true 2>/dev/null || held=$?
    fi
    if [ "$held" -eq 3 ]; then
        echo "run.sh: the application already runs on the data folder $folder: this start is refused" >&2
        exit 1
    fi
fi
if ! grep -qx 'KPX_SAMPLE_SERVER:INTERNAL=ON' "$top/build/CMakeCache.txt"; then
    exec "$app" "$@"
fi

sample="$top/build/sample-server"
authority="$sample/authority/ca.pem"
# The application copies its certificate bundle into its data folder once. A copy made by a build
# that did not know this machine's sample authority is dropped, so that the application copies the
# bundle of this build again.
bundle="$folder/curl-ca-bundle.crt"
authority_body=$(grep -v -- '-----' "$authority" | tr -d '\n')
if [ -f "$bundle" ] && ! tr -d '\n' <"$bundle" | grep -qF "$authority_body"; then
    rm -f "$bundle"
fi

# Debian's Python, which install-deps.sh installs, whatever python3 comes first on the path.
coproc SERVER { exec /usr/bin/python3 "$top/tests/server/sample_project.py" serve \
    --ca "$sample/authority" --workdir "$sample/run"; }
server_pid=$SERVER_PID
server_in=${SERVER[1]}
read -r ready port <&"${SERVER[0]}" || true
if [ "${ready:-}" != READY ]; then
    echo "run.sh: the sample server did not start" >&2
    exit 1
fi
echo "Sample server on https://127.0.0.1:$port: log in with the user and password above."
VINDO_SAMPLE_SERVER="https://127.0.0.1:$port" run "$app" "$@"
