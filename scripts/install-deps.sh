#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test the application.
# Safe to run twice; skips apt entirely when everything is already present.
set -euo pipefail

PACKAGES=(
    # toolchain
    build-essential cmake ninja-build pkg-config git ca-certificates
    # Qt 5
    qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5svg5-dev
    qtdeclarative5-dev qtquickcontrols2-5-dev
    qtpositioning5-dev libqt5sensors5-dev qtmultimedia5-dev
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-layouts
    qml-module-qtquick-controls2 qml-module-qtquick-templates2 qml-module-qtquick-dialogs
    qml-module-qtquick-controls qml-module-qt-labs-platform qml-module-qt-labs-folderlistmodel
    qml-module-qtqml qml-module-qtqml-models2 qml-module-qtgraphicaleffects
    qml-module-qtpositioning qml-module-qtsensors qml-module-qtmultimedia qml-module-qttest
    # geometry, projections, formats
    libgeos-dev libgeos++-dev libproj-dev proj-data libshp-dev rapidjson-dev libxlsxwriter-dev zlib1g-dev libminizip-dev
    # picture decoders, with the limits the program sets on them
    libjpeg62-turbo-dev libpng-dev
    # HTTPS client
    libcurl4-openssl-dev libssl-dev openssl
    # run.sh's check of the data folder's lock (flock), the start-up test's ordinary user (unshare)
    util-linux
    # tests and benchmarks
    libbenchmark-dev python3 gdal-bin libxml2-utils python3-openpyxl xvfb xauth
    fonts-dejavu-core
    # the photo tests' arithmetic-coded pictures, made by libjpeg-turbo's own encoder (cjpeg)
    libjpeg-turbo-progs
    # the file systems of sticks, cards and Windows disks, mounted through FUSE by the tests
    fuse3 exfat-fuse exfatprogs ntfs-3g fusefat dosfstools mount
    # the export tests' own FUSE file system, which fails a file at its close or its flush to the medium
    libfuse3-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "install-deps.sh: run as root or install sudo; missing packages: ${missing[*]}" >&2
        exit 1
    fi
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
