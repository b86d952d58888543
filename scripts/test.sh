#!/usr/bin/env bash
# Installs what is missing, configures, builds (with sanitizers) and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/common.sh"
kpx_build build-test -DCMAKE_BUILD_TYPE=Debug -DKPX_SANITIZE=ON -DKPX_BUILD_TESTS=ON
cd "$top/build-test"
ctest --output-on-failure --parallel "$(nproc)" "$@"
