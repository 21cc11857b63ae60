#pragma once
// What the render back end needs to open its window: the window part of the engine's configuration.

#include <cstdint>
#include <functional>
#include <string_view>

struct WindowConfig {
    std::string_view title = "Pellmar";
    uint32_t width = 1280;
    uint32_t height = 720;
    bool vsync = true;
    bool debug_output = true;
    // Told every failure the user must learn of (a recording that cannot be played or written, a failed reload, a
    // GUI settings file left unloaded), besides the log and the panel where it happened: the launcher puts it on
    // the terminal.
    std::function<void(std::string_view)> report_failure;
};
