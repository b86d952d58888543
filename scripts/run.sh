#!/usr/bin/env bash
# Installs what is missing, configures, builds and starts the application.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/common.sh"
kpx_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKPX_SANITIZE=OFF -DKPX_BUILD_TESTS=OFF
if [ ! -x "$top/build/app/vindo" ]; then
    echo "run.sh: the application executable is not part of this build yet" >&2
    exit 1
fi
exec "$top/build/app/vindo" "$@"
