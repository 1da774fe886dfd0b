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
    std::free(touch(std::size_t{16} << 20));  // by default this would raise the limit to 16 MB
    const std::size_t before = mallinfo2().hblkhd;
    void* picture = touch(std::size_t{1} << 20);
    EXPECT_GE(mallinfo2().hblkhd, before + (std::size_t{1} << 20)) << "a 1 MB picture came from an arena";
    std::free(picture);
    EXPECT_EQ(mallinfo2().hblkhd, before) << "its pages went back to the system";
    th::releaseFreeHeap();
#endif
}

}  // namespace
