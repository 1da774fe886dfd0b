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
namespace {
#ifndef TARNHOLD_ASSET_THREADS
// The live loaders, in the order they were made, for readAheadIdle().
std::vector<AssetLoader*>& liveLoaders() {
    static std::vector<AssetLoader*> loaders;
    return loaders;
}
#endif
}  // namespace

struct AssetLoader::State {
    struct Slot {
        bool reading = false;
        bool ready = false;
        bool taken = false;
        bool skip = false;      // queued, then discarded before a worker came to it
        std::size_t bytes = 0;  // of the value, while ready and not taken
        std::shared_ptr<const void> value;
        std::string error;
    };

    Reader reader;
    Sizer sizer;
    std::size_t holdLimit = static_cast<std::size_t>(-1);
    std::size_t held = 0;  // bytes of the values ready and not taken
    std::map<std::string, Slot, std::less<>> slots;
    std::deque<std::string> queue;  // to read ahead, in order
    std::size_t next = 0;           // the first path of the queue nobody has come to
    std::deque<std::string> soon;   // wanted within a frame or so: read first, whatever the hold
#ifdef TARNHOLD_ASSET_THREADS
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable room;  // the held bytes went down, or stopping
    int running = 0;               // workers not yet at the end of the queue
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
        slot.bytes = slot.value && sizer ? sizer(slot.value.get()) : 0;
        held += slot.bytes;
#ifdef TARNHOLD_ASSET_THREADS
        ready.notify_all();
#endif
    }

#ifndef TARNHOLD_ASSET_THREADS
    // Whether a queued path is still to be read and the hold limit leaves
    // room; passes over the queued paths read (or skipped) meanwhile.
    bool canReadNext() {
        while (!soon.empty() && !wanted(soon.front())) soon.pop_front();
        if (!soon.empty()) return true;
        while (next < queue.size()) {
            const Slot& slot = slots[queue[next]];
            if (!slot.reading && !slot.skip) break;
            ++next;
        }
        if (next == queue.size()) {
            queue.clear();
            next = 0;
            return false;
        }
        return held < holdLimit;
    }
    // Reads the next queued path when canReadNext(); false when it read nothing.
    bool readNext() {
        if (!canReadNext()) return false;
        const std::string path = takeNextPath();
        Slot& slot = slots[path];
        slot.reading = true;
        read(path, slot);
        return true;
    }
#endif

    // The next path to read: those wanted soon first, then the queue's;
    // the caller knows there is one.
    std::string takeNextPath() {
        if (soon.empty()) return queue[next++];
        std::string path = std::move(soon.front());
        soon.pop_front();
        return path;
    }

    // Whether a path queued to be read still needs a reader.
    bool wanted(const std::string& path) {
        const Slot& slot = slots[path];
        return !slot.reading && !slot.skip;
    }

    // Queues `paths` (at the back of the read-ahead, or with `first` among
    // the paths read first, whatever the hold) for up to `workers` threads;
    // a path handed over earlier is read again.
    void enqueue(std::vector<std::string>& paths, bool first, int workers) {
#ifdef TARNHOLD_ASSET_THREADS
        std::unique_lock lock(mutex);
#endif
        for (auto& p : paths) {
            Slot& slot = slots[p];
            if (slot.taken) slot = Slot{};
            slot.skip = false;
            (first ? soon : queue).push_back(std::move(p));
        }
#ifdef TARNHOLD_ASSET_THREADS
        room.notify_all();  // waiting workers may read paths wanted soon
        startWorkers(lock, workers);
#else
        (void)workers;
#endif
    }

#ifdef TARNHOLD_ASSET_THREADS
    void run() {
        for (;;) {
            std::unique_lock lock(mutex);
            room.wait(lock, [&] { return stopping || !soon.empty() || next >= queue.size() || held < holdLimit; });
            if (stopping || (soon.empty() && next >= queue.size())) {
                --running;
                return;
            }
            const std::string path = takeNextPath();
            Slot& slot = slots[path];  // map nodes stay put: safe to use unlocked
            if (slot.reading || slot.skip) continue;
            slot.reading = true;
            lock.unlock();
            read(path, slot);
        }
    }

    // Starts workers until `workers` run; the caller holds `lock`, which
    // this lets go of.
    void startWorkers(std::unique_lock<std::mutex>& lock, int workers) {
        if (running == 0) {
            for (auto& t : threads) t.join();  // every one has left its loop
            threads.clear();
        }
        const int more = std::max(workers - running, 0);
        running += more;
        lock.unlock();
        for (int i = 0; i < more; ++i) threads.emplace_back([this] { run(); });
    }
#endif
};

AssetLoader::AssetLoader(Reader reader) : state_(std::make_shared<State>()) {
    state_->reader = std::move(reader);
#ifndef TARNHOLD_ASSET_THREADS
    liveLoaders().push_back(this);
#endif
}

void AssetLoader::setHoldLimit(std::size_t bytes, Sizer sizer) {
#ifdef TARNHOLD_ASSET_THREADS
    std::lock_guard lock(state_->mutex);
#endif
    state_->holdLimit = bytes;
    state_->sizer = std::move(sizer);
#ifdef TARNHOLD_ASSET_THREADS
    state_->room.notify_all();
#endif
}

AssetLoader::~AssetLoader() {
#ifdef TARNHOLD_ASSET_THREADS
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->room.notify_all();
    for (auto& t : state_->threads) t.join();
#else
    std::erase(liveLoaders(), this);
#endif
}

bool AssetLoader::readAheadIdle(const std::function<bool()>& enough) {
#ifdef TARNHOLD_ASSET_THREADS
    (void)enough;
    return false;
#else
    // One file of each loader in turn, as the workers of each would read side by side.
    for (bool read = true; read;) {
        read = false;
        for (std::size_t i = 0; i < liveLoaders().size(); ++i) {
            if (!liveLoaders()[i]->state_->readNext()) continue;
            read = true;
            if (enough()) return canReadAheadIdle();
        }
    }
    return false;
#endif
}

bool AssetLoader::canReadAheadIdle() {
#ifdef TARNHOLD_ASSET_THREADS
    return false;
#else
    return std::any_of(liveLoaders().begin(), liveLoaders().end(),
                       [](const AssetLoader* l) { return l->state_->canReadNext(); });
#endif
}

void AssetLoader::readAhead(std::vector<std::string> paths, int workers) { state_->enqueue(paths, false, workers); }

void AssetLoader::readSoon(std::vector<std::string> paths, int workers) { state_->enqueue(paths, true, workers); }

void AssetLoader::discard(const std::function<bool(const std::string&)>& keep) {
    State& s = *state_;
#ifdef TARNHOLD_ASSET_THREADS
    std::lock_guard lock(s.mutex);
#endif
    for (auto& [path, slot] : s.slots) {
        if (slot.taken || keep(path)) continue;
        // Only finished reads: a worker still writes into a slot in hand.
        if (slot.ready) {
            s.held -= slot.bytes;
            slot = State::Slot{};
        } else if (!slot.reading) {
            slot.skip = true;
        }
    }
#ifdef TARNHOLD_ASSET_THREADS
    s.room.notify_all();
#endif
}

bool AssetLoader::ready(const std::string& path) const {
    State& s = *state_;
#ifdef TARNHOLD_ASSET_THREADS
    std::lock_guard lock(s.mutex);
#endif
    auto it = s.slots.find(path);
    return it != s.slots.end() && it->second.ready && !it->second.taken;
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
    s.held -= slot.bytes;
    slot.bytes = 0;
#ifdef TARNHOLD_ASSET_THREADS
    s.room.notify_all();
#endif
    error = std::move(slot.error);
    return std::move(slot.value);
}

}  // namespace th
