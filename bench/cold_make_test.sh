#!/usr/bin/env bash
# How long `make test` takes from nothing: a fresh clone of a commit (default HEAD) in a
# temporary folder, compiled without the compiler cache, timed with /usr/bin/time. The clone
# is removed afterwards unless KEEP=1; its log is left in the temporary folder.
#   bench/cold_make_test.sh [COMMIT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse "${1:-HEAD}")
clone=$(mktemp -d "${TMPDIR:-/tmp}/plumo-cold.XXXXXX")
log=$clone.log
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$clone"' EXIT

git clone --quiet "$root" "$clone"
git -C "$clone" checkout --quiet "$commit"
echo "cold make test of $(git -C "$clone" log --oneline -1) (log: $log)"
status=0
(cd "$clone" && CCACHE_DISABLE=1 /usr/bin/time -f '%e s wall, %U s user, %S s system, %M KiB peak' \
  make test) >"$log" 2>&1 || status=$?
tail -n 1 "$log"
grep -E 'tests passed|tsan: |DONE ' "$log" || true
exit $status
