#include "engine/platform/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "engine/core/sanitizers.h"

namespace engine::heap {

void Configure(size_t reserve) {
    // By default each large buffer gets fresh pages from the kernel (mapped, zeroed,
    // faulted in one by one) and hands them back when freed; kept in the heap, the next
    // buffer reuses them.
    constexpr size_t kMmapThreshold = size_t(32) << 20;
    mallopt(M_MMAP_THRESHOLD, int(kMmapThreshold));
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#if !SWEETINK_ASAN
    // A start-up touches some twenty megabytes of fresh heap, and each 4 KB page costs a
    // fault; a 2 MB page costs one fault for 512 of them. Growing the heap once and
    // marking that range puts the next allocations on large pages when they are first
    // written; the freed block stays in the heap (trim threshold above), so the range is
    // not given back.
    if (reserve == 0 || reserve >= kMmapThreshold) return;
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    void* block = std::malloc(reserve);
    if (!block) return;
    uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kLarge - 1) & ~(kLarge - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + reserve) & ~(kLarge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    std::free(block);
#else
    (void)reserve;
#endif
}

}  // namespace engine::heap
