#!/usr/bin/env bash
# server_load against the three ways to run plumo-server: one instance on SQLite, one on
# PostgreSQL, and two on PostgreSQL behind HAProxy (deploy/haproxy.cfg). The PostgreSQL
# cluster is a private one (scripts/test-postgres) in the build tree, stopped however the
# run ends. Further arguments go to every server_load run, e.g. --clients 100 --seconds 10.
#   bench/server_load_setups.sh BUILD_DIR [server_load arguments]
set -euo pipefail
build=$(cd "${1:?usage: bench/server_load_setups.sh BUILD_DIR [server_load arguments]}" && pwd)
shift
root=$(cd "$(dirname "$0")/.." && pwd)
cluster=$build/bench/postgres

"$root/scripts/test-postgres" start "$cluster"
trap '"$root/scripts/test-postgres" stop "$cluster"' EXIT

status=0
echo "== one instance, SQLite"
"$build/bench/server_load" "$@" || status=1
echo "== one instance, PostgreSQL"
"$build/bench/server_load" --postgres "host=$cluster user=plumo" "$@" || status=1
echo "== two instances, PostgreSQL, behind HAProxy"
"$build/bench/server_load" --postgres "host=$cluster user=plumo" --balanced on "$@" || status=1
exit $status
