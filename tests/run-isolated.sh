#!/usr/bin/env bash
# Runs one test with a fresh private home folder, so tests running in parallel never share
# standard locations (data folder, downloads, the Qt test-mode folders) nor see a real home.
set -eu
home=$1; shift
rm -rf "$home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/runtime"
exec "$@"
