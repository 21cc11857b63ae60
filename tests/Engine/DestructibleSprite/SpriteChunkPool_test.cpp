/*
 * Checks the pool that hands out fixed-size chunk slots from layered atlas pages. Slots go lowest
 * first, each with its texel, uv and layer. Frees take effect only in apply_pending, where they
 * merge into half-open free ranges and release empty pages. Marks made between applies combine
 * into one pending op per chunk. A full pool throws, and in checked builds a chunk from outside
 * the pool stops the program.
 */
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Common/Assets/SpriteAsset.h"
#include "Engine/Assert.h"
#include "Engine/DestructibleSprite/Cell.h"
#include "Engine/DestructibleSprite/SpriteChunkPool.h"

TEST(SpriteChunkPool, SlotsAreHandedOutLowestFirstWithTheirAtlasPlace) {
    SpriteChunkPool pool(32, 1024, 32);
    // With 32-cell chunks on a 1024-texel side, a page holds 32 x 32 = 1024 slots, and 32 pages
    // give 32768.
    EXPECT_EQ(pool.slot_count(), 32768u);
    // Free ranges are half-open [begin, end), so the untouched pool is one range.
    EXPECT_EQ(pool.free_ranges(), (std::vector<SlotRange>{{0, 32768}}));
    SpriteChunk* a = pool.allocate_slot();
    SpriteChunk* b = pool.allocate_slot();
    SpriteChunk* c = pool.allocate_slot();
    EXPECT_EQ(a->slot, 0u);
    EXPECT_EQ(b->slot, 1u);
    EXPECT_EQ(c->slot, 2u);
    // Slots run along a row 32 texels apart: slot 2 sits at x = 64, which as a uv is 2/32 of the
    // page width.
    EXPECT_EQ(a->texel, glm::ivec2(0, 0));
    EXPECT_EQ(b->texel, glm::ivec2(32, 0));
    EXPECT_EQ(c->texel, glm::ivec2(64, 0));
    EXPECT_EQ(c->uv, glm::vec2(2.0f / 32.0f, 0.0f));
    EXPECT_EQ(c->layer, 0u);
    EXPECT_EQ(c->colors.size(), 1024u);
    EXPECT_EQ(c->flags.size(), 1024u);
    for (uint32_t i = 3; i < 1025; ++i) {
        SpriteChunk* s = pool.allocate_slot();
        // Slot 32 is the first past a 32-slot row, so it wraps to the next row at y = 32.
        if (s->slot == 32) {
            EXPECT_EQ(s->texel, glm::ivec2(0, 32));
            EXPECT_EQ(s->uv, glm::vec2(0.0f, 1.0f / 32.0f));
        }
        // Slot 1024 is the first of the second page: back at the page origin, on layer 1.
        if (s->slot == 1024) {
            EXPECT_EQ(s->texel, glm::ivec2(0, 0));
            EXPECT_EQ(s->layer, 1u);
            EXPECT_EQ(s->layer_f, 1.0f);
        }
    }
    EXPECT_EQ(pool.slots_in_use(), 1025u);
    EXPECT_EQ(pool.pages_in_use(), 2u);
}

TEST(SpriteChunkPool, ReleasedSlotsMergeIntoRanges) {
    SpriteChunkPool pool(32, 1024, 32);
    SpriteChunk* s0 = pool.allocate_slot();
    SpriteChunk* s1 = pool.allocate_slot();
    SpriteChunk* s2 = pool.allocate_slot();
    pool.apply_pending();
    pool.mark_freed(s1);
    pool.apply_pending();
    pool.mark_freed(s0);
    pool.apply_pending();
    // Freeing slot 1 and then slot 0 joins them into [0, 2); slot 2 is still held, so the rest
    // starts at 3.
    EXPECT_EQ(pool.free_ranges(), (std::vector<SlotRange>{{0, 2}, {3, 32768}}));
    pool.mark_freed(s2);
    pool.apply_pending();
    EXPECT_EQ(pool.free_ranges(), (std::vector<SlotRange>{{0, 32768}}));
    EXPECT_EQ(pool.slots_in_use(), 0u);
    // The last slot of a page frees the page.
    EXPECT_EQ(pool.pages_in_use(), 0u);
}

TEST(SpriteChunkPool, FreshSlotsAreZeroedAndDataIsCopied) {
    SpriteChunkPool pool(32, 1024, 32);
    SpriteChunk* a = pool.allocate_slot();
    a->colors[5] = 0xDEADBEEF;
    a->flags[5] = 3;
    a->side_cells.push_back({{0, 0}, 5});
    // Writing, freeing and applying makes the next allocation reuse slot 0, which must then clear
    // what was written.
    pool.mark_freed(a);
    pool.apply_pending();

    SpriteChunkData data;
    data.index = 7;
    data.activePixelCount = 2;
    data.gridPixelOffset = {32, 64};
    data.color[0] = 0x11223344;
    data.mask[0] = static_cast<uint16_t>(CellType::Core);
    data.color[1023] = 0x55667788;
    data.mask[1023] = static_cast<uint16_t>(CellType::Filled);
    SpriteChunk* b = pool.allocate_chunk(data);
    EXPECT_EQ(b->slot, 0u);
    EXPECT_TRUE(b->side_cells.empty());
    EXPECT_EQ(b->index, 7);
    EXPECT_EQ(b->active, 2);
    EXPECT_EQ(b->origin, glm::ivec2(32, 64));
    EXPECT_EQ(b->colors[0], 0x11223344u);
    EXPECT_EQ(b->flags[0], 2u);
    EXPECT_EQ(b->colors[1023], 0x55667788u);
    // Cells the data leaves out come back zero, not with the values written before the free.
    EXPECT_EQ(b->colors[5], 0u);
    EXPECT_EQ(b->flags[5], 0u);
}

TEST(SpriteChunkPool, PendingOperationsCombine) {
    SpriteChunkPool pool(32, 1024, 32);
    SpriteChunk* a = pool.allocate_slot();
    SpriteChunk* b = pool.allocate_slot();
    pool.apply_pending();
    struct Case {
        std::vector<ChunkOp> ops;
        ChunkOp result;
    };
    // A second Modified stays Modified; a Freed after a Modified wins.
    const std::vector<Case> cases = {
        {{ChunkOp::Modified, ChunkOp::Modified}, ChunkOp::Modified},
        {{ChunkOp::Modified, ChunkOp::Freed}, ChunkOp::Freed},
    };
    for (const Case& c : cases) {
        for (ChunkOp op : c.ops) {
            if (op == ChunkOp::Modified) {
                pool.mark_modified(a);
            } else {
                pool.mark_freed(a);
            }
        }
        ASSERT_NE(pool.pending_op(a), nullptr);
        EXPECT_EQ(*pool.pending_op(a), c.result);
        // Keep a alive for the next case.
        pool.mark_modified(b);
        // After Freed the loop stops without applying, so a's free is still pending at the end.
        if (c.result == ChunkOp::Freed) {
            break;
        }
        pool.apply_pending();
    }
    SpriteChunk* fresh = pool.allocate_slot();
    pool.mark_modified(fresh);
    // A slot allocated since the last apply reads as Created when first marked, becomes Freed when
    // freed, and a later Modified does not bring it back.
    EXPECT_EQ(*pool.pending_op(fresh), ChunkOp::Created);
    pool.mark_freed(fresh);
    EXPECT_EQ(*pool.pending_op(fresh), ChunkOp::Freed);
    pool.mark_modified(fresh);
    EXPECT_EQ(*pool.pending_op(fresh), ChunkOp::Freed);
    pool.apply_pending();
    EXPECT_EQ(pool.pending_count(), 0u);
    EXPECT_EQ(pool.slots_in_use(), 1u); // only b is left
}

TEST(SpriteChunkPool, FullPoolIsAClearError) {
    SpriteChunkPool pool(32, 64, 1); // 2 x 2 slots
    ASSERT_EQ(pool.slot_count(), 4u);
    std::set<uint32_t> slots;
    for (int i = 0; i < 4; ++i) {
        slots.insert(pool.allocate_slot()->slot);
    }
    EXPECT_EQ(slots, (std::set<uint32_t>{0, 1, 2, 3}));
    // A fifth allocation throws and leaves the count at four.
    EXPECT_THROW(pool.allocate_slot(), std::runtime_error);
    EXPECT_EQ(pool.slots_in_use(), 4u);
}

// A chunk record that is not the pool's names a slot past the pool's tables: checked builds stop before the
// slot indexes them.
TEST(SpriteChunkPoolDeathTest, AFreedChunkFromOutsideThePoolStopsCheckedBuilds) {
    // EXPECT_DEATH needs the assert to fire, so builds without asserts skip.
    if (!kPellmarAssertsOn) {
        GTEST_SKIP() << "asserts are off in this build";
    }
    SpriteChunkPool pool(32, 1024, 32);
    SpriteChunk foreign;
    // Valid slots run from 0 to slot_count - 1, so this names the first slot past the tables.
    foreign.slot = pool.slot_count();
    pool.mark_freed(&foreign);
    EXPECT_DEATH(pool.apply_pending(), "a pending chunk's slot lies inside the pool");
}
