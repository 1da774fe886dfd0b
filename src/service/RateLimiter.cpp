#include "service/RateLimiter.h"

#include <algorithm>
#include <functional>

namespace th::service {

RateLimiter::RateLimiter(int perMinute, std::size_t maxKeys)
    : capacity_(std::max(perMinute, 0)),
      perSecond_(std::max(perMinute, 0) / 60.0),
      maxKeysPerShard_(std::max<std::size_t>(maxKeys / 16, 1)) {}

RateLimiter::Shard& RateLimiter::shardOf(const std::string& key) {
    return shards_[std::hash<std::string>{}(key) % shards_.size()];
}

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
    if (capacity_ <= 0) return true;
    Shard& shard = shardOf(key);
    std::lock_guard lock(shard.mutex);
    if (shard.buckets.size() >= maxKeysPerShard_) sweep(shard, now);
    auto [it, fresh] = shard.buckets.try_emplace(key, Bucket{capacity_, now});
    Bucket& b = it->second;
    if (!fresh) {
        double elapsed = std::chrono::duration<double>(now - b.last).count();
        b.tokens = std::min(capacity_, b.tokens + std::max(elapsed, 0.0) * perSecond_);
        b.last = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

void RateLimiter::sweep(Shard& shard, Clock::time_point now) {
    // A bucket that has filled up again is the same as no bucket at all.
    std::erase_if(shard.buckets, [&](const auto& entry) {
        double elapsed = std::chrono::duration<double>(now - entry.second.last).count();
        return entry.second.tokens + elapsed * perSecond_ >= capacity_;
    });
    // Still full: a flood of new keys. Forgetting them all lets a few
    // requests through, which is better than growing without bound.
    if (shard.buckets.size() >= maxKeysPerShard_) shard.buckets.clear();
}

}  // namespace th::service
