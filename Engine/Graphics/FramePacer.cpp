/*
 * Paces frames to a fixed period. frame_pacer_wait returns each sleep and moves the next-start
 * deadline, and frame_pacer_align nudges that deadline after the clock's tick.
 */
#include "Engine/Graphics/FramePacer.h"

#include <algorithm>
#include <cstdlib>

uint64_t frame_period_ns(int32_t refresh_hz) {
    constexpr int32_t kMaxRefreshHz = 1000;
    if (refresh_hz <= 0 || refresh_hz > kMaxRefreshHz) {
        refresh_hz = kDefaultRefreshHz;
    }
    return 1'000'000'000ull / static_cast<uint64_t>(refresh_hz);
}

uint64_t frame_pacer_wait(FramePacer& pacer, uint64_t now_ns) {
    if (now_ns < pacer.next_ns) {
        uint64_t wait = pacer.next_ns - now_ns;
        pacer.next_ns += pacer.period_ns;
        return wait;
    }
    pacer.next_ns = now_ns + pacer.period_ns;
    return 0;
}

void frame_pacer_align(FramePacer& pacer, uint64_t step_ns, uint64_t remainder_ns) {
    const auto period = static_cast<int64_t>(pacer.period_ns);
    const auto step = static_cast<int64_t>(step_ns);
    // Nothing is aligned when there is no deadline yet, or when the step is more than a 16th away
    // from the period.
    if (pacer.next_ns == 0 || period <= 0 || std::llabs(step - period) > period / 16) {
        return;
    }
    const auto remainder = static_cast<int64_t>(std::min(remainder_ns, step_ns));
    const int64_t limit = period / 32;
    // At 60 Hz, with a step of one period and a remainder of 0: (4,166,666 - 0) / 4 = 1,041,666,
    // which is clamped to 520,833 ns later.
    const int64_t shift = std::clamp((step / 4 - remainder) / 4, -limit, limit);
    pacer.next_ns = static_cast<uint64_t>(static_cast<int64_t>(pacer.next_ns) + shift);
}
