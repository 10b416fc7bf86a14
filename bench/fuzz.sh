#!/usr/bin/env bash
# Fuzzes every target in tests/fuzz for SECONDS (default 60), all targets at once, each on its
# kept corpus (tests/fuzz/corpus/<target>/) with its dictionary, then merges the inputs that
# reached new code back into the kept corpus, minimised from scratch so that it stays small.
#
#   bench/fuzz.sh [SECONDS]
#
# FUZZ_BUILD (default build/fuzz) is the clang build folder, configured and built here when
# needed. FUZZ_MAX_LEN bounds each input (bytes); FUZZ_CORPUS_MAX_KB bounds each kept corpus:
# a merge that would exceed it leaves the kept corpus as it was and fails. A crash fails the
# run and leaves its input in $FUZZ_BUILD/fuzz-artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${FUZZ_BUILD:-build/fuzz}
max_len=${FUZZ_MAX_LEN:-4096}
max_kb=${FUZZ_CORPUS_MAX_KB:-256}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMO_FUZZ=ON \
  >/dev/null
cmake --build "$build" --target fuzzers >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs one target on its kept corpus; new inputs go to $work/<target>/new only, so the kept
# corpus changes only through the merge below.
fuzz() {
  local fuzzer=$1 name
  name=$(basename "$fuzzer")
  local dict=tests/fuzz/$name.dict dict_arg=()
  [ -f "$dict" ] && dict_arg=(-dict="$dict")
  mkdir -p "$work/$name/new" "tests/fuzz/corpus/$name" "$build/fuzz-artifacts/$name"
  "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$name/" "${dict_arg[@]}" \
    "$work/$name/new" "tests/fuzz/corpus/$name" >"$build/fuzz-artifacts/$name.log" 2>&1
}

# Replaces the kept corpus with the smallest set of kept and new inputs that reaches every edge
# that both reach (edges only, not hit counts, which would keep hundreds of near-copies);
# libFuzzer names each input by its hash, so equal inputs collapse into one.
merge() {
  local fuzzer=$1 name kept
  name=$(basename "$fuzzer")
  kept=tests/fuzz/corpus/$name
  mkdir -p "$work/$name/merged"
  "$fuzzer" -merge=1 -use_counters=0 -max_len="$max_len" "$work/$name/merged" "$kept" "$work/$name/new" \
    >>"$build/fuzz-artifacts/$name.log" 2>&1
  local kb
  kb=$(find "$work/$name/merged" -type f -printf '%s\n' | awk '{ s += $1 } END { print int(s / 1024) }')
  if [ "$kb" -gt "$max_kb" ]; then
    echo "fuzz: $name: the merged corpus takes ${kb} KiB, over ${max_kb}; kept corpus unchanged" >&2
    return 1
  fi
  find "$kept" -type f -delete
  cp "$work/$name/merged"/* "$kept"/
  echo "fuzz: $name: kept corpus $(find "$kept" -type f | wc -l) inputs, ${kb} KiB"
}

fuzzers=("$build"/tests/fuzz/*_fuzz)
pids=()
for fuzzer in "${fuzzers[@]}"; do
  echo "fuzz: $(basename "$fuzzer") for ${seconds}s (log: $build/fuzz-artifacts/$(basename "$fuzzer").log)"
  fuzz "$fuzzer" &
  pids+=($!)
done

status=0
for i in "${!fuzzers[@]}"; do
  name=$(basename "${fuzzers[$i]}")
  if ! wait "${pids[$i]}"; then
    echo "fuzz: $name FAILED; its input:" >&2
    ls "$build/fuzz-artifacts/$name"/ >&2
    status=1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::' "$build/fuzz-artifacts/$name.log" |
    sed "s/^/fuzz: $name: /" || true
  merge "${fuzzers[$i]}" || status=1
done
exit $status
