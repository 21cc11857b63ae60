#pragma once
// Seconds on one of the process's clocks, for the benchmarks' own timing.

#include <ctime>

namespace game_bench {

// CLOCK_MONOTONIC for wall time, CLOCK_PROCESS_CPUTIME_ID for the CPU of every thread.
inline double seconds_of(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace game_bench
