#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug information).
#   bash scripts/build.sh [cmake options]            everything: program, tests, benchmarks, tools
#   bash scripts/build.sh --program [cmake options]  only the program: host, module, print plug-in, assets
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
targets=()
if [ "${1:-}" = "--program" ]; then
    shift
    targets=(--target inventaire)
fi
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build build --parallel "$(nproc)" "${targets[@]}"
