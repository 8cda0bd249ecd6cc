#!/usr/bin/env bash
# Builds the Debian package of the program into build/ (the same build as
# the tests) and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
bash scripts/setup.sh
missing=()
for p in dpkg-dev file; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build --parallel "$(nproc)" --target inventaire app desktop_icons package_docs
(cd build && cpack -G DEB > /dev/null)
ls -1 build/inventaire_*.deb | tail -1
