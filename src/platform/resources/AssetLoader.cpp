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
        bool inQueue = false;   // listed in `queue`
        bool inSoon = false;    // listed in `soon`
        int waiters = 0;        // takes waiting for a worker's read of it
        std::size_t bytes = 0;  // of the value, while ready and not taken
        std::shared_ptr<const void> value;
        std::string error;
    };

    Reader reader;
    Sizer sizer;
    std::size_t holdLimit = static_cast<std::size_t>(-1);
    std::size_t held = 0;  // bytes of the values ready and not taken
    // A slot lives while it is listed in a queue, in hand, or holds a value
    // not taken (see prune): a run that loads scenes for hours keeps no
    // more slots and queued paths than its data has files.
    std::map<std::string, Slot, std::less<>> slots;
    std::deque<std::string> queue;  // to read ahead, in order, each path once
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
        dropUnwanted();
        if (!soon.empty()) return true;
        return !queue.empty() && held < holdLimit;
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

    // Empties `slot` for a read of its path again; where it is listed (and
    // who waits for it) stays as it is.
    static void clear(Slot& slot) {
        Slot fresh;
        fresh.inQueue = slot.inQueue;
        fresh.inSoon = slot.inSoon;
        fresh.waiters = slot.waiters;
        slot = std::move(fresh);
    }

    // Takes the front path of `list` off it.
    std::string popFront(std::deque<std::string>& list) {
        std::string path = std::move(list.front());
        list.pop_front();
        Slot& slot = slots[path];
        (&list == &soon ? slot.inSoon : slot.inQueue) = false;
        return path;
    }

    // The next path to read: those wanted soon first, then the queue's;
    // the caller knows there is one.
    std::string takeNextPath() { return popFront(soon.empty() ? queue : soon); }

    // Whether a path queued to be read still needs a reader.
    bool wanted(const std::string& path) {
        const Slot& slot = slots[path];
        return !slot.reading && !slot.skip;
    }

    // Takes the paths at the front of both lists that need no reader off them.
    void dropUnwanted() {
        for (auto* list : {&soon, &queue}) {
            while (!list->empty() && !wanted(list->front())) prune(popFront(*list));
        }
    }

    // Forgets the slot of `path` when nothing needs it any more: no list
    // names it, no reader has it in hand, and it holds no value to take.
    // (A later take or readAhead of the path starts a fresh slot, which is
    // what a taken slot would do too.)
    void prune(const std::string& path) {
        auto it = slots.find(path);
        if (it == slots.end()) return;
        const Slot& slot = it->second;
        if (slot.inQueue || slot.inSoon || slot.waiters > 0) return;
        if (slot.taken || (!slot.reading && !slot.ready)) slots.erase(it);
    }

    // Prunes every slot (see prune), for the end of a read-ahead.
    void pruneAll() {
        for (auto it = slots.begin(); it != slots.end();) {
            const Slot& slot = it->second;
            const bool idle =
                !slot.inQueue && !slot.inSoon && slot.waiters == 0 && (slot.taken || (!slot.reading && !slot.ready));
            it = idle ? slots.erase(it) : std::next(it);
        }
    }

    // Queues `paths` (at the back of the read-ahead, or with `first` among
    // the paths read first, whatever the hold) for up to `workers` threads;
    // a path handed over earlier is read again.
    void enqueue(std::vector<std::string>& paths, bool first, int workers) {
#ifdef TARNHOLD_ASSET_THREADS
        std::unique_lock lock(mutex);
#endif
        // What was taken since the last call is forgotten first, so the
        // slots never outgrow the files being read.
        dropUnwanted();
        pruneAll();
        for (auto& p : paths) {
            Slot& slot = slots[p];
            if (slot.taken) clear(slot);
            slot.skip = false;
            if (slot.reading) continue;  // in hand or read: nothing to queue
            bool& listed = first ? slot.inSoon : slot.inQueue;
            if (listed) continue;
            listed = true;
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
            room.wait(lock, [&] { return stopping || !soon.empty() || queue.empty() || held < holdLimit; });
            dropUnwanted();
            if (stopping || (soon.empty() && queue.empty())) {
                --running;
                return;
            }
            if (soon.empty() && held >= holdLimit) continue;  // what dropUnwanted left waits for room
            const std::string path = takeNextPath();
            Slot& slot = slots[path];  // map nodes stay put while in hand (see prune): safe to use unlocked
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
            State::clear(slot);
            slot.skip = slot.inQueue || slot.inSoon;  // read again only when asked for again
        } else if (!slot.reading) {
            slot.skip = true;
        }
    }
#ifdef TARNHOLD_ASSET_THREADS
    s.room.notify_all();
#endif
}

std::size_t AssetLoader::trackedEntries() const {
    State& s = *state_;
#ifdef TARNHOLD_ASSET_THREADS
    std::lock_guard lock(s.mutex);
#endif
    return s.slots.size() + s.queue.size() + s.soon.size();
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
    ++slot.waiters;
    s.ready.wait(lock, [&] { return slot.ready; });
    --slot.waiters;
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
