#include "platform/draw/CaptureQueue.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/headless/SoftwareRenderer.h"
#include "platform/draw/ImageCodec.h"

#if !defined(__EMSCRIPTEN__) && !defined(TARNHOLD_NO_THREADS)
#define TARNHOLD_CAPTURE_THREADS 1
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#endif

namespace th {
namespace {

// What a capture worker keeps from one job to the next.
struct CaptureTools {
    PixelCache pixels;
    Bitmap frame;
    PngWriter png;
};

// Rasterises and encodes one capture into `file`; false with `error` set.
bool writeCapture(const std::string& file, DrawList& list, int scale, CaptureTools& tools, std::string& error) {
    tools.pixels.restore(list);
    scale = std::clamp(scale, 1, 16);
    const int w = list.width * scale, h = list.height * scale;
    if (tools.frame.width() != w || tools.frame.height() != h) tools.frame = Bitmap(w, h);
    rasterize(list, tools.frame, scale);
    return tools.png.save(file, tools.frame, error);
}

// `to` becomes a copy of `from`, in the storage it already has.
void copyInto(const DrawList& from, DrawList& to) {
    to.width = from.width;
    to.height = from.height;
    to.clearColor = from.clearColor;
    to.vertices.assign(from.vertices.begin(), from.vertices.end());
    to.commands.assign(from.commands.begin(), from.commands.end());
}

}  // namespace

void restorePixels(DrawList& list) {
    // One read per picture, however many commands draw it.
    std::map<const Bitmap*, std::shared_ptr<const Bitmap>> read;
    for (DrawCommand& cmd : list.commands) {
        if (!cmd.texture || cmd.texture->hasPixels()) continue;
        auto [it, fresh] = read.try_emplace(cmd.texture.get());
        if (fresh) it->second = withPixels(cmd.texture);
        if (it->second) cmd.texture = it->second;
        else cmd.vertexCount = 0;
    }
}

void PixelCache::restore(DrawList& list, std::size_t keepFor) {
    ++lists_;
    for (DrawCommand& cmd : list.commands) {
        if (!cmd.texture || cmd.texture->hasPixels()) continue;
        auto [it, fresh] = entries_.try_emplace(cmd.texture->id());
        if (fresh) {
            it->second.pixels = withPixels(cmd.texture);
            ++reads_;
        }
        it->second.lastList = lists_;
        if (it->second.pixels) cmd.texture = it->second.pixels;
        else cmd.vertexCount = 0;
    }
    // Once a second's worth of captures: pictures the frames no longer show go.
    if (lists_ % 60 != 0) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (lists_ - it->second.lastList >= keepFor) it = entries_.erase(it);
        else ++it;
    }
}

#ifdef TARNHOLD_CAPTURE_THREADS

struct CaptureQueue::State {
    struct Job {
        std::uint64_t number;
        std::string path;
        DrawList list;
        int scale;
    };

    std::size_t maxPending;
    std::mutex mutex;
    std::condition_variable work;  // a job waits, the cache is to go, or the queue stops
    std::condition_variable done;  // a job was published
    std::deque<Job> waiting;
    std::vector<DrawList> spare;   // lists of finished jobs, their storage kept
    std::size_t pending = 0;       // jobs waiting or running
    std::uint64_t submitted = 0;   // number of the next job
    std::uint64_t published = 0;   // jobs 0..published-1 are on disk (or failed)
    std::uint64_t cacheEpoch = 0;  // raised by releaseCache
    bool stopping = false;
    std::vector<std::string> errors;
    std::vector<std::thread> threads;

    void run() {
        CaptureTools tools;
        std::uint64_t epoch = 0;
        for (;;) {
            std::unique_lock lock(mutex);
            work.wait(lock, [&] { return stopping || !waiting.empty() || epoch != cacheEpoch; });
            if (epoch != cacheEpoch) {
                epoch = cacheEpoch;
                tools.pixels.clear();
            }
            if (waiting.empty()) {
                if (stopping) return;
                continue;
            }
            Job job = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();

            // Written beside its final name, renamed once it is whole and
            // every earlier job is published: readers never see half a
            // file, nor a later frame before an earlier one.
            const std::string part = job.path + ".part";
            std::string error;
            const bool ok = writeCapture(part, job.list, job.scale, tools, error);
            job.list.commands.clear();  // its textures are released before the wait
            job.list.vertices.clear();

            lock.lock();
            done.wait(lock, [&] { return published == job.number; });
            if (ok) {
                std::error_code ec;
                std::filesystem::rename(part, job.path, ec);
                if (ec) {
                    errors.push_back(job.path + ": cannot finish the file (" + ec.message() + ")");
                    std::filesystem::remove(part, ec);
                }
            } else {
                std::error_code ec;
                std::filesystem::remove(part, ec);
                errors.push_back(error);
            }
            if (spare.size() < maxPending) spare.push_back(std::move(job.list));
            ++published;
            --pending;
            done.notify_all();
        }
    }
};

CaptureQueue::CaptureQueue(std::size_t maxPending, int workers) : state_(std::make_unique<State>()) {
    state_->maxPending = std::max<std::size_t>(maxPending, 1);
    for (int i = 0; i < std::max(workers, 1); ++i) {
        state_->threads.emplace_back([s = state_.get()] { s->run(); });
    }
}

CaptureQueue::~CaptureQueue() {
    finish();
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->work.notify_all();
    for (auto& t : state_->threads) t.join();
}

void CaptureQueue::submit(std::string path, const DrawList& list, int scale) {
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [&] { return state_->pending < state_->maxPending; });
    DrawList copy;
    if (!state_->spare.empty()) {
        copy = std::move(state_->spare.back());
        state_->spare.pop_back();
    }
    lock.unlock();
    copyInto(list, copy);  // outside the lock: the workers go on meanwhile
    lock.lock();
    state_->waiting.push_back({state_->submitted++, std::move(path), std::move(copy), scale});
    ++state_->pending;
    lock.unlock();
    state_->work.notify_one();
}

void CaptureQueue::releaseCache() {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->cacheEpoch;
    }
    state_->work.notify_all();
}

void CaptureQueue::finish() {
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [&] { return state_->pending == 0; });
}

std::vector<std::string> CaptureQueue::takeErrors() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->errors, {});
}

int CaptureQueue::workers() const { return static_cast<int>(state_->threads.size()); }

#else  // no threads: every job at once

struct CaptureQueue::State {
    std::vector<std::string> errors;
    CaptureTools tools;
    DrawList list;
};

CaptureQueue::CaptureQueue(std::size_t, int) : state_(std::make_unique<State>()) {}
CaptureQueue::~CaptureQueue() = default;

void CaptureQueue::submit(std::string path, const DrawList& list, int scale) {
    std::string error;
    copyInto(list, state_->list);
    if (!writeCapture(path, state_->list, scale, state_->tools, error)) state_->errors.push_back(error);
    state_->list.commands.clear();
}

void CaptureQueue::releaseCache() { state_->tools.pixels.clear(); }

void CaptureQueue::finish() {}

std::vector<std::string> CaptureQueue::takeErrors() { return std::exchange(state_->errors, {}); }

int CaptureQueue::workers() const { return 0; }

#endif

}  // namespace th
