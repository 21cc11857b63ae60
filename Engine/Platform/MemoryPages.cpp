/*
 * Rounds a range inward to whole pages and asks the kernel to back them, and owns a private
 * anonymous mapping whose pages start zero-filled and unbacked; a move hands the mapping over and
 * leaves the source empty, so only one owner ever unmaps it.
 */
#include "Engine/Platform/MemoryPages.h"

#include <cstdint>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

bool populate_pages(void* data, size_t bytes) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(data);
    // madvise takes whole pages: the part pages at the ends are left to their first touch.
    const uintptr_t first = (begin + page - 1) / page * page;
    // With 4096-byte pages, begin 5000 and 10000 bytes: first is 8192 and end is 15000 rounded
    // down to 12288, so exactly one page is populated.
    const uintptr_t end = (begin + bytes) / page * page;
    // Less than one whole page inside the range counts as success: there is nothing to ask for.
    if (data == nullptr || end <= first) {
        return true;
    }
#ifdef MADV_POPULATE_WRITE
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
    return false;
#endif
}

// A zero size leaves m_data null, so the destructor unmaps nothing and populate() returns true.
ZeroPages::ZeroPages(size_t bytes) : m_size(bytes) {
    if (bytes == 0) {
        return;
    }
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    m_data = mapped;
}

ZeroPages::~ZeroPages() {
    if (m_data != nullptr) {
        munmap(m_data, m_size);
    }
}

ZeroPages::ZeroPages(ZeroPages&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

// Self-move is skipped, or the block would be unmapped and then kept.
ZeroPages& ZeroPages::operator=(ZeroPages&& other) noexcept {
    if (this != &other) {
        if (m_data != nullptr) {
            munmap(m_data, m_size);
        }
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}
