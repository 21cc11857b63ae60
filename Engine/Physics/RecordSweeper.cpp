/*
 * Sweeps one chunk record of a proxy pair and returns the hits it keeps, or null. The sweeper
 * remembers the last pair by address, so its context and cull are rebuilt only when the pair
 * changes, and consecutive records of one pair share them. Corner cells are always swept, side
 * cells only when c.second is 0, and the earlier of the two lists wins.
 */
#include "Engine/Physics/RecordSweeper.h"

#include "Engine/DestructibleSprite/SpriteChunk.h"
#include "Engine/Graphics/DebugLines.h"

// The hits of the record (standing for `copies` equal records), or null without any.
const CellHits* RecordSweeper::sweep(const ProxyChunk& c, uint32_t copies) {
    const SpritePhysicsProxy& a = (*m_proxies)[static_cast<size_t>(c.proxy)];
    const SpritePhysicsProxy& b = (*m_proxies)[static_cast<size_t>(c.other_proxy)];
    if (m_pair_a != &a || m_pair_b != &b) {
        m_pair_a = &a;
        m_pair_b = &b;
        const TransformSines sines_a =
            m_sines != nullptr ? (*m_sines)[static_cast<size_t>(c.proxy)].transform : TransformSines(*a.transform);
        m_context.reset(a, sines_a, b, m_dt, true);
        m_cull.reset();
        // Drawn sweeps show every cell.
        if (!m_drawn) {
            const double reach =
                m_reaches != nullptr ? (*m_reaches)[static_cast<size_t>(c.other_proxy)] : active_cell_reach(b);
            const TransformSines sines_b = m_sines != nullptr ? (*m_sines)[static_cast<size_t>(c.other_proxy)].transform
                                                              : TransformSines(*b.transform);
            m_cull.emplace(a, sines_a, b, sines_b, m_dt, reach);
            m_context.cull_samples(m_cull->samples());
        }
    }
    const PairCull* cull = nullptr;
    if (m_cull) {
        // A chunk the cull rules out ends the record at once, and no dropped hits are printed.
        if (!m_cull->set_chunk(*c.chunk)) {
            return nullptr;
        }
        cull = &*m_cull;
    }
    m_context.find_hits(*c.chunk, c.chunk->corner_cells, m_corner, m_debug, cull);
    const CellHits* result = &m_corner;
    int32_t dropped = m_corner.dropped;
    if (c.second == 0) {
        m_context.find_hits(*c.chunk, c.chunk->side_cells, m_side, m_debug, cull);
        dropped += m_side.dropped;
        // Ties go to the side cells.
        if (!(m_side.time > m_corner.time)) {
            result = &m_side;
        }
    }
    // Scaled by the copies the record stands for: 2 dropped in a record of 3 copies prints 6.
    print_dropped_hits(dropped * static_cast<int32_t>(copies));
    return result->count == 0 ? nullptr : result;
}

bool sweeps_drawn(const DebugLines* debug) {
    return debug != nullptr && debug_is_enabled(DebugName::Physics_Sweep_Cell, DebugLayer::Default);
}

Impact record_impact(const CellHits& hits, const ProxyChunk& c) {
    // The proxies and chunk set here are impact_before's tie-breakers after the time.
    Impact impact = impact_of(hits);
    impact.a = c.proxy;
    impact.b = c.other_proxy;
    impact.chunk = c.chunk->index;
    return impact;
}
