#!/bin/sh
# Runs every benchmark of a built tree: the Google Benchmark programs, then the client in a
# pseudo-terminal against plumo-server (inside a private session bus with a throwaway keyring,
# where the client keeps the password it registers with), then plumo-server under 1, 100 and
# 1,000 connected clients.
#   bench/run_all.sh BUILD_DIR
set -eu
build=${1:?usage: bench/run_all.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
for program in "$build"/bench/*_bench; do
  echo "== $(basename "$program")"
  "$program" --benchmark_counters_tabular=true
done
echo "== terminal_measure"
dbus-run-session -- sh "$root/tests/integration/keyring/with_keyring.sh" "$build/bench/terminal_measure"
echo "== server_load"
"$build/bench/server_load"
