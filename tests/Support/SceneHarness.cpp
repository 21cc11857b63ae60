/*
 * Helpers for engine and scene tests. A SceneHarness builds a windowless Engine, starts a
 * HarnessScene whose on_start runs the test's setup hook, and is then ticked by hand, each tick
 * followed by an event bus dispatch. start_windowed_engine instead picks the offscreen video
 * driver and starts a real Engine, often with the fixed clock config. StdoutCapture swaps file
 * descriptor 1 for a file, and log_messages strips the colour escapes and category prefix from
 * that text.
 */
#include "SceneHarness.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "Engine/EntityPool.h"
#include "GlContext.h"

namespace test_support {

void HarnessScene::on_start() {
    if (setup) {
        setup(*this);
    }
}

// Clears every entity in the pool, so a scene stopped here leaves none behind for the next start
// on the engine.
void HarnessScene::on_stop() { entity_pool().clear(); }

EngineConfig windowless_config() {
    EngineConfig config;
    config.title = "Pellmar";
    config.width = 1280;
    config.height = 720;
    config.vsync = false;
    config.debug_output = false;
    // Title and size are still set, though no window is opened.
    config.has_window = false;
    return config;
}

std::string start_failure(SceneBase& scene, Engine& engine) {
    // Only std::runtime_error is caught; other exceptions propagate, and a runtime_error whose
    // message is empty reads as a successful start.
    try {
        scene.start(engine);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

EngineConfig fixed_clock_window_config() {
    EngineConfig config;
    config.width = 1280;
    config.height = 720;
    config.vsync = false;
    config.debug_output = false;
    // Each call adds 16,666,667 ns to the lambda's own counter: 16,666,667 on the first call,
    // 33,333,334 on the second, so 60 calls make 1,000,000,020 ns.
    config.time_source = [ns = uint64_t{0}]() mutable { return ns += 16'666'667u; };
    return config;
}

std::unique_ptr<Engine> start_windowed_engine(std::shared_ptr<SceneBase> scene, EngineConfig config) {
    // Must come before the Engine exists, so that startup opens its window on that driver.
    use_offscreen_video_driver();
    auto engine = std::make_unique<Engine>(std::move(config));
    engine->set_scene(std::move(scene));
    engine->startup();
    return engine;
}

SimulationTick make_tick(uint32_t number, float dt, bool fixed, float share) {
    SimulationTick tick;
    tick.delta_time = dt;
    tick.fixed_delta_time = dt;
    // share 0.5 with dt 1/60 gives an accumulated 1/120 s.
    tick.fixed_time_accumulated = share * dt;
    // Tick 3 at dt 1/60 gives time 0.05 s; the three time fields match, as do the two tick
    // counters.
    tick.time = static_cast<float>(number) * dt;
    tick.application_time = tick.time;
    tick.fixed_time = tick.time;
    tick.tick = number;
    tick.fixed_tick = number;
    tick.run_simulation_tick = 1;
    tick.run_simulation_tick_fixed = fixed ? 1 : 0;
    return tick;
}

SceneHarness::SceneHarness(std::function<void(HarnessScene&)> setup)
    : engine(windowless_config()), scene(std::make_shared<HarnessScene>()) {
    scene->setup = std::move(setup);
    // The scene starts here, so setup runs inside the constructor; the destructor stops it.
    scene->start(engine);
}

SceneHarness::~SceneHarness() { scene->stop(); }

void SceneHarness::tick(float dt, bool fixed, float share) {
    // Incremented first, so the first tick is number 1 and its time is dt, not 0.
    ++ticks;
    scene->engine_tick(make_tick(ticks, dt, fixed, share));
    // After the scene tick, so events raised during that tick reach subscribers within this call.
    engine.event_bus().dispatch();
}

StdoutCapture::StdoutCapture() {
    // Flushed before redirecting, so text buffered earlier goes to the real output rather than the
    // capture.
    std::fflush(stdout);
    m_saved = dup(fileno(stdout));
    const std::string file = (m_dir.path() / "stdout.txt").string();
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (m_saved < 0 || fd < 0) {
        throw std::runtime_error("StdoutCapture: cannot redirect standard output");
    }
    // Replacing descriptor 1 catches stdio and direct writes alike; dup2 leaves its own copy, so
    // fd is closed.
    dup2(fd, fileno(stdout));
    close(fd);
}

StdoutCapture::~StdoutCapture() {
    if (m_saved >= 0) {
        finish();
    }
}

std::string StdoutCapture::finish() {
    // m_saved set to -1 marks output restored, so a second finish or the destructor skips the
    // restore and only rereads the file.
    if (m_saved >= 0) {
        std::fflush(stdout);
        dup2(m_saved, fileno(stdout));
        close(m_saved);
        m_saved = -1;
    }
    return read_file(m_dir.path() / "stdout.txt");
}

AssetsWorkingDir::AssetsWorkingDir() : m_previous(std::filesystem::current_path()) {
    // A symlink to the built package, not a copy, then the process's working directory moves into
    // the fresh directory.
    std::filesystem::create_symlink(PELLMAR_ASSETS_BIN, m_dir.path() / "assets.bin");
    std::filesystem::current_path(m_dir.path());
}

AssetsWorkingDir::~AssetsWorkingDir() {
    std::error_code ec;
    // The error_code overload keeps a failed restore from throwing out of the destructor.
    std::filesystem::current_path(m_previous, ec);
}

std::vector<std::string> log_messages(const std::string& capture) {
    std::vector<std::string> out;
    std::istringstream lines(capture);
    std::string line;
    while (std::getline(lines, line)) {
        // Drop colour escapes.
        std::string plain;
        for (size_t i = 0; i < line.size(); ++i) {
            // Skips from ESC up to and including the 'm' (the continue's ++i passes it):
            // "\033[31m[Render]  hi" becomes "[Render]  hi", then "hi". With no 'm', the rest of
            // the line is dropped.
            if (line[i] == '\033') {
                while (i < line.size() && line[i] != 'm') {
                    ++i;
                }
                continue;
            }
            plain.push_back(line[i]);
        }
        // "[Category]" then padding, then the message.
        const size_t close = plain.find(']');
        // A line without ']' is kept whole; leading spaces are then removed, and a line of spaces
        // alone gives an empty string.
        std::string message = close == std::string::npos ? plain : plain.substr(close + 1);
        const size_t start = message.find_first_not_of(' ');
        out.push_back(start == std::string::npos ? std::string() : message.substr(start));
    }
    return out;
}

} // namespace test_support
