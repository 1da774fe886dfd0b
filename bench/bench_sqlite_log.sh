#!/usr/bin/env bash
# Sustained posts into tarnhold-service on SQLite, and how large the
# database's write-ahead log (the -wal file) grows meanwhile: wrk posts games
# (bench_service.lua, post mode) for the whole run while the log's size is
# sampled ten times a second. Prints the post rate, p50/p99 and the log's
# peak and final size.
#   bench/bench_sqlite_log.sh [seconds, default 60] [build folder, default build]
# BENCH_CONNECTIONS (64) sets the connections; BENCH_RATE paces them to about
# that many posts per second in all (unset: as fast as they go).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${2:-build}"
connections="${BENCH_CONNECTIONS:-64}"
if [ ! -x "$build/tarnhold-service" ] || [ -z "${BENCH_NO_BUILD:-}" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "${BENCH_JOBS:-6}" --target tarnhold-service >/dev/null
fi

work="$(mktemp -d /tmp/tarnhold-bench-log.XXXXXX)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

db="$work/bench.sqlite3"
"$build/tarnhold-service" --listen 127.0.0.1:0 --db "sqlite:$db" --trusted-proxy 127.0.0.1 --threads 96 \
  --quiet 2>"$work/service.log" &
pid=$!
port=""
for _ in $(seq 200); do
  port="$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/service.log" | head -n 1 | sed 's/.*://' || true)"
  [ -n "$port" ] && break
  sleep 0.05
done
if [ -z "$port" ]; then echo "bench: the service did not start" >&2; cat "$work/service.log" >&2; exit 1; fi

# The log's size, every 0.1 s, while wrk runs.
: >"$work/sizes"
(
  while kill -0 "$pid" 2>/dev/null && [ ! -e "$work/done" ]; do
    stat -c %s "$db-wal" 2>/dev/null >>"$work/sizes" || true
    sleep 0.1
  done
) &
sampler=$!

BENCH_MODE=post BENCH_ID="$port" BENCH_CONNECTIONS="$connections" wrk -t 4 -c "$connections" -d "${seconds}s" \
  -s bench/bench_sqlite_log.lua \
  "http://127.0.0.1:$port" >"$work/wrk.txt" 2>&1
touch "$work/done"
wait "$sampler"

echo "tarnhold-service on SQLite: $seconds s of posts${BENCH_RATE:+ paced to $BENCH_RATE/s}, $connections connections, $(nproc) cores"
awk '/^RESULT/ { for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
                 printf "posts %d  %.0f /s  p50 %.2f ms  p99 %.2f ms  errors %d\n",
                        v["requests"], v["rate"], v["p50_ms"], v["p99_ms"], v["errors"] }' "$work/wrk.txt"
awk '{ if ($1 > peak) peak = $1; last = $1; n++ }
     END { printf "log (-wal): peak %.1f MiB, at the end %.1f MiB (%d samples)\n", peak / 1048576, last / 1048576, n }' \
  "$work/sizes"
