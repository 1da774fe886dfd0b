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

// Rasterises and encodes one capture into `file`; false with `error` set.
bool writeCapture(const std::string& file, DrawList& list, int scale, std::string& error) {
    restorePixels(list);
    return savePng(file, rasterize(list, scale), error);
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
    std::condition_variable work;  // a job waits, or the queue stops
    std::condition_variable done;  // a job was published
    std::deque<Job> waiting;
    std::size_t pending = 0;      // jobs waiting or running
    std::uint64_t submitted = 0;  // number of the next job
    std::uint64_t published = 0;  // jobs 0..published-1 are on disk (or failed)
    bool stopping = false;
    std::vector<std::string> errors;
    std::vector<std::thread> threads;

    void run() {
        for (;;) {
            std::unique_lock lock(mutex);
            work.wait(lock, [&] { return stopping || !waiting.empty(); });
            if (waiting.empty()) return;
            Job job = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();

            // Written beside its final name, renamed once it is whole and
            // every earlier job is published: readers never see half a
            // file, nor a later frame before an earlier one.
            const std::string part = job.path + ".part";
            std::string error;
            const bool ok = writeCapture(part, job.list, job.scale, error);
            job.list = DrawList{};  // its textures are released before the wait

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
            ++published;
            --pending;
            done.notify_all();
        }
    }
};

CaptureQueue::CaptureQueue(std::size_t maxPending, int workers) : state_(std::make_unique<State>()) {
    state_->maxPending = std::max<std::size_t>(maxPending, 1);
    if (workers <= 0) {
        // Rasterising and encoding a frame takes two to three frames' time:
        // up to six workers keep up with 60 frames a second, leaving a core
        // to the main thread and one to the rest of the machine.
        const int cores = static_cast<int>(std::thread::hardware_concurrency());
        workers = std::clamp(cores - 2, 1, 6);
    }
    for (int i = 0; i < workers; ++i) {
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

void CaptureQueue::submit(std::string path, DrawList list, int scale) {
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [&] { return state_->pending < state_->maxPending; });
    state_->waiting.push_back({state_->submitted++, std::move(path), std::move(list), scale});
    ++state_->pending;
    lock.unlock();
    state_->work.notify_one();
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
};

CaptureQueue::CaptureQueue(std::size_t, int) : state_(std::make_unique<State>()) {}
CaptureQueue::~CaptureQueue() = default;

void CaptureQueue::submit(std::string path, DrawList list, int scale) {
    std::string error;
    if (!writeCapture(path, list, scale, error)) state_->errors.push_back(error);
}

void CaptureQueue::finish() {}

std::vector<std::string> CaptureQueue::takeErrors() { return std::exchange(state_->errors, {}); }

int CaptureQueue::workers() const { return 0; }

#endif

}  // namespace th
