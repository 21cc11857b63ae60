#pragma once
// A thread that only sleeps, 2 ms at a time, and notes every wake-up that came late. It does no work and waits for
// nothing of the program's, so a late wake-up is the machine holding every thread back: a virtual machine whose
// processors the host has paused, a kernel thread on the core. A frame that came late at such a moment was late
// for the machine's reasons, not the program's.

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "clock_seconds.h"

class HostStallWatch {
public:
    // Wake-ups more than `late_ms` late are noted.
    explicit HostStallWatch(double late_ms = 4.0) : m_late_s(late_ms * 1e-3), m_thread([this] { watch(); }) {}
    HostStallWatch(const HostStallWatch&) = delete;
    HostStallWatch& operator=(const HostStallWatch&) = delete;
    ~HostStallWatch() {
        m_stop.store(true);
        m_thread.join();
    }

    // The most (ms) a sleep that overlapped [from_s, to_s], in CLOCK_MONOTONIC seconds, woke late; 0 when none of
    // them was noted late.
    double worst_in(double from_s, double to_s) const {
        const std::lock_guard<std::mutex> guard(m_mutex);
        // The stalls are noted in order, and one sleep ends before the next begins.
        auto it = std::partition_point(m_stalls.begin(), m_stalls.end(),
                                       [from_s](const Stall& s) { return s.woke_s <= from_s; });
        double worst = 0.0;
        for (; it != m_stalls.end() && it->slept_s < to_s; ++it) {
            worst = std::max(worst, (it->woke_s - it->slept_s - kSleepS) * 1e3);
        }
        return worst;
    }

private:
    static constexpr double kSleepS = 0.002;

    struct Stall {
        double slept_s;
        double woke_s;
    };

    void watch() {
        const timespec sleep{0, static_cast<long>(kSleepS * 1e9)};
        while (!m_stop.load()) {
            const double slept = game_bench::seconds_of(CLOCK_MONOTONIC);
            nanosleep(&sleep, nullptr);
            const double woke = game_bench::seconds_of(CLOCK_MONOTONIC);
            if (woke - slept > kSleepS + m_late_s) {
                const std::lock_guard<std::mutex> guard(m_mutex);
                m_stalls.push_back(Stall{slept, woke});
            }
        }
    }

    const double m_late_s;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Stall> m_stalls;
    std::thread m_thread;
};
