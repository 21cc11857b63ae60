#pragma once

#include <cstdint>
#include <functional>

#include "Engine/Graphics/WindowConfig.h"

// The window fields (title, size, vsync, debug output, where failures are reported) come first, from WindowConfig,
// which the render back end takes alone.
struct EngineConfig : WindowConfig {
    // Without a window no render back end, event polling, frame rendering or editor UI exists.
    bool has_window = true;
    // Nanoseconds read by the simulation clock; empty means the monotonic clock. Runs that must not depend on
    // the machine's speed pass a clock of their own.
    std::function<uint64_t()> time_source;
    // Nanoseconds read to end a slice of a long seek; empty means the monotonic clock. Which frame a record is
    // replayed in never changes the world, so tests may slice a seek as they like.
    std::function<uint64_t()> seek_time_source;
    // Nanoseconds read to end a slice of a long recording's read; empty means the monotonic clock. The records
    // read are the same whichever frames the slices fell in.
    std::function<uint64_t()> read_time_source;
};
