#!/usr/bin/env bash
# Load test of tarnhold-service on loopback with wrk: posts/s and p50/p99 of
# corvaneGame, gameData and the two in turn (a player's round), on SQLite
# (one instance) and on PostgreSQL with 1 and 4 instances sharing one server
# (started here in a temporary folder). The round runs a second time beside
# BENCH_IDLE (10000) idle kept-alive connections and BENCH_SLOW (1000) that
# send a header byte every 2 s (bench/bench_idle_clients.py). BENCH_RATE
# paces the posts and rounds to about that many posts a second in all
# (unset: as fast as the connections go).
#   bench/bench_service.sh [seconds per run, default 10] [build folder, default build]
# Every instance trusts 127.0.0.1 as its load balancer; wrk plays that part.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
build="${2:-build}"
connections="${BENCH_CONNECTIONS:-64}"
idle="${BENCH_IDLE:-10000}"
slow="${BENCH_SLOW:-1000}"
# Each instance holds its share of the held connections, the helper all of them.
ulimit -n "$(ulimit -Hn)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target tarnhold-service >/dev/null

work="$(mktemp -d /tmp/tarnhold-bench.XXXXXX)"
pids=()
# The PostgreSQL server runs as postgres when this runs as root: it must reach its folder.
if [ "$(id -u)" -eq 0 ]; then chown postgres "$work"; fi
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  scripts/test-postgres stop "$work/tarnhold-pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# start_service NAME DB: starts an instance; its port in $port
start_service() {
  local log="$work/$1.log"
  "$build/tarnhold-service" --listen 127.0.0.1:0 --db "$2" --trusted-proxy 127.0.0.1 --threads 96 \
    --db-connections "${BENCH_DB_CONNECTIONS:-48}" --quiet 2>>"$log" &
  pids+=($!)
  for _ in $(seq 200); do
    port="$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$log" | head -n 1 | sed 's/.*://' || true)"
    if [ -n "$port" ]; then return; fi
    sleep 0.05
  done
  echo "bench: service $1 did not start" >&2; cat "$log" >&2; exit 1
}
stop_services() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
}

# run_wrk MODE PORT... : one wrk per instance at once; sums rates, worst percentiles
run_wrk() {
  local mode="$1"; shift
  local n=$#
  local per=$(( connections / n )); [ "$per" -lt 4 ] && per=4
  local threads=$(( 8 / n )); [ "$threads" -lt 2 ] && threads=2
  local outs=() wrks=()
  for port in "$@"; do
    local out="$work/wrk-$mode-$port.txt"
    BENCH_MODE="$mode" BENCH_ID="$port" BENCH_WRK_CONNECTIONS="$per" \
      BENCH_WRK_POSTS="$(( ${BENCH_RATE:-0} / n ))" wrk -t "$threads" -c "$per" -d "${seconds}s" -s bench/bench_service.lua \
      "http://127.0.0.1:$port" >"$out" 2>&1 &
    wrks+=($!)
    outs+=("$out")
  done
  wait "${wrks[@]}"
  awk '/^RESULT/ { for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
                  rate += v["rate"]; req += v["requests"]; err += v["errors"];
                  if (v["p50_ms"] > p50) p50 = v["p50_ms"]; if (v["p99_ms"] > p99) p99 = v["p99_ms"] }
       END { printf "%9d req  %8.0f /s  p50 %6.2f ms  p99 %6.2f ms  errors %d", req, rate, p50, p99, err
             if (mode == "mix") printf "  (posts %.0f /s)", rate / 2
             printf "\n" }' mode="$mode" "${outs[@]}"
}

# run_held PORT... : the round again, with the idle and slow connections held
# open on the instances from 3 s before it until it ends
run_held() {
  local targets
  targets="$(printf '127.0.0.1:%s,' "$@")"
  python3 bench/bench_idle_clients.py "${targets%,}" "$idle" "$slow" "$((seconds + 4))" >"$work/held.txt" 2>&1 &
  local helper=$!
  sleep 3
  run_wrk mix "$@"
  wait "$helper" || true
  printf '%-36s%s\n' "" "$(cat "$work/held.txt")"
}

echo "tarnhold-service load test: $seconds s per run, $connections connections in all, $(nproc) cores${BENCH_RATE:+, posts paced to about $BENCH_RATE a second}"

printf '%-36s' "SQLite, 1 instance, posts"
start_service sqlite "sqlite:$work/bench.sqlite3"
# The largest WAL seen, sampled every 0.2 s while the SQLite runs go on.
( max=0; while sleep 0.2; do
    size="$(stat -c %s "$work/bench.sqlite3-wal" 2>/dev/null || echo 0)"
    if [ "$size" -gt "$max" ]; then max="$size"; echo "$max" >"$work/wal-max"; fi
  done ) &
sampler=$!
run_wrk post "$port"
printf '%-36s' "SQLite, 1 instance, board"
run_wrk board "$port"
printf '%-36s' "SQLite, 1 instance, round"
run_wrk mix "$port"
printf '%-36s' "SQLite, 1 instance, round + held"
run_held "$port"
kill "$sampler" 2>/dev/null || true
wait "$sampler" 2>/dev/null || true
echo "SQLite WAL at most $(( $(cat "$work/wal-max" 2>/dev/null || echo 0) / 1048576 )) MB"
stop_services

db="$(TARNHOLD_PG_OPTIONS="-c shared_buffers=512MB ${BENCH_PG_OPTIONS:-}" scripts/test-postgres start "$work/tarnhold-pg")"

printf '%-36s' "PostgreSQL, 1 instance, posts"
start_service pg1 "$db"
run_wrk post "$port"
printf '%-36s' "PostgreSQL, 1 instance, board"
run_wrk board "$port"
stop_services

ports=()
for i in 1 2 3 4; do start_service "pg4-$i" "$db"; ports+=("$port"); done
printf '%-36s' "PostgreSQL, 4 instances, posts"
run_wrk post "${ports[@]}"
printf '%-36s' "PostgreSQL, 4 instances, board"
run_wrk board "${ports[@]}"
printf '%-36s' "PostgreSQL, 4 instances, round"
run_wrk mix "${ports[@]}"
printf '%-36s' "PostgreSQL, 4 instances, round + held"
run_held "${ports[@]}"
stop_services
