// The read-ahead loader: each file read once whoever gets to it first, the
// same values and messages as a read on the spot.
#include "platform/resources/AssetLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace th {
namespace {

// A reader over made-up paths: "bad*" fails, anything else reads as its own
// name. Counts its calls per path.
struct CountingReader {
    std::mutex mutex;
    std::map<std::string, int> calls;

    AssetLoader::Reader reader() {
        return [this](const std::string& path, std::string& error) -> std::shared_ptr<const void> {
            {
                std::lock_guard lock(mutex);
                ++calls[path];
            }
            if (path.rfind("bad", 0) == 0) {
                error = path + ": cannot read";
                return nullptr;
            }
            return std::make_shared<const std::string>("value of " + path);
        };
    }
    std::size_t readSoFar() {
        std::lock_guard lock(mutex);
        std::size_t n = 0;
        for (const auto& [path, count] : calls) n += static_cast<std::size_t>(count);
        return n;
    }
};

// Polls `done` for up to five seconds (workers run at their own pace).
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

std::string valueOf(const std::shared_ptr<const void>& v) {
    return v ? *static_cast<const std::string*>(v.get()) : "(none)";
}

TEST(AssetLoader, EveryFileIsReadOnceAheadOrOnTheSpot) {
    CountingReader counting;
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) paths.push_back((i % 17 == 0 ? "bad" : "file") + std::to_string(i));
    {
        AssetLoader loader(counting.reader());
        loader.readAhead(paths, 2);
        // Taken in the opposite order, racing the workers from the far end.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
            std::string error;
            const auto value = loader.take(*it, error);
            if (it->rfind("bad", 0) == 0) {
                EXPECT_EQ(value, nullptr);
                EXPECT_EQ(error, *it + ": cannot read");
            } else {
                EXPECT_EQ(valueOf(value), "value of " + *it);
                EXPECT_EQ(error, "");
            }
        }
        std::string error;
        EXPECT_EQ(valueOf(loader.take("elsewhere", error)), "value of elsewhere")
            << "paths not read ahead are read on the spot";
        EXPECT_EQ(valueOf(loader.take("file1", error)), "value of file1") << "a second take reads again";
    }
    for (const auto& p : paths) EXPECT_EQ(counting.calls[p], p == "file1" ? 2 : 1) << p;
}

// Later batches queue behind earlier ones; a path handed over and queued
// again is read again; discarded values are read again when taken.
TEST(AssetLoader, LaterBatchesAndDiscardedValuesAreReadAgain) {
    CountingReader counting;
    {
        AssetLoader loader(counting.reader());
        std::string error;
        loader.readAhead({"a", "b", "c"}, 2);
        EXPECT_EQ(valueOf(loader.take("a", error)), "value of a");
        loader.readAhead({"a", "d"}, 2);
        EXPECT_EQ(valueOf(loader.take("d", error)), "value of d");
        EXPECT_EQ(valueOf(loader.take("a", error)), "value of a");
        EXPECT_EQ(valueOf(loader.take("b", error)), "value of b");  // waits for the first batch's worker
        loader.discard([](const std::string& p) { return p != "c"; });
        EXPECT_EQ(valueOf(loader.take("c", error)), "value of c");
    }
    EXPECT_EQ(counting.calls["a"], 2);
    EXPECT_EQ(counting.calls["b"], 1);
    EXPECT_EQ(counting.calls["d"], 1);
    EXPECT_GE(counting.calls["c"], 1);
    EXPECT_LE(counting.calls["c"], 2) << "read again only when its value had been read ahead and discarded";
}

// With a hold limit the workers pause while the values not yet taken come to
// it, go on as values are taken, and skip queued paths that were discarded.
TEST(AssetLoader, ReadsAheadNoMoreThanTheHoldLimit) {
    CountingReader counting;
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) paths.push_back("file" + std::to_string(i));
    {
        AssetLoader loader(counting.reader());
        loader.setHoldLimit(3, [](const void*) { return std::size_t{1}; });
        loader.readAhead(paths, 2);
        // Each worker looks at the limit before it starts a read: at most
        // one read per worker past it.
        ASSERT_TRUE(eventually([&] { return counting.readSoFar() >= 3; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_LE(counting.readSoFar(), 4u) << "workers went on past the hold limit";
        std::string error;
        EXPECT_EQ(valueOf(loader.take("file0", error)), "value of file0");
        EXPECT_EQ(valueOf(loader.take("file1", error)), "value of file1");
        EXPECT_TRUE(eventually([&] { return counting.readSoFar() >= 5; })) << "taking values makes room";
        // Everything still queued but file9 is dropped: the workers skip it.
        loader.discard([](const std::string& p) { return p == "file9"; });
        EXPECT_TRUE(eventually([&] {
            std::lock_guard lock(counting.mutex);
            return counting.calls.count("file9") > 0;
        }));
        EXPECT_EQ(valueOf(loader.take("file9", error)), "value of file9");
        for (const auto& p : paths) EXPECT_EQ(valueOf(loader.take(p, error)), "value of " + p) << "read on the spot";
    }
    for (const auto& p : paths) EXPECT_LE(counting.calls[p], 2) << p;
    // At most six reads had started by the discard (two taken, three held,
    // one in hand): file8 was still queued, skipped, and read once, on the spot.
    EXPECT_EQ(counting.calls["file8"], 1);
    EXPECT_EQ(counting.calls["file9"], 2) << "read ahead once, then again after its value was taken";
}

// Queued files are read before they are taken: by the workers, or without
// threads when the main loop hands over idle time (readAheadIdle), file by
// file and within the hold limit either way.
TEST(AssetLoader, ReadsQueuedFilesBeforeTheyAreTaken) {
    CountingReader counting;
    {
        AssetLoader loader(counting.reader());
        loader.setHoldLimit(2, [](const void*) { return std::size_t{1}; });
        loader.readAhead({"a", "bad", "c", "d"}, 1);
        while (AssetLoader::readAheadIdle([] { return true; })) {}
        // A failed read holds nothing: a, bad and c fill the limit.
        ASSERT_TRUE(eventually([&] { return counting.readSoFar() >= 3; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(counting.readSoFar(), 3u);
        EXPECT_FALSE(AssetLoader::canReadAheadIdle()) << "nothing more may be read until a value is taken";
        std::string error;
        EXPECT_EQ(valueOf(loader.take("a", error)), "value of a");
        AssetLoader::readAheadIdle([] { return false; });
        EXPECT_TRUE(eventually([&] { return counting.readSoFar() >= 4; })) << "taking a value makes room for d";
        EXPECT_EQ(loader.take("bad", error), nullptr);
        EXPECT_EQ(error, "bad: cannot read") << "the message of a read ahead comes with the take";
        EXPECT_EQ(valueOf(loader.take("c", error)), "value of c");
        EXPECT_EQ(valueOf(loader.take("d", error)), "value of d");
        EXPECT_FALSE(AssetLoader::canReadAheadIdle());
    }
    for (const auto& [path, calls] : counting.calls) EXPECT_EQ(calls, 1) << path;
}

// Files wanted within a frame are read before the queue and whatever the
// hold limit; those already queued are still read once.
TEST(AssetLoader, ReadsSoonFilesFirstWhateverTheHold) {
    CountingReader counting;
    {
        AssetLoader loader(counting.reader());
        loader.setHoldLimit(1, [](const void*) { return std::size_t{1}; });
        loader.readAhead({"a", "b", "c"}, 1);
        while (AssetLoader::readAheadIdle([] { return true; })) {}
        ASSERT_TRUE(eventually([&] { return counting.readSoFar() >= 1; }));
        loader.readSoon({"x", "b"}, 2);
        while (AssetLoader::readAheadIdle([] { return false; })) {}
        ASSERT_TRUE(eventually([&] { return counting.readSoFar() >= 3; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            std::lock_guard lock(counting.mutex);
            EXPECT_EQ(counting.calls.count("x"), 1u);
            EXPECT_EQ(counting.calls.count("b"), 1u);
            EXPECT_EQ(counting.calls.count("c"), 0u) << "the hold still holds back the queue";
        }
        std::string error;
        for (const char* p : {"x", "b", "a", "c"})
            EXPECT_EQ(valueOf(loader.take(p, error)), std::string("value of ") + p);
    }
    for (const auto& [path, calls] : counting.calls) EXPECT_EQ(calls, 1) << path;
}

TEST(AssetLoader, StopsReadingAheadWhenDestroyed) {
    CountingReader counting;
    std::vector<std::string> paths(100000, "same");
    for (std::size_t i = 0; i < paths.size(); ++i) paths[i] += std::to_string(i);
    {
        AssetLoader loader(counting.reader());
        loader.readAhead(paths, 1);
    }  // returns without reading the whole list
    EXPECT_LT(counting.calls.size(), paths.size());
}

TEST(AssetLoader, KeepsNoBookkeepingOfFilesItHandedOver) {
    // Scene after scene asks for the same files again, reads some ahead,
    // discards some, wants some soon: what the loader tracks stays the size
    // of one scene's files (it once grew by every call).
    CountingReader counting;
    AssetLoader loader(counting.reader());
    loader.setHoldLimit(2, [](const void*) { return std::size_t{1}; });
    const std::vector<std::string> scene{"sea", "boat", "chest", "bad-flag", "cloud"};
    std::size_t most = 0;
    for (int load = 0; load < 2000; ++load) {
        loader.readAhead(scene, 2);
        loader.readSoon({scene[static_cast<std::size_t>(load) % scene.size()]}, 2);
        std::string error;
        for (std::size_t i = 0; i < scene.size(); i += 2) loader.take(scene[i], error);
        if (load % 3 == 0) loader.discard([](const std::string& path) { return path == "boat"; });
        most = std::max(most, loader.trackedEntries());
    }
    EXPECT_LE(most, 4 * scene.size());
    std::string error;
    EXPECT_EQ(valueOf(loader.take("boat", error)), "value of boat") << "what is tracked still reads as before";
}

}  // namespace
}  // namespace th
