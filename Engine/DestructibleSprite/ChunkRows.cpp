/*
 * Builds a chunk's occupancy bits from its flag words, one cell at a time or, on an SSE2 build,
 * sixteen cells a step for a whole chunk; a process-wide switch picks between the two.
 */
#include "Engine/DestructibleSprite/ChunkRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Engine/Assert.h"
#include "Engine/DestructibleSprite/Cell.h"

namespace {

bool g_simd = true;

void build_rows_plain(std::span<const uint16_t> flags, ChunkRows& rows) {
    // Starts from all zero bits, so cells past the span stay inactive.
    rows = ChunkRows{};
    for (size_t i = 0; i < flags.size(); ++i) {
        if (cell_active(flags[i])) {
            rows.set(static_cast<uint32_t>(i));
        }
    }
}

#if defined(__SSE2__)
void build_rows_sse2(const uint16_t* flags, ChunkRows& rows) {
    const __m128i type_mask = _mm_set1_epi16(static_cast<int16_t>(kCellTypeMask | kCellRemovedBit));
    const __m128i zero = _mm_setzero_si128();
    const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(kCellTypeMask + 1));
    for (int32_t y = 0; y < kSpriteChunkSize; ++y) {
        uint32_t bits = 0;
        for (int32_t half = 0; half < 2; ++half) {
            const uint16_t* at = flags + y * kSpriteChunkSize + half * 16;
            // Type and removed bit together: active exactly when they read 1 to 31.
            const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), type_mask);
            const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8)), type_mask);
            // Each lane is all ones when 0 < value < limit, and zero otherwise.
            const __m128i on_a = _mm_and_si128(_mm_cmpgt_epi16(a, zero), _mm_cmplt_epi16(a, limit));
            const __m128i on_b = _mm_and_si128(_mm_cmpgt_epi16(b, zero), _mm_cmplt_epi16(b, limit));
            // Packing puts on_a's eight lanes, then on_b's, into one byte each, and movemask takes
            // one bit per byte, so bit k is cell k of the half. For example, x = 20 is lane 4 of
            // on_a in half 1 and lands on bit 4 + 16.
            const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(on_a, on_b)));
            bits |= mask << (half * 16);
        }
        rows.rows[static_cast<size_t>(y)] = bits;
    }
}
#endif

} // namespace

void build_chunk_rows(std::span<const uint16_t> flags, ChunkRows& rows) {
    PELLMAR_ASSERT(flags.size() <= static_cast<size_t>(kSpriteChunkCells), "a chunk's cells fit its rows");
#if defined(__SSE2__)
    // A shorter span takes the plain path, since the SSE2 one reads kSpriteChunkCells flags and
    // sets every row.
    if (g_simd && flags.size() == static_cast<size_t>(kSpriteChunkCells)) {
        build_rows_sse2(flags.data(), rows);
        return;
    }
#endif
    build_rows_plain(flags, rows);
}

void set_chunk_rows_simd(bool on) { g_simd = on; }

bool chunk_rows_simd() { return g_simd; }
