#!/usr/bin/env bash
# Crash consistency: a program saving vouchers is killed with SIGKILL at
# random moments, [rounds] times (1000 by default), and the database is
# checked after each kill. Extra arguments go to the program (--seed S).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
ROUNDS="${1:-1000}"
shift || true
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target inventaire_crash_check
build/tests/crash/inventaire_crash_check --rounds "$ROUNDS" "$@"
