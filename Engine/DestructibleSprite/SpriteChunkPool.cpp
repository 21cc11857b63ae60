/*
 * Hands out chunk records and their colour and flag storage from slots that map one-to-one onto
 * tiles of two texture-array atlases, and keeps those atlases up to date. Slots come from a sorted
 * list of free ranges, lowest first. Their memory lives in pages of 1024 slots made on first use,
 * and one emptied colour buffer and one emptied flag buffer are kept spare for reuse. Changes are
 * recorded per chunk in m_pending and merged through a combine table; apply_pending then turns
 * them into upload-queue entries or slot releases. While textures exist, a freed slot returns to
 * the free list only after update, destroy, or an allocation that finds no free range.
 */
#include "Engine/DestructibleSprite/SpriteChunkPool.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Common/Assets/SpriteAsset.h"
#include "Engine/Assert.h"
#include "Engine/Graphics/RenderContextBase.h"
#include "Engine/Log.h"

namespace {

constexpr uint32_t kSlotsPerPage = 1024;

// Both atlases share width, height and layer count, so a slot's tile sits at the same texel and
// layer in each; a negative layer count gives depth 0.
TextureLayout atlas_layout(uint32_t format, uint32_t atlas_size, int32_t layers, uint32_t texel_size) {
    TextureLayout layout;
    layout.type = TextureType2DArray;
    layout.format = format;
    layout.width = atlas_size;
    layout.height = atlas_size;
    layout.depth = static_cast<uint32_t>(std::max(layers, 0));
    layout.texel_size = texel_size;
    layout.one = 1;
    return layout;
}

// Operation table: rows the stored op, columns the new one.
constexpr ChunkOp kCombine[3][3] = {
    {ChunkOp::Created, ChunkOp::Created, ChunkOp::Freed},
    {ChunkOp::Modified, ChunkOp::Modified, ChunkOp::Freed},
    {ChunkOp::Freed, ChunkOp::Freed, ChunkOp::Freed},
};

} // namespace

// Slot-indexed paged storage; a page is made on first use and freed with its last slot.
struct SpriteChunkPool::Pages {
    // Each page counts its users per array, so the colour and flag buffers can pass to the spares,
    // and the chunk records be freed, once the last slot on the page is released.
    struct Page {
        std::unique_ptr<SpriteChunk[]> chunks;
        std::unique_ptr<uint32_t[]> colors;
        std::unique_ptr<uint16_t[]> flags;
        uint32_t chunk_uses = 0;
        uint32_t color_uses = 0;
        uint32_t flag_uses = 0;
    };
    std::vector<Page> pages;
    // 1 for a slot that has been handed out and not yet released; release_slot uses it to ignore a
    // second release.
    std::vector<uint8_t> live; // by slot
    // At most one spare buffer per array, used before any fresh allocation.
    std::unique_ptr<uint32_t[]> spare_colors;
    std::unique_ptr<uint16_t[]> spare_flags;
};

// Example: atlas 1024, chunk 32 and 4 layers give 32 tiles per row and 4096 slots in 4 pages. A
// chunk size of 0 gives no slots, so every allocation throws.
SpriteChunkPool::SpriteChunkPool(uint32_t chunk_size, uint32_t atlas_size, int32_t layers)
    : m_chunk_size(chunk_size), m_atlas_size(atlas_size), m_layers(layers),
      m_per_row(chunk_size == 0 ? 0 : atlas_size / chunk_size),
      m_slot_count(m_per_row * m_per_row * static_cast<uint32_t>(std::max(layers, 0))),
      m_cells(chunk_size * chunk_size),
      // 8-bit colours, and the 16-bit flags as one unsigned integer per texel.
      m_color_atlas(atlas_layout(TextureFormatRgba8, atlas_size, layers, 4)),
      m_flags_atlas(atlas_layout(TextureFormatR16ui, atlas_size, layers, 2)), m_pages(std::make_unique<Pages>()) {
    // A chunk's occupancy rows hold one bit a cell, for at most kSpriteChunkSize cells a side.
    if (chunk_size > static_cast<uint32_t>(kSpriteChunkSize)) {
        throw std::invalid_argument("SpriteChunkPool: chunk size above 32");
    }
    // At first one range covers every slot; a pool with no slots gets no range.
    if (m_slot_count > 0) {
        m_free.push_back({0, m_slot_count});
    }
    // The page count rounds up, e.g. 1500 slots need 2 pages.
    m_pages->pages.resize((m_slot_count + kSlotsPerPage - 1) / kSlotsPerPage);
    m_pages->live.assign(m_slot_count, 0);
    m_upload_queued.assign(m_slot_count, 0);
    m_pending.max_load_factor(1.0f);
    m_pending.rehash(8);
}

SpriteChunkPool::~SpriteChunkPool() = default;

SpriteChunk* SpriteChunkPool::allocate_slot() {
    if (m_free.empty()) {
        // Frees held back for an upload are safe to hand out: uploads read live slots only.
        release_held_back();
    }
    if (m_free.empty()) {
        LogGuard scope(LogLevelError, LogSprite, 1);
        LOGF("Sprite chunk pool is full: all {} slots are taken", m_slot_count);
        throw std::runtime_error("Sprite chunk pool is full");
    }
    // This is always the lowest free slot: insert_free keeps the ranges sorted, and the front
    // range shrinks from its start.
    SlotRange& range = m_free.front();
    const uint32_t slot = range.begin++;
    PELLMAR_ASSERT(slot < m_slot_count && m_pages->live[slot] == 0, "a free slot lies inside the pool and is not live");
    if (range.begin == range.end) {
        m_free.erase(m_free.begin());
    }

    // Slot to atlas tile: with 32 tiles per row, slot 1057 is column 1, row 1, layer 1, which
    // gives texel (32, 32) and uv (1/32, 1/32).
    const uint32_t x = slot % m_per_row;
    const uint32_t y = (slot / m_per_row) % m_per_row;
    const uint32_t layer = slot / (m_per_row * m_per_row);

    Pages::Page& page = m_pages->pages[slot / kSlotsPerPage];
    const uint32_t in_page = slot % kSlotsPerPage;
    // Chunk records are value-initialised, while the pixel arrays come uninitialised or from a
    // spare and are zeroed per slot below.
    if (!page.chunks) {
        page.chunks = std::make_unique<SpriteChunk[]>(kSlotsPerPage);
    }
    if (!page.colors) {
        // Each slot is zeroed when handed out, so the page itself needs no clearing.
        page.colors = m_pages->spare_colors
                          ? std::move(m_pages->spare_colors)
                          : std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(kSlotsPerPage) * m_cells);
    }
    if (!page.flags) {
        page.flags = m_pages->spare_flags
                         ? std::move(m_pages->spare_flags)
                         : std::make_unique_for_overwrite<uint16_t[]>(static_cast<size_t>(kSlotsPerPage) * m_cells);
    }
    page.chunk_uses += 1;
    page.color_uses += 1;
    page.flag_uses += 1;

    SpriteChunk& chunk = page.chunks[in_page];
    // Resetting the record drops any edge lists and counts left over from the slot's previous
    // chunk.
    chunk = SpriteChunk{};
    chunk.slot = slot;
    chunk.texel = glm::ivec2(static_cast<int32_t>(m_chunk_size * x), static_cast<int32_t>(m_chunk_size * y));
    chunk.layer = layer;
    chunk.uv = glm::vec2(static_cast<float>(x) / static_cast<float>(m_per_row),
                         static_cast<float>(y) / static_cast<float>(m_per_row));
    chunk.layer_f = static_cast<float>(layer);
    chunk.colors = std::span<uint32_t>(page.colors.get() + static_cast<size_t>(in_page) * m_cells, m_cells);
    chunk.flags = std::span<uint16_t>(page.flags.get() + static_cast<size_t>(in_page) * m_cells, m_cells);
    std::fill(chunk.colors.begin(), chunk.colors.end(), 0u);
    std::fill(chunk.flags.begin(), chunk.flags.end(), uint16_t{0});
    m_pages->live[slot] = 1;
    m_in_use += 1;

    // The new chunk stays pending as Created until apply_pending.
    record(&chunk, ChunkOp::Created);
    return &chunk;
}

// active is taken from the asset data, not counted; only the rows are derived, from the copied
// mask. At most m_cells cells are copied, and a shorter asset leaves the rest zero.
SpriteChunk* SpriteChunkPool::allocate_chunk(const SpriteChunkData& data) {
    SpriteChunk* chunk = allocate_slot();
    chunk->index = data.index;
    chunk->active = data.activePixelCount;
    chunk->origin = data.gridPixelOffset;
    const size_t n = std::min<size_t>(m_cells, data.color.size());
    std::copy_n(data.color.begin(), n, chunk->colors.begin());
    std::copy_n(data.mask.begin(), n, chunk->flags.begin());
    chunk->rebuild_rows();
    return chunk;
}

void SpriteChunkPool::mark_modified(SpriteChunk* chunk) {
    if (chunk != nullptr) {
        record(chunk, ChunkOp::Modified);
    }
}

void SpriteChunkPool::mark_freed(SpriteChunk* chunk) {
    if (chunk != nullptr) {
        record(chunk, ChunkOp::Freed);
    }
}

// There is one entry per chunk between applies: a later op replaces the stored one with
// kCombine[stored][new], so repeated marks collapse into the single op that apply_pending acts on.
void SpriteChunkPool::record(SpriteChunk* chunk, ChunkOp op) {
    auto [it, inserted] = m_pending.try_emplace(chunk, op);
    if (!inserted) {
        it->second = kCombine[static_cast<size_t>(it->second)][static_cast<size_t>(op)];
    }
}

// The returned pointer points into the map and stays usable until apply_pending clears it.
const ChunkOp* SpriteChunkPool::pending_op(const SpriteChunk* chunk) const {
    auto it = m_pending.find(const_cast<SpriteChunk*>(chunk));
    return it == m_pending.end() ? nullptr : &it->second;
}

void SpriteChunkPool::apply_pending() {
    for (const auto& [chunk, op] : m_pending) {
        // Checked before the slot indexes the upload table below.
        PELLMAR_ASSERT(chunk->slot < m_slot_count, "a pending chunk's slot lies inside the pool");
        // With textures, a freed slot is held back instead of being reused at once; its upload
        // flag is cleared so that update skips any queued write for it.
        if (op == ChunkOp::Freed) {
            const uint32_t slot = chunk->slot;
            m_upload_queued[slot] = 0;
            if (m_has_textures) {
                m_held_back.push_back(slot);
            } else {
                release_slot(slot);
            }
        } else if (m_has_textures) {
            // Without textures there is nothing to write; creating them queues every live slot.
            queue_upload(chunk->slot);
        }
    }
    m_pending.clear();
}

// While the flag is set, the slot appears in the queue at most once.
void SpriteChunkPool::queue_upload(uint32_t slot) {
    PELLMAR_ASSERT(slot < m_slot_count, "an upload names a slot of the pool");
    if (m_upload_queued[slot] == 0) {
        m_upload_queued[slot] = 1;
        m_upload_queue.push_back(slot);
    }
}

// The queue can hold stale entries, whose flag a free has cleared, and repeats, where a slot was
// cleared and queued again; this returns each still-flagged slot once, in queue order.
std::vector<uint32_t> SpriteChunkPool::queued_uploads() const {
    std::vector<uint32_t> out;
    std::vector<uint8_t> seen(m_slot_count, 0);
    for (uint32_t slot : m_upload_queue) {
        if (m_upload_queued[slot] != 0 && seen[slot] == 0) {
            seen[slot] = 1;
            out.push_back(slot);
        }
    }
    return out;
}

uint32_t SpriteChunkPool::pages_in_use() const {
    uint32_t n = 0;
    for (const Pages::Page& p : m_pages->pages) {
        n += p.chunks ? 1u : 0u;
    }
    return n;
}

void SpriteChunkPool::release_held_back() {
    for (uint32_t slot : m_held_back) {
        release_slot(slot);
    }
    m_held_back.clear();
}

// Keeps m_free sorted and merged. Example: with [0,4) and [5,8), inserting 4 adds [4,5), joins it
// into [0,5), then into [5,8), leaving [0,8). A slot already inside a range is ignored.
void SpriteChunkPool::insert_free(uint32_t slot) {
    auto it = std::find_if(m_free.begin(), m_free.end(), [slot](const SlotRange& r) { return r.begin > slot; });
    if (it != m_free.begin()) {
        const SlotRange& before = *(it - 1);
        if (slot >= before.begin && slot < before.end) {
            return;
        }
    }
    it = m_free.insert(it, SlotRange{slot, slot + 1});
    if (it != m_free.begin() && (it - 1)->end == slot) {
        (it - 1)->end = it->end;
        it = m_free.erase(it) - 1;
    }
    if (it + 1 != m_free.end() && (it + 1)->begin == it->end) {
        it->end = (it + 1)->end;
        m_free.erase(it + 1);
    }
}

// Releasing a slot that is not live does nothing, so a slot reached twice through the held-back
// list is released once.
void SpriteChunkPool::release_slot(uint32_t slot) {
    PELLMAR_ASSERT(slot < m_slot_count, "a released slot lies inside the pool");
    if (m_pages->live[slot] == 0) {
        return;
    }
    insert_free(slot);
    m_pages->live[slot] = 0;
    m_upload_queued[slot] = 0;
    m_in_use -= 1;

    Pages::Page& page = m_pages->pages[slot / kSlotsPerPage];
    if (--page.color_uses == 0) {
        // One emptied page is kept for the next one needed: splits and respawns allocate and free whole
        // pages in quick succession, and fresh pages cost a page fault per 4 KiB on first touch.
        if (!m_pages->spare_colors) {
            m_pages->spare_colors = std::move(page.colors);
        }
        // If a spare already exists, the emptied buffer is freed here; after the move above, this
        // reset does nothing.
        page.colors.reset();
    }
    if (--page.flag_uses == 0) {
        if (!m_pages->spare_flags) {
            m_pages->spare_flags = std::move(page.flags);
        }
        page.flags.reset();
    }
    // The record is reset so that its edge vectors release their memory even while the page stays.
    page.chunks[slot % kSlotsPerPage] = SpriteChunk{};
    if (--page.chunk_uses == 0) {
        page.chunks.reset();
    }
}

void SpriteChunkPool::create(RenderContextBase& context) {
    m_color_atlas.create(context);
    m_flags_atlas.create(context);
    m_has_textures = true;
    // A new texture holds nothing yet: every live chunk goes up at the next update.
    for (uint32_t slot = 0; slot < m_slot_count; ++slot) {
        if (m_pages->live[slot] != 0) {
            queue_upload(slot);
        }
    }
}

// Queue flags are cleared together with the queue because no texture is left to write, and
// held-back slots are released.
void SpriteChunkPool::destroy(RenderContextBase& context) {
    m_color_atlas.destroy(context);
    m_flags_atlas.destroy(context);
    m_has_textures = false;
    for (uint32_t slot : m_upload_queue) {
        m_upload_queued[slot] = 0;
    }
    m_upload_queue.clear();
    release_held_back();
}

void SpriteChunkPool::update(RenderContextBase& context) {
    // The pixels are read from the live slots here and written before this returns, so no
    // queued write outlives the memory it points at.
    const uint32_t n = m_chunk_size;
    for (uint32_t slot : m_upload_queue) {
        // Skips entries cleared by a free, and any later repeat of a slot, since its flag is
        // cleared on the first write.
        if (m_upload_queued[slot] == 0) {
            continue;
        }
        m_upload_queued[slot] = 0;
        const SpriteChunk& chunk = m_pages->pages[slot / kSlotsPerPage].chunks[slot % kSlotsPerPage];
        TextureWrite write;
        write.x = static_cast<uint32_t>(chunk.texel.x);
        write.y = static_cast<uint32_t>(chunk.texel.y);
        write.z = chunk.layer;
        write.width = n;
        write.height = n;
        write.depth = 1;
        write.format = UploadFormatRgba;
        write.pixel_type = PixelTypeUnsignedByte;
        // Colours go as 4 bytes per texel and flags as 2, matching the two atlas formats; both
        // writes point at the chunk's memory in the pool page.
        m_color_atlas.queue_write(QueuedRegion{write, 4, 1}, chunk.colors.data());
        write.format = UploadFormatRedInteger;
        write.pixel_type = PixelTypeUnsignedShort;
        m_flags_atlas.queue_write(QueuedRegion{write, 2, 1}, chunk.flags.data());
    }
    m_upload_queue.clear();
    m_color_atlas.update(context);
    m_flags_atlas.update(context);
    // Held-back slots become free only after both atlas updates have consumed the queued writes.
    release_held_back();
}
