#pragma once
// Caps the frame rate when the swap does not wait for the display (no vsync, the offscreen driver, a
// minimised window): without it the loop submits thousands of frames a second.

#include <cstdint>

// Refresh rate assumed when the display does not report one.
inline constexpr int32_t kDefaultRefreshHz = 60;

struct FramePacer {
    uint64_t period_ns = 1'000'000'000ull / kDefaultRefreshHz;
    // Earliest start of the next frame; 0 before the first frame.
    uint64_t next_ns = 0;
};

// Frame period for a reported refresh rate; 0 or an implausible value means unknown.
uint64_t frame_period_ns(int32_t refresh_hz);

// Called once a frame has been presented at time `now_ns`: how long to sleep before the next frame starts.
// Frames keep a steady cadence; a frame that ran late starts the cadence again from now instead of
// rushing the following frames to catch up.
uint64_t frame_pacer_wait(FramePacer& pacer, uint64_t now_ns);

// Keeps the frames a quarter of a fixed step past the steps' boundaries. When a fixed step lasts about a frame and
// the clock's remainder sits near a whole step, the jitter of the wake-ups gives one frame no step and the next
// two, of which the clock runs one and drops the other: a hitch with nothing late. Frames only ever start late (a
// wake-up that oversleeps, a stall), and the pacer's cadence brings the next one back; a step is dropped once the
// lateness reaches what the remainder lacks of a whole step. So the remainder is kept near the start of a step,
// far enough from it for the alignment's own moves: a frame up to three quarters of a step late drops nothing.
// Called with the step and the clock's remainder after this frame's tick, both in wall time: the next wake-up
// moves by a quarter of the remainder's distance from a quarter step, at most a 32nd of a period. Steps far from
// the period are left alone.
void frame_pacer_align(FramePacer& pacer, uint64_t step_ns, uint64_t remainder_ns);
