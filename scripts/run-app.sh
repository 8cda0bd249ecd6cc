#!/usr/bin/env bash
# Builds and starts the application. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --program
exec build/run/inventaire "$@"
