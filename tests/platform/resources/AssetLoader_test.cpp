// The read-ahead loader: each file read once whoever gets to it first, the
// same values and messages as a read on the spot.
#include "platform/resources/AssetLoader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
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
};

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

}  // namespace
}  // namespace th
