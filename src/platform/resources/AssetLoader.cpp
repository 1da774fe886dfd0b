#include "platform/resources/AssetLoader.h"

#include <map>
#include <utility>

#include "platform/sdl/SdlThreads.h"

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
    std::vector<std::string> queue;
    std::size_t next = 0;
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
            if (stopping || next >= queue.size()) return;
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
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->threads.empty()) return;  // once per loader
        state_->queue = std::move(paths);
        for (const auto& p : state_->queue) state_->slots.try_emplace(p);
    }
    for (int i = 0; i < workers; ++i) {
        state_->threads.emplace_back([s = state_.get()] {
            s->run();
            releaseSdlThreadData();  // the picture codec runs on SDL
        });
    }
#else
    (void)paths;
    (void)workers;
#endif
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
