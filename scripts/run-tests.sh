#!/usr/bin/env bash
# Builds and runs every test (offscreen; never touches the user's data).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# Every check; the picture tests are a tool (README) and are left out.
ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)" -LE '^pictures$'
# The real print path: one document through the host's print service to a
# CUPS PDF queue (starts and stops its own CUPS daemon when none runs).
bash scripts/test-print-path.sh
# The Debian package: built, installed, started to its login page, removed.
bash scripts/test-package.sh
# The suite and the host built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), and a scripted login through it.
bash scripts/test-sanitizers.sh
