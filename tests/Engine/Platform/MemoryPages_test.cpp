// Populating pages: fresh memory gets its pages at once, what it held stays, and the part pages at the ends of an
// unaligned range are left to their first touch.

#include "Engine/Platform/MemoryPages.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Support/ResidentPages.h"

using namespace test_support;

namespace {

// Fresh anonymous memory: no page of it is backed until it is touched.
class FreshPages : public testing::Test {
protected:
    void SetUp() override {
        page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        bytes = kPages * page;
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        data = static_cast<unsigned char*>(mapped);
    }
    void TearDown() override { munmap(data, bytes); }

    static constexpr size_t kPages = 64;
    size_t page = 0;
    size_t bytes = 0;
    unsigned char* data = nullptr;
};

TEST_F(FreshPages, AWholeRangeGetsEveryPageAndKeepsWhatItHeld) {
    std::memset(data + 5 * page, 0xAB, 100); // one page written before
    ASSERT_EQ(resident_pages(data, bytes).resident, 1u);

    ASSERT_TRUE(populate_pages(data, bytes));

    const PageCount after = resident_pages(data, bytes);
    EXPECT_EQ(after.resident, kPages);
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned char expected = i >= 5 * page && i < 5 * page + 100 ? 0xAB : 0;
        ASSERT_EQ(data[i], expected) << "byte " << i;
    }
}

TEST_F(FreshPages, AnUnalignedRangeLeavesItsPartPagesAlone) {
    // From the middle of page 2 to the middle of page 10: pages 3 to 9 lie wholly inside.
    ASSERT_TRUE(populate_pages(data + 2 * page + page / 2, 8 * page));
    EXPECT_EQ(resident_pages(data, 3 * page).resident, 0u);
    EXPECT_EQ(resident_pages(data + 3 * page, 7 * page).resident, 7u);
    EXPECT_EQ(resident_pages(data + 10 * page, bytes - 10 * page).resident, 0u);
}

TEST_F(FreshPages, RangesWithoutAWholePageAreLeftAlone) {
    EXPECT_TRUE(populate_pages(nullptr, bytes));
    EXPECT_TRUE(populate_pages(data, 0));
    EXPECT_TRUE(populate_pages(data + 1, page));
    EXPECT_EQ(resident_pages(data, bytes).resident, 0u);
}

// A block from the system has no page until one is touched or the block is populated, reads zero throughout,
// and belongs to one owner at a time.
TEST(ZeroPagesBlock, StaysUnbackedUntilPopulatedAndMovesWhole) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    ZeroPages block(100 * page + 10);
    EXPECT_EQ(resident_pages(block.data(), block.size()).resident, 0u);

    ZeroPages owner(std::move(block));
    EXPECT_EQ(block.data(), nullptr);
    ASSERT_TRUE(owner.populate());
    // Its last page is shared with nothing, but only the whole pages inside the block are populated.
    EXPECT_EQ(resident_pages(owner.data(), owner.size()).resident, 100u);
    const auto* bytes = static_cast<const unsigned char*>(owner.data());
    for (size_t i = 0; i < owner.size(); ++i) {
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
}

} // namespace
