// The game's own heap, apart from the drivers that share the process: the
// live bytes handed out by operator new to the program's own code and to the
// C++ standard library it calls (every container, string and picture of the
// game; the picture decoder allocates through operator new too). Memory the
// shared libraries of the system allocate for themselves - the GL driver's
// texture copies and shader compiler, the X and audio libraries - is left
// out; malloc's whole-process count (bench::heapBytes) still holds it.
//
// Replaces the global operator new and delete: include this header in
// exactly one source file of a program (each bench/*.cpp is a program).
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace bench {
namespace gameheap {

// Address ranges of the program itself and of libstdc++: an allocation whose
// immediate caller lies in one of them is the game's.
struct Ranges {
    std::uintptr_t lo[8] = {}, hi[8] = {};
    int count = 0;
    bool ready = false;
};

inline Ranges& ranges() {
    static Ranges r;
    return r;
}

inline int addObject(struct dl_phdr_info* info, std::size_t, void* data) {
    auto& r = *static_cast<Ranges*>(data);
    const char* name = info->dlpi_name;
    const bool program = name == nullptr || name[0] == '\0';
    const bool stdcxx = name != nullptr && std::strstr(name, "libstdc++") != nullptr;
    if (!program && !stdcxx) return 0;
    for (int i = 0; i < info->dlpi_phnum && r.count < 8; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_X) == 0) continue;
        r.lo[r.count] = info->dlpi_addr + ph.p_vaddr;
        r.hi[r.count] = info->dlpi_addr + ph.p_vaddr + ph.p_memsz;
        ++r.count;
    }
    return 0;
}

inline bool fromGame(const void* caller) {
    Ranges& r = ranges();
    if (!r.ready) {
        r.ready = true;  // before the walk: it must not come back here
        dl_iterate_phdr(addObject, &r);
    }
    const auto a = reinterpret_cast<std::uintptr_t>(caller);
    for (int i = 0; i < r.count; ++i) {
        if (a >= r.lo[i] && a < r.hi[i]) return true;
    }
    return false;
}

inline std::atomic<std::int64_t> live{0};
inline std::atomic<std::int64_t> peak{0};

// Every block carries a header: its size when the game's, 0 otherwise.
constexpr std::size_t kHeader = alignof(std::max_align_t);

[[gnu::noinline]] inline void* allocate(std::size_t size, const void* caller, std::size_t align = kHeader) {
    const std::size_t header = align > kHeader ? align : kHeader;
    void* raw = nullptr;
    if (header == kHeader) raw = std::malloc(size + header);
    else if (posix_memalign(&raw, header, size + header) != 0) raw = nullptr;
    if (raw == nullptr) return nullptr;
    auto* p = static_cast<unsigned char*>(raw) + header;
    const std::int64_t counted = fromGame(caller) ? static_cast<std::int64_t>(size) : 0;
    std::memcpy(p - sizeof(std::int64_t), &counted, sizeof counted);
    std::memcpy(p - 2 * sizeof(std::int64_t), &header, sizeof header);
    if (counted != 0) {
        const std::int64_t now = live.fetch_add(counted, std::memory_order_relaxed) + counted;
        std::int64_t was = peak.load(std::memory_order_relaxed);
        while (now > was && !peak.compare_exchange_weak(was, now, std::memory_order_relaxed)) {}
    }
    return p;
}

[[gnu::noinline]] inline void release(void* ptr) {
    if (ptr == nullptr) return;
    auto* p = static_cast<unsigned char*>(ptr);
    std::int64_t counted = 0;
    std::size_t header = 0;
    std::memcpy(&counted, p - sizeof(std::int64_t), sizeof counted);
    std::memcpy(&header, p - 2 * sizeof(std::int64_t), sizeof header);
    if (counted != 0) live.fetch_sub(counted, std::memory_order_relaxed);
    std::free(p - header);
}

}  // namespace gameheap

/// Live bytes the game holds now, and the most it held since the last resetGameHeapPeak().
inline double gameHeapBytes() { return static_cast<double>(gameheap::live.load()); }
inline double gameHeapPeakBytes() { return static_cast<double>(gameheap::peak.load()); }
inline void resetGameHeapPeak() { gameheap::peak.store(gameheap::live.load()); }

}  // namespace bench

#define BENCH_NEW_BODY(size, align)                                                                      \
    void* p = bench::gameheap::allocate((size) == 0 ? 1 : (size), __builtin_return_address(0), (align)); \
    if (p == nullptr) throw std::bad_alloc();                                                            \
    return p;

void* operator new(std::size_t size) { BENCH_NEW_BODY(size, bench::gameheap::kHeader) }
void* operator new[](std::size_t size) { BENCH_NEW_BODY(size, bench::gameheap::kHeader) }
void* operator new(std::size_t size, std::align_val_t a) { BENCH_NEW_BODY(size, static_cast<std::size_t>(a)) }
void* operator new[](std::size_t size, std::align_val_t a) { BENCH_NEW_BODY(size, static_cast<std::size_t>(a)) }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return bench::gameheap::allocate(size == 0 ? 1 : size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return bench::gameheap::allocate(size == 0 ? 1 : size, __builtin_return_address(0));
}
#undef BENCH_NEW_BODY

void operator delete(void* p) noexcept { bench::gameheap::release(p); }
void operator delete[](void* p) noexcept { bench::gameheap::release(p); }
void operator delete(void* p, std::size_t) noexcept { bench::gameheap::release(p); }
void operator delete[](void* p, std::size_t) noexcept { bench::gameheap::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { bench::gameheap::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { bench::gameheap::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { bench::gameheap::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { bench::gameheap::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { bench::gameheap::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { bench::gameheap::release(p); }
