#include <gtest/gtest.h>

#include "Engine/Graphics/FramePacer.h"

#include <cstdint>
#include <random>

namespace {

constexpr uint64_t kMs = 1'000'000;

TEST(FramePacer, UnknownOrImplausibleRefreshRatesFallBackToSixtyHertz) {
    EXPECT_EQ(frame_period_ns(0), 1'000'000'000ull / 60);
    EXPECT_EQ(frame_period_ns(-75), 1'000'000'000ull / 60);
    EXPECT_EQ(frame_period_ns(100000), 1'000'000'000ull / 60);
    EXPECT_EQ(frame_period_ns(144), 1'000'000'000ull / 144);
}

// Frames presented at the given times (ms) against a 10 ms period: the sleep each one gets.
TEST(FramePacer, FastFramesSleepToTheCadenceLateFramesRestartIt) {
    struct Step {
        uint64_t presented_ms;
        uint64_t sleep_ms;
    };
    const Step steps[] = {
        {100, 0}, // the first frame starts the cadence: next at 110
        {101, 9}, // an instant frame sleeps to 110
        {112, 8}, // next was 120
        {135, 0}, // late: no sleep, the cadence restarts at 145
        {136, 9}, // not rushed to catch up
        {146, 9}, // 145 + 10 = 155
    };
    FramePacer pacer{10 * kMs, 0};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.presented_ms);
        EXPECT_EQ(frame_pacer_wait(pacer, step.presented_ms * kMs), step.sleep_ms * kMs);
    }
}

struct PacedRun {
    uint32_t fixed_steps = 0;
    uint32_t dropped = 0;
    uint32_t without_step = 0;
};

enum class Align { Off, On };

// Frames of 4 ms of work paced at 60 Hz, their wake-ups late by up to 0.15 ms, every 997th frame 20 ms long (it
// restarts the cadence, at another phase) and half way between those a wake-up `oversleep_ms` late (the cadence
// goes on), against the clock's rule for fixed steps of 1/60 s (as its f32 holds it): a step when a whole one has
// gathered, whole steps beyond it dropped. The clock starts 20 us short of a step.
PacedRun run_paced_frames(Align align, uint64_t oversleep_ms) {
    constexpr uint64_t kStep = 16'666'668;
    FramePacer pacer{frame_period_ns(60), 0};
    std::mt19937 jitter(7);
    uint64_t now = 1000 * kMs;
    uint64_t last = now;
    uint64_t gathered = kStep - 20'000;
    PacedRun run;
    for (uint32_t frame = 0; frame < 20000; ++frame) {
        gathered += now - last;
        last = now;
        if (gathered >= kStep) {
            const uint64_t steps = gathered / kStep;
            run.fixed_steps += 1;
            run.dropped += static_cast<uint32_t>(steps - 1);
            gathered -= steps * kStep;
        } else {
            run.without_step += 1;
        }
        if (align == Align::On) {
            frame_pacer_align(pacer, kStep, gathered);
        }
        now += frame % 997 == 996 ? 20 * kMs : 4 * kMs;
        now += frame_pacer_wait(pacer, now);
        now += jitter() % 150'000;
        now += frame % 997 == 498 ? oversleep_ms * kMs : 0;
    }
    return run;
}

// Kept just past the steps' boundaries, no frame's jitter drops a fixed step, nor does a wake-up 10 ms late (half a
// step from the boundaries, it would drop one); left where the cadence puts them, some frames get none and the
// next two.
TEST(FramePacer, FramesAlignedWithTheFixedStepsDropNone) {
    for (const uint64_t oversleep_ms : {0u, 10u}) {
        SCOPED_TRACE(oversleep_ms);
        const PacedRun plain = run_paced_frames(Align::Off, oversleep_ms);
        const PacedRun aligned = run_paced_frames(Align::On, oversleep_ms);
        EXPECT_GT(plain.dropped, 0u) << "the fault the alignment mends";
        EXPECT_EQ(aligned.dropped, 0u);
        // Every frame runs a step but the first: the clock starts short of one.
        EXPECT_EQ(aligned.without_step, 1u);
        EXPECT_EQ(aligned.fixed_steps, 19999u);
    }
}

// The alignment moves the next wake-up toward a quarter of a step by a bounded amount, and leaves a pacer alone whose
// period is far from the step, or that has not started.
TEST(FramePacer, AlignmentMovesTheNextWakeUpABoundedAmount) {
    constexpr uint64_t kPeriod = 16 * kMs;
    struct Case {
        const char* name;
        uint64_t step_ns;
        uint64_t remainder_ns;
        int64_t shift_ns;
    };
    const Case cases[] = {
        {"at a quarter of a step", 16 * kMs, 4 * kMs, 0},
        {"just past a boundary: later, by the limit", 16 * kMs, 0, static_cast<int64_t>(kPeriod / 32)},
        {"just short of one: earlier", 16 * kMs, 15 * kMs + kMs / 2, -static_cast<int64_t>(kPeriod / 32)},
        {"near a quarter of a step: a quarter of the way", 16 * kMs, 5 * kMs, -static_cast<int64_t>(kMs / 4)},
        {"a step of two periods", 32 * kMs, 0, 0},
        {"a step of half a period", 8 * kMs, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer{kPeriod, 1000 * kMs};
        frame_pacer_align(pacer, c.step_ns, c.remainder_ns);
        EXPECT_EQ(static_cast<int64_t>(pacer.next_ns) - static_cast<int64_t>(1000 * kMs), c.shift_ns);
    }
    FramePacer unstarted{kPeriod, 0};
    frame_pacer_align(unstarted, kPeriod, 0);
    EXPECT_EQ(unstarted.next_ns, 0u);
}

} // namespace
