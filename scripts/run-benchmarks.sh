#!/usr/bin/env bash
# Builds the generator and the benchmarks, generates the large data set into
# build/bench-data when it is not there yet (INVENTAIRE_BENCH_DATA chooses
# another folder, BENCH_SEED another seed), then runs the benchmarks.
# Extra arguments go to the benchmark program (Google Benchmark options).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-env.sh
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINVENTAIRE_BUILD_BENCHMARKS=ON
cmake --build build --parallel "$(nproc)" --target inventaire_generate inventaire_benchmarks

DATA="${INVENTAIRE_BENCH_DATA:-build/bench-data}"
if [ ! -f "$DATA/database.db" ]; then
    echo "Génération du grand jeu de données dans $DATA ..."
    rm -rf "$DATA.partiel"
    build/bin/inventaire_generate --size large --seed "${BENCH_SEED:-42}" --out "$DATA.partiel"
    mkdir -p "$(dirname "$DATA")"
    rm -rf "$DATA"
    mv "$DATA.partiel" "$DATA"
fi

build/bin/inventaire_benchmarks --data="$DATA" "$@"
