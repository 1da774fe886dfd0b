#include "platform/resources/AssetLoader.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#if !defined(__EMSCRIPTEN__) && !defined(TARNHOLD_NO_THREADS)
#define TARNHOLD_ASSET_THREADS 1
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace th {

struct AssetLoader::State {
    struct Slot {
        bool reading = false;
        bool ready = false;
        bool taken = false;
        std::shared_ptr<const void> value;
        std::string error;
    };

    Reader reader;
    std::map<std::string, Slot, std::less<>> slots;
#ifdef TARNHOLD_ASSET_THREADS
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> queue;  // grows while workers hold references into it
    std::size_t next = 0;
    int running = 0;  // workers not yet at the end of the queue
    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
#endif

    // Reads `path` into its slot; the caller has marked the slot as reading.
    void read(const std::string& path, Slot& slot) {
        std::string error;
        std::shared_ptr<const void> value = reader(path, error);
#ifdef TARNHOLD_ASSET_THREADS
        std::lock_guard lock(mutex);
#endif
        slot.value = std::move(value);
        slot.error = std::move(error);
        slot.ready = true;
#ifdef TARNHOLD_ASSET_THREADS
        ready.notify_all();
#endif
    }

#ifdef TARNHOLD_ASSET_THREADS
    void run() {
        for (;;) {
            std::unique_lock lock(mutex);
            if (stopping || next >= queue.size()) {
                --running;
                return;
            }
            const std::string& path = queue[next++];
            Slot& slot = slots[path];  // map nodes stay put: safe to use unlocked
            if (slot.reading) continue;
            slot.reading = true;
            lock.unlock();
            read(path, slot);
        }
    }
#endif
};

AssetLoader::AssetLoader(Reader reader) : state_(std::make_shared<State>()) { state_->reader = std::move(reader); }

AssetLoader::~AssetLoader() {
#ifdef TARNHOLD_ASSET_THREADS
    state_->stopping = true;
    for (auto& t : state_->threads) t.join();
#endif
}

void AssetLoader::readAhead(std::vector<std::string> paths, int workers) {
#ifdef TARNHOLD_ASSET_THREADS
    State& s = *state_;
    int more = 0;
    {
        std::lock_guard lock(s.mutex);
        for (auto& p : paths) {
            State::Slot& slot = s.slots[p];
            if (slot.taken) slot = State::Slot{};  // handed over earlier: read it again
            s.queue.push_back(std::move(p));
        }
        if (s.running == 0) {
            for (auto& t : s.threads) t.join();  // every one has left its loop
            s.threads.clear();
        }
        more = std::max(workers - s.running, 0);
        s.running += more;
    }
    for (int i = 0; i < more; ++i) {
        state_->threads.emplace_back([s = state_.get()] { s->run(); });
    }
#else
    (void)paths;
    (void)workers;
#endif
}

void AssetLoader::discard(const std::function<bool(const std::string&)>& keep) {
    State& s = *state_;
#ifdef TARNHOLD_ASSET_THREADS
    std::lock_guard lock(s.mutex);
#endif
    for (auto& [path, slot] : s.slots) {
        // Only finished reads: a worker still writes into a slot in hand.
        if (slot.ready && !slot.taken && !keep(path)) slot = State::Slot{};
    }
}

std::shared_ptr<const void> AssetLoader::take(const std::string& path, std::string& error) {
    State& s = *state_;
#ifdef TARNHOLD_ASSET_THREADS
    std::unique_lock lock(s.mutex);
    State::Slot& slot = s.slots[path];
    if (!slot.reading) {
        slot.reading = true;
        lock.unlock();
        s.read(path, slot);
        lock.lock();
    }
    s.ready.wait(lock, [&] { return slot.ready; });
    if (slot.taken) {
        lock.unlock();
        return s.reader(path, error);
    }
#else
    State::Slot& slot = s.slots[path];
    if (!slot.reading) {
        slot.reading = true;
        s.read(path, slot);
    }
    if (slot.taken) return s.reader(path, error);
#endif
    slot.taken = true;
    error = std::move(slot.error);
    return std::move(slot.value);
}

}  // namespace th
