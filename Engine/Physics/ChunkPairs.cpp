/*
 * Finds the chunk pairs of two overlapping sprites that can collide within one step. For each
 * broad-phase pair, the world overlap box is mapped into each sprite's chunk space and clamped to
 * its chunk counts. The existing chunks inside it are then collected with their world centres.
 * Each chunk of A is tested against each chunk of B using circles grown by the step's motion, and
 * every match appends one A record and one B record. A chunk seen again stores repeat_of, the
 * distance back to its first record, and count_copies later folds these into copy counts.
 * find_chunk_proxies runs this over all pairs in parallel, with scratch held per worker.
 */
#include "Engine/Physics/ChunkPairs.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "Engine/DestructibleSprite/Sprite.h"
#include "Engine/DestructibleSprite/SpriteChunk.h"
#include "Engine/Graphics/DebugLines.h"
#include "Engine/Math/Vector.h"
#include "Engine/ParallelLoop.h"
#include "Engine/Physics/CollisionBroadPhase.h"

namespace {

// Radius of the circle around a chunk's centre used to pair facing chunks (sqrt(4) / 2).
constexpr float kChunkRadius = 1.0f;

// The clamped chunk box back in world space: corner circles and edges.
void draw_chunk_box(DebugLines& debug, const SpritePhysicsProxy& proxy, const AxisAlignedArea& box, uint32_t layer) {
    // If both debug names are off on this layer, there is nothing to draw or compute.
    if (!debug_is_enabled(DebugName::Physics_Broadphase_Overlap_Grid_Corners, layer) &&
        !debug_is_enabled(DebugName::Physics_Broadphase_Overlap_Grid_Bounds, layer)) {
        return;
    }
    const SpriteGrid& grid = proxy.sprite->grid();
    const float chunk_size = static_cast<float>(grid.chunk_size);
    glm::vec2 corners[4];
    AxisAlignedArea::corners(box, corners);
    glm::vec2 world[4];
    for (int i = 0; i < 4; ++i) {
        // Chunk corners are scaled back into cell coordinates before being mapped to sprite-local
        // and then world space.
        world[i] = proxy.transform->to_world(grid.cell_to_local(corners[i] * chunk_size));
        debug_circle(debug, world[i], 0.05f, DebugName::Physics_Broadphase_Overlap_Grid_Corners, layer);
    }
    for (int i = 0; i < 4; ++i) {
        // The modulo closes the outline from the last corner back to the first.
        debug_line(debug, world[i], world[(i + 1) % 4], DebugName::Physics_Broadphase_Overlap_Grid_Bounds, layer);
    }
}

// Chunk-space box of the overlap as seen by one sprite, clamped to its chunk counts.
AxisAlignedArea chunk_box_of(const SpritePhysicsProxy& proxy, const TransformSines& sines,
                             const AxisAlignedArea& overlap, uint32_t layer, DebugLines* debug) {
    const SpriteGrid& grid = proxy.sprite->grid();
    glm::vec2 corners[4];
    AxisAlignedArea::corners(overlap, corners);
    const float chunk_size = static_cast<float>(grid.chunk_size);
    glm::vec2 chunk_space[4];
    for (int i = 0; i < 4; ++i) {
        // Each corner goes from world to sprite-local to cell coordinates, then is divided into
        // chunk units. A rotated sprite makes this a skewed quad, and the next line bounds it.
        chunk_space[i] = grid.local_to_cell(TransformSines::to_local(*proxy.transform, sines, corners[i])) / chunk_size;
        if (debug != nullptr) {
            debug_circle(*debug, corners[i], 0.02f, DebugName::Physics_Broadphase_Overlap_World_Corners);
        }
    }
    AxisAlignedArea box = AxisAlignedArea::from_points(chunk_space, 4);
    // Clamped to the last chunk, not past it: an overlap that lies wholly beyond the sprite's current place
    // (a fast approach) still selects the edge chunks that face it, instead of none.
    const glm::vec2 limit(static_cast<float>(grid.chunks_x) - 1.0f, static_cast<float>(grid.chunks_y) - 1.0f);
    // For example, with chunks_x = 4 the limit is 3, so 5.7 becomes 3 and -2 becomes 0.
    box.min = glm::max(glm::min(box.min, limit), glm::vec2(0.0f));
    box.max = glm::max(glm::min(box.max, limit), glm::vec2(0.0f));
    if (debug != nullptr) {
        draw_chunk_box(*debug, proxy, box, layer);
    }
    return box;
}

void collect_chunks(const SpritePhysicsProxy& proxy, const TransformSines& sines, const AxisAlignedArea& box,
                    int32_t self, int32_t other, uint8_t second, std::vector<ProxyChunk>& out, DebugLines* debug) {
    const Sprite& sprite = *proxy.sprite;
    const SpriteGrid& grid = sprite.grid();
    const int32_t n = static_cast<int32_t>(grid.chunk_size);
    // This is the cell at the middle of a chunk; with n = 32 it is 16 * 32 + 16 = 528. It is used
    // to place the chunk's world centre.
    const int32_t center_cell = (n / 2) * n + n / 2;
    // The box is clamped to the grid's chunks, but a NaN corner (a mapping that is not finite) passes the clamp:
    // tested before the conversions, it selects nothing.
    if (!(finite2(box.min) && finite2(box.max))) {
        return;
    }
    // Floor and ceil widen the box to whole chunks. For example, x from 1.2 to 2.0 gives chunks 1
    // through 2.
    const auto y0 = static_cast<int32_t>(std::floor(box.min.y));
    const auto y1 = static_cast<int32_t>(std::ceil(box.max.y));
    const auto x0 = static_cast<int32_t>(std::floor(box.min.x));
    const auto x1 = static_cast<int32_t>(std::ceil(box.max.x));
    for (int32_t cy = y0; cy <= y1; ++cy) {
        for (int32_t cx = x0; cx <= x1; ++cx) {
            // The box reaches the chunk count itself; outside the grid an index would wrap into the next row.
            if (!grid.contains_chunk(cx, cy)) {
                continue;
            }
            const int32_t index = grid.chunk_index(cx, cy);
            const SpriteChunk* chunk = sprite.chunk(index);
            // Indices with no chunk are skipped.
            if (chunk == nullptr) {
                continue;
            }
            const glm::vec2 center = TransformSines::to_world(*proxy.transform, sines,
                                                              grid.cell_center_to_local(ChunkCell{index, center_cell}));
            if (debug != nullptr) {
                debug_circle(*debug, center, 0.2f, DebugName::Physics_Broadphase_Chunk_Used, DebugLayer::A + second);
            }
            // The side flag is 0 for A and 1 for B. It also offsets the debug layer used above.
            out.push_back(ProxyChunk{self, other, chunk, center, second});
        }
    }
}

} // namespace

void count_copies(const std::vector<ProxyChunk>& records, bool drawn, std::vector<uint32_t>& copies) {
    // Each record starts as one copy. When drawn is set, no records are merged.
    copies.assign(records.size(), 1);
    if (drawn) {
        return;
    }
    for (size_t i = 0; i < records.size(); ++i) {
        const ProxyChunk& c = records[i];
        // A repeat_of of 0 marks a first record. A value larger than i would point before the
        // start, so it is skipped.
        if (c.repeat_of == 0 || c.repeat_of > i) {
            continue;
        }
        const size_t first = i - c.repeat_of;
        const ProxyChunk& f = records[first];
        // Merging happens only when the record that far back is a first record of the same proxy,
        // other proxy, chunk and side. For example, a first record at 2 and a repeat at 5 give
        // copies[2] = 2 and copies[5] = 0.
        if (f.repeat_of == 0 && f.proxy == c.proxy && f.other_proxy == c.other_proxy && f.chunk == c.chunk &&
            f.second == c.second) {
            copies[first] += 1;
            copies[i] = 0;
        }
    }
}

void find_pair_chunks(const SpritePhysicsProxy& a, const TransformSines& sines_a, const SpritePhysicsProxy& b,
                      const TransformSines& sines_b, const ProxyPair& pair, PairChunkScratch& scratch,
                      std::vector<ProxyChunk>& out, DebugLines* debug) {
    std::vector<ProxyChunk>& chunks_a = scratch.chunks_a;
    std::vector<ProxyChunk>& chunks_b = scratch.chunks_b;
    std::vector<size_t>& first_b = scratch.first_b;
    // The scratch is reused across a worker's pairs; clearing it keeps its capacity.
    chunks_a.clear();
    chunks_b.clear();
    collect_chunks(a, sines_a, chunk_box_of(a, sines_a, pair.overlap, DebugLayer::A, debug), pair.a, pair.b, 0,
                   chunks_a, debug);
    collect_chunks(b, sines_b, chunk_box_of(b, sines_b, pair.overlap, DebugLayer::B, debug), pair.b, pair.a, 1,
                   chunks_b, debug);
    constexpr size_t kNone = ~size_t{0};
    // This holds, for each B chunk, the index in out of its first record, or kNone until the chunk
    // is appended.
    first_b.assign(chunks_b.size(), kNone);
    // The first append records the position. Each later append stores the distance back; for
    // example, a first record at 4 and a new one at 9 give repeat_of 5.
    const auto append = [&out](const ProxyChunk& record, size_t& first) {
        const size_t at = out.size();
        out.push_back(record);
        if (first == kNone) {
            first = at;
        } else {
            out.back().repeat_of = static_cast<uint32_t>(at - first);
        }
    };
    // The circles grow by what the chunks can travel towards each other over the step: fast chunks a few
    // units apart at the start meet within it.
    const float closing = glm::length(a.step_move - b.step_move);
    const float turn_a = std::fabs(a.step_turn);
    const float turn_b = std::fabs(b.step_turn);
    for (const ProxyChunk& ca : chunks_a) {
        // first_a restarts for each A chunk, since all of that chunk's matches come from this one
        // pass of the outer loop.
        size_t first_a = kNone;
        // The reach adds the arc the chunk's far edge can turn through. For example, radius 1,
        // closing 0.5, turn 0.1 and distance 3 give 1 + 0.5 + 0.1 * 4 = 1.9.
        const float reach_a =
            kChunkRadius + closing + turn_a * (glm::length(ca.center - a.world_center_of_mass) + kChunkRadius);
        for (size_t k = 0; k < chunks_b.size(); ++k) {
            const ProxyChunk& cb = chunks_b[k];
            const float reach_b =
                kChunkRadius + turn_b * (glm::length(cb.center - b.world_center_of_mass) + kChunkRadius);
            if (circles_overlap(ca.center, reach_a, cb.center, reach_b)) {
                append(ca, first_a);
                // A B chunk matched by several A chunks is appended each time; only its first
                // record keeps repeat_of at 0.
                append(cb, first_b[k]);
                if (debug != nullptr) {
                    debug_line(*debug, ca.center, cb.center, DebugName::Physics_Broadphase_Chunk_Pair_Line);
                }
            }
        }
    }
}

void find_chunk_proxies_for_pair(const SpritePhysicsProxy& a, const SpritePhysicsProxy& b, const ProxyPair& pair,
                                 std::vector<ProxyChunk>& out, DebugLines* debug) {
    // This scratch is used for this single call only.
    PairChunkScratch scratch;
    find_pair_chunks(a, TransformSines(*a.transform), b, TransformSines(*b.transform), pair, scratch, out, debug);
}

std::vector<ProxyChunk> find_chunk_proxies(ThreadPool& pool, const std::vector<SpritePhysicsProxy>& proxies,
                                           const std::vector<ProxyPair>& pairs, DebugLines* debug) {
    PerWorker<PairChunkScratch> scratch;
    // There is one scratch per loop thread, and each worker uses only its own index.
    scratch.reserve_workers(loop_threads(pool));
    return parallel_collect<ProxyChunk>(
        pool, pairs.size(), [&](uint64_t lo, uint64_t hi, std::vector<ProxyChunk>& local, uint32_t worker) {
            for (uint64_t i = lo; i < hi; ++i) {
                const ProxyPair& pair = pairs[i];
                const SpritePhysicsProxy& a = proxies[static_cast<size_t>(pair.a)];
                const SpritePhysicsProxy& b = proxies[static_cast<size_t>(pair.b)];
                // The sines are computed again for every pair, from each proxy's current
                // transform.
                find_pair_chunks(a, TransformSines(*a.transform), b, TransformSines(*b.transform), pair,
                                 scratch[worker], local, debug);
            }
        });
}
