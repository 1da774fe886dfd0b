-- wrk script for bench_sqlite_log.sh: the posts of bench_service.lua, paced
-- to about BENCH_RATE posts per second in all when it is set (each of the
-- BENCH_CONNECTIONS connections waits its share between posts).
dofile("bench/bench_service.lua")
local rate = tonumber(os.getenv("BENCH_RATE") or "")
if rate and rate > 0 then
  local wait = tonumber(os.getenv("BENCH_CONNECTIONS") or "64") * 1000 / rate
  function delay()
    return wait
  end
end
