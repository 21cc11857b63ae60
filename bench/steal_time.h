#pragma once
// How much of the time this machine's processors wanted to run the host gave to others (the steal column of
// /proc/stat). On a virtual machine it tells a figure taken on a busy host from one taken on a quiet host: the
// load average counts only this machine's own threads.

#include <cstdint>
#include <cstdio>

struct CpuTimes {
    uint64_t busy = 0; // user, nice, system, irq and softirq, in clock ticks of all processors
    uint64_t steal = 0;
};

inline CpuTimes read_cpu_times() {
    CpuTimes times;
    if (FILE* f = std::fopen("/proc/stat", "r")) {
        unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
        if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait, &irq,
                        &softirq, &steal) == 8) {
            times.busy = user + nice + system + irq + softirq;
            times.steal = steal;
        }
        std::fclose(f);
    }
    return times;
}

// Stolen time as a percentage of the time the processors ran or wanted to run, between two readings.
inline double steal_percent(const CpuTimes& before, const CpuTimes& after) {
    const uint64_t steal = after.steal - before.steal;
    const uint64_t wanted = after.busy - before.busy + steal;
    return wanted == 0 ? 0.0 : 100.0 * static_cast<double>(steal) / static_cast<double>(wanted);
}
