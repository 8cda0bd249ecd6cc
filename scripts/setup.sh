#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

PACKAGES=(
    # toolchain
    g++ cmake ninja-build ccache pkg-config
    # Qt 6 (Widgets, PrintSupport, Pdf, Concurrent, Test) and its platform plugins
    qt6-base-dev qt6-base-dev-tools qt6-pdf-dev qt6-qpa-plugins
    # Qt's own French and Arabic texts for standard dialogs
    qt6-translations-l10n
    # database and password hashing
    libsqlite3-dev sqlite3 libcrypt-dev
    # printing: the PDF handed to CUPS queues as it is
    libcups2-dev
    # spreadsheet export, QR codes of inventory labels
    libxlsxwriter-dev libqrencode-dev
    # documents: shaping that tells the text of each glyph, the PDF's text maps rewritten
    libharfbuzz-dev libqpdf-dev
    # amounts in words (spell-out rules)
    libicu-dev
    # fonts: Arabic interface and documents, Material icons, a Latin fallback
    fonts-hosny-amiri fonts-material-design-icons-iconfont fonts-dejavu-core fontconfig
    # the host starts fontconfig's set-up itself
    libfontconfig-dev
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev apache2-utils poppler-utils unzip zbar-tools
    # the package test's checks of the desktop entry and of the .deb
    desktop-file-utils lintian
    # the ThreadSanitizer script's report checker (GCC's TSan runtime comes with g++)
    python3
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
