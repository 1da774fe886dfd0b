-- wrk script for bench_service.sh. BENCH_MODE=post: every request posts a
-- finished game from a device of its own, through a "load balancer"
-- (X-Forwarded-For names one of many client addresses). BENCH_MODE=board:
-- reads the open-waters board. BENCH_MODE=mix: a player's round, the
-- requests of each wrk thread taking turns between posting a game and reading
-- the board (so half of them are posts). Prints one summary line at the end.
local mode = os.getenv("BENCH_MODE") or "post"
local counter = 0
-- Globals, not locals: setup() runs in the main state and hands each thread
-- its own number through thread:set, which writes the thread's globals.
threads_made = 0
tag = 0

function setup(thread)
  threads_made = threads_made + 1
  thread:set("tag", threads_made)
end

function init(args)
  math.randomseed(os.time() + (tag or 0) * 7919)
  salt = math.random(0, 0x3fffffff)
end

function request()
  counter = counter + 1
  if mode == "board" or (mode == "mix" and counter % 2 == 0) then
    return wrk.format("GET", "/service/gameData?platform=Linux&game_sid=tarnhold&level=7",
                      { ["Cookie"] = "FyjewYimvbh" })
  end
  local device = string.format("%06x%02x%08x%016x", tonumber(os.getenv("BENCH_ID") or "0"), tag or 0, salt, counter)
  local score = (counter * 37) % 5000
  local body = "device_uid=" .. device .. "&username=Bench" .. (counter % 997) ..
    "&platform=Linux&game_sid=tarnhold&mode=corvane&level=7&score=" .. score ..
    "&wave=5&seconds=200&taps=40&hits=30&bonus=700&final_score=" .. (score + 700)
  local address = string.format("198.51.%d.%d", math.floor(counter / 250) % 250, counter % 250)
  return wrk.format("POST", "/service/corvaneGame", {
    ["Cookie"] = "FyjewYimvbh",
    ["Content-Type"] = "application/x-www-form-urlencoded",
    ["X-Forwarded-For"] = address,
  }, body)
end

-- BENCH_WRK_POSTS paces this wrk to about that many posts a second (its
-- BENCH_WRK_CONNECTIONS connections each wait their share between
-- requests; in a round every other request is a post). Unset: as fast as
-- they go.
local posts = tonumber(os.getenv("BENCH_WRK_POSTS") or "")
if posts and posts > 0 and mode ~= "board" then
  local requests = mode == "mix" and 2 * posts or posts
  local wait = tonumber(os.getenv("BENCH_WRK_CONNECTIONS") or "64") * 1000 / requests
  function delay()
    return wait
  end
end

function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  local bad = summary.errors.status + summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout
  io.write(string.format("RESULT requests=%d rate=%.0f p50_ms=%.2f p99_ms=%.2f errors=%d\n",
    summary.requests, summary.requests / seconds, latency:percentile(50) / 1000, latency:percentile(99) / 1000, bad))
end
