// The allocator options the game sets at start-up. What matters is that a
// large block freed goes back to the system however large the blocks before
// it were (glibc's default raises its map-alone size to the largest block
// freed, and then keeps pictures' pages after they are freed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/core/HeapTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TH_HEAP_IS_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TH_HEAP_IS_SANITIZERS 1
#endif
#endif

namespace {

TEST(HeapTuning, ABlockFreedAfterALargerOneIsStillMappedOnItsOwn) {
#if !defined(__GLIBC__) || defined(TH_HEAP_IS_SANITIZERS)
    GTEST_SKIP() << "glibc's own allocator only (the sanitizers bring their own)";
#else
    th::tuneHeap();
    EXPECT_FALSE(th::tuneHeap()) << "a second call changes nothing";
    auto touch = [](std::size_t n) {
        void* p = std::malloc(n);
        std::memset(p, 1, n);
        return p;
    };
    // By default freeing this raises the limit to 24 MB. (A block is carved
    // from a free chunk of an arena when one is large enough, whatever the
    // limit: the sizes are above any such chunk this process may hold.)
    std::free(touch(std::size_t{24} << 20));
    const std::size_t before = mallinfo2().hblkhd;
    void* picture = touch(std::size_t{16} << 20);
    EXPECT_GE(mallinfo2().hblkhd, before + (std::size_t{16} << 20)) << "a 16 MB picture came from an arena";
    std::free(picture);
    EXPECT_EQ(mallinfo2().hblkhd, before) << "its pages went back to the system";
#endif
}

}  // namespace
