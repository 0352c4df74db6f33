/*
 * Replaces the program's global operator new and delete with malloc and free, so that release()
 * can compare freed blocks with one watched address. The first block found to hold that address
 * ends the watch, then the thread is stored and last the flag. Ask freeingThread() only after
 * freed() has returned true: before that it may hold the thread of an earlier watch.
 */
#include "FreeingThreadProbe.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::uintptr_t> watched{0};
std::atomic<bool> watchedFreed{false};
std::atomic<pthread_t> freedBy{};

void *allocate(std::size_t size)
{
    // malloc(0) may return null, which would be taken for a lack of memory, so an empty request
    // gets one byte.
    if (void *block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void *allocateAligned(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at
    // alignment 64 become 128.
    if (void *block = std::aligned_alloc(align, (size + align - 1) / align * align))
        return block;
    throw std::bad_alloc();
}

void release(void *block) noexcept
{
    if (!block)
        return;
    std::uintptr_t object = watched.load(std::memory_order_acquire);
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    // The object may lie inside the block, hence a range test. The exchange lets one caller claim
    // the watch.
    if (object != 0 && object >= start && object < start + malloc_usable_size(block) &&
        watched.compare_exchange_strong(object, 0)) {
        freedBy.store(pthread_self());
        watchedFreed.store(true, std::memory_order_release);
    }
    std::free(block);
}

} // namespace

namespace FreeingThreadProbe {

void watch(const void *object)
{
    // Cleared before the new address is published, or a free right after it could be erased.
    watchedFreed.store(false);
    watched.store(reinterpret_cast<std::uintptr_t>(object), std::memory_order_release);
}

bool freed()
{
    return watchedFreed.load(std::memory_order_acquire);
}

pthread_t freeingThread()
{
    return freedBy.load();
}

} // namespace FreeingThreadProbe

void *operator new(std::size_t size)
{
    return allocate(size);
}
void *operator new[](std::size_t size)
{
    return allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}
void *operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void operator delete(void *block) noexcept
{
    release(block);
}
void operator delete[](void *block) noexcept
{
    release(block);
}
void operator delete(void *block, std::size_t) noexcept
{
    release(block);
}
void operator delete[](void *block, std::size_t) noexcept
{
    release(block);
}
void operator delete(void *block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void *block, std::align_val_t) noexcept
{
    release(block);
}
void operator delete(void *block, std::size_t, std::align_val_t) noexcept
{
    release(block);
}
void operator delete[](void *block, std::size_t, std::align_val_t) noexcept
{
    release(block);
}
