#pragma once
// How much of a range of memory has its pages yet, as the kernel tells (mincore).

#include <cstddef>

namespace test_support {

struct PageCount {
    size_t resident = 0;
    size_t total = 0; // the pages the range touches, part pages at its ends included
};

PageCount resident_pages(const void* data, size_t bytes);

} // namespace test_support
