# Shared by run.sh and test.sh: configure and build into the given folder; with KPX_BUILD_TARGET set,
# only that target and what it needs.
# usage: [KPX_BUILD_TARGET=<target>] kpx_build <build-dir> [cmake options...]
kpx_build() {
    local dir=$1; shift
    local top
    top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    "$top/scripts/install-deps.sh"
    cmake -S "$top" -B "$top/$dir" -G Ninja "$@"
    cmake --build "$top/$dir" --parallel "$(nproc)" ${KPX_BUILD_TARGET:+--target "$KPX_BUILD_TARGET"}
}
