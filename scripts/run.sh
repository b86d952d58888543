#!/usr/bin/env bash
# Installs what is missing, configures, builds and starts the application. A build without a production
# server host also starts the sample server (a sample project on 127.0.0.1) and points the application
# at it; both stop together.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/common.sh"
# The application alone: no tests, no benchmarks.
KPX_BUILD_TARGET=vindo kpx_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKPX_SANITIZE=OFF \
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
stop_server() {
    # The server stops when its standard input closes.
    exec {server_in}>&-
    wait "$server_pid" 2>/dev/null || true
}
trap stop_server EXIT
read -r ready port <&"${SERVER[0]}" || true
if [ "${ready:-}" != READY ]; then
    echo "run.sh: the sample server did not start" >&2
    exit 1
fi
echo "Sample server on https://127.0.0.1:$port: log in with the user and password above."
VINDO_SAMPLE_SERVER="https://127.0.0.1:$port" "$app" "$@"
