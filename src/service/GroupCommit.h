// Group commit: writes from many request threads queue up, and each worker
// thread takes whatever has queued and commits it as one transaction, so the
// cost of reaching the disk is shared by every write in the batch. A caller
// is told its result only after the commit that holds its write. Each write
// has a deadline: one still queued when it passes fails untried, and a batch
// is given the earliest deadline of its writes, so a caller's wait is bounded
// by its own deadline even behind a batch that hangs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <algorithm>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "service/Storage.h"

namespace th::service {

/// `Worker` holds a connection; `Write` describes one write (a function to
/// run on the worker, or the data to write).
template <class Worker, class Write>
class GroupCommit {
public:
    using Clock = std::chrono::steady_clock;
    /// Runs a batch: begins, writes each, commits, all before `deadline`; one
    /// result per write (a write that was done but not committed is Failed).
    using CommitBatch =
        std::function<std::vector<StoreResult>(Worker&, const std::vector<const Write*>&, Clock::time_point deadline)>;

    /// Work a worker does after each batch, once its callers have their
    /// results (upkeep that should delay no answer).
    using AfterBatch = std::function<void(Worker&)>;

    GroupCommit(std::vector<std::unique_ptr<Worker>> workers, CommitBatch commit, std::size_t maxBatch,
                AfterBatch after = {})
        : workers_(std::move(workers)), commit_(std::move(commit)), after_(std::move(after)), maxBatch_(maxBatch) {
        for (auto& w : workers_) threads_.emplace_back([this, worker = w.get()] { loop(*worker); });
    }
    ~GroupCommit() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();  // the workers drain the queue before they end
    }
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    /// Queues `write` and waits for the commit that holds it, or for
    /// `deadline` to pass while it is still queued (Failed).
    StoreResult submit(Write write, Clock::time_point deadline = Clock::time_point::max()) {
        Job job{std::move(write), {}, deadline};
        std::future<StoreResult> result = job.done.get_future();
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return StoreResult::Failed;
            queue_.push_back(std::move(job));
        }
        cv_.notify_one();
        return result.get();
    }

private:
    struct Job {
        Write write;
        std::promise<StoreResult> done;
        Clock::time_point deadline;
    };

    void loop(Worker& worker) {
        for (;;) {
            std::vector<Job> batch;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping, and nothing left to write
                const Clock::time_point now = Clock::now();
                while (!queue_.empty() && batch.size() < maxBatch_) {
                    Job job = std::move(queue_.front());
                    queue_.pop_front();
                    if (job.deadline <= now) job.done.set_value(StoreResult::Failed);
                    else batch.push_back(std::move(job));
                }
            }
            if (batch.empty()) continue;
            std::vector<const Write*> writes;
            Clock::time_point deadline = Clock::time_point::max();
            for (Job& j : batch) {
                writes.push_back(&j.write);
                deadline = std::min(deadline, j.deadline);
            }
            std::vector<StoreResult> results = commit_(worker, writes, deadline);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                batch[i].done.set_value(i < results.size() ? results[i] : StoreResult::Failed);
            }
            if (after_) after_(worker);
        }
    }

    std::vector<std::unique_ptr<Worker>> workers_;
    CommitBatch commit_;
    AfterBatch after_;
    std::size_t maxBatch_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // last: start once everything above is set up
};

}  // namespace th::service
