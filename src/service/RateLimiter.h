// Token buckets per key (a device, an address): each key may spend up to
// `perMinute` tokens at once and earns them back evenly over a minute.
// Safe from many threads; memory stays bounded however many keys appear.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace th::service {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    /// `perMinute` 0 switches the limit off.
    explicit RateLimiter(int perMinute, std::size_t maxKeys = 200000);

    /// Takes one token from `key`'s bucket; false (and nothing taken) when
    /// the bucket is empty.
    bool allow(const std::string& key, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point last;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };
    Shard& shardOf(const std::string& key);
    void sweep(Shard& shard, Clock::time_point now);

    double capacity_;
    double perSecond_;
    std::size_t maxKeysPerShard_;
    std::array<Shard, 16> shards_;
};

}  // namespace th::service
