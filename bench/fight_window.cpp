// The game as a player runs it, in a real 1280 x 720 window: the engine's own frame loop (its clock, its pacer,
// the swap), vsync asked for as the launcher asks; game mode, or with --editor the editor's workspace, the game in
// its "Viewport" panel. --size=WxH gives another window size. Run it under a virtual X server as large:
//   SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1920x1080x24" bench_fight_window [--seconds=120] [--editor]
//   [--size=1920x1080] [--csv=frames.csv]
// First the start scene for ten seconds (the baseline of the same window in the same run), then the seeded fight
// ("Load some enemies" and "Spawn Random Enemies" pressed in the welcome window, the player holding fire) for
// --seconds. Printed per frame: the work (the frame's interval less the pacer's sleep) as median, 99th percentile
// and the share over the 16.7 ms budget, the process CPU time of the frame, and the fixed steps the clock dropped
// (a frame that came so late that more than one fixed step was due), with how many of them came while the
// machine held back a thread that only sleeps (host_stall_watch.h). Then a frame log of the frames of most
// work, each split by phase (tick, dispatch, the scene's render systems, the draws with the GUI, the swap with the
// wait for the previous frame) in wall and CPU time, with what the world held. The frames' world follows the wall
// clock, so two runs differ; with the machine's load beside every figure (on a busy machine a frame waits for
// cores, and its wall time is then far above its CPU time), and the share of the processors' time the host took
// (on a virtual machine, a busy host).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "Engine/Engine/Engine.h"
#include "Engine/Engine/EngineEvents.h"
#include "Engine/Engine/Systems/Sprite/SpriteCoreExplodedEvent.h"
#include "Engine/EntityPool.h"
#include "Engine/Graphics/LightningEvent.h"
#include "Engine/Input/InputState.h"
#include "Engine/Random.h"
#include "Game/Entities/BulletEntity.h"
#include "Game/Entities/EnemyEntities.h"
#include "Game/Scenes/GameScene.h"
#include "game_bench.h"
#include "host_stall_watch.h"
#include "sprite_ratio.h"

namespace {

int32_t g_fight_seconds = 120;
bool g_editor = false;
const char* g_csv = nullptr;
int32_t g_width = 1280;
int32_t g_height = 720;
constexpr int32_t kStartSceneSeconds = 10;
constexpr int32_t kHz = 60;
constexpr double kBudgetMs = 1000.0 / kHz;
constexpr size_t kLoggedFrames = 12;

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[i];
}

double load_average() {
    double load = 0.0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) {
            load = 0.0;
        }
        std::fclose(f);
    }
    return load;
}

// A moment on the wall clock and on the process's CPU clock (every thread, the rasteriser's included).
struct Stamp {
    double wall = 0.0;
    double cpu = 0.0;
    static Stamp now() {
        return {game_bench::seconds_of(CLOCK_MONOTONIC), game_bench::seconds_of(CLOCK_PROCESS_CPUTIME_ID)};
    }
};

// Published by the probe at the end of the tick, so its handler runs after the tick's own events.
struct FrameProbeEvent {
    uint32_t frame = 0;
};

// Where the frame is, stamped by probes the scene runs as its own parts.
struct FrameStamps {
    Stamp tick_end;
    Stamp dispatch_end;
    Stamp render_systems_end;
    bool ticked = false;
    bool dispatched = false;
    bool rendered = false;

    void handle(const FrameProbeEvent&) {
        dispatch_end = Stamp::now();
        dispatched = true;
    }
    void handle(const SpriteCoreExplodedEvent&) { explosions += 1; }
    void handle(const SpawnLightningEvent&) { bolts_spawned += 1; }
    uint32_t explosions = 0;
    uint32_t bolts_spawned = 0;
};

// The last system of a group: stamps the moment the group is done. The tick's probe also queues the probe event.
class ProbeSystem final : public SystemBase {
public:
    ProbeSystem(std::string_view name, FrameStamps& stamps, bool tick, EventBus& bus)
        : SystemBase(name), m_stamps(stamps), m_tick(tick), m_bus(bus) {}
    void update(const SimulationTick&) override {
        if (m_tick) {
            m_stamps.tick_end = Stamp::now();
            m_stamps.ticked = true;
            m_bus.publish(FrameProbeEvent{});
        } else {
            m_stamps.render_systems_end = Stamp::now();
            m_stamps.rendered = true;
        }
    }

private:
    FrameStamps& m_stamps;
    bool m_tick;
    EventBus& m_bus;
};

struct Frame {
    uint32_t index = 0;
    double start_s = 0.0; // CLOCK_MONOTONIC, to find the frame in a profile taken with perf record -k mono
    double work_ms = 0.0;
    double cpu_ms = 0.0;
    double sleep_ms = 0.0;
    // Wall and CPU time by phase: tick (with the clock, the input and the flush), dispatch, the scene's render
    // systems (with the frame's start: the GUI's new frame and the clear), the draws (the chunk writes, the
    // uploads, the passes, the GUI), the swap with the wait for the previous frame.
    double wall[5] = {};
    double cpu[5] = {};
    uint32_t dropped = 0;
    // How late a thread that only sleeps woke in the time this frame's tick accounts for, since the frame before.
    double host_stall_ms = 0.0;
    size_t enemies = 0;
    size_t bullets = 0;
    uint32_t particles = 0;
    uint32_t alive = 0; // of the particles, those not yet past their life
    size_t bolts = 0;
    size_t bolt_nodes = 0;
    uint32_t explosions = 0;
    uint32_t bolts_spawned = 0;
};

struct Run {
    std::vector<Frame> frames;
    uint32_t dropped = 0;
    uint32_t dropped_at_host_stalls = 0;
    uint32_t fixed_steps = 0;
    double load_before = 0.0;
    double load_after = 0.0;
    double steal_pct = 0.0;
};

struct Game {
    Game() : dir("pellmar-bench-fight-window") {
        game_bench::QuietStdout quiet;
        EngineConfig config;
        config.title = "Pellmar";
        config.width = g_width;
        config.height = g_height;
        config.vsync = true;
        config.debug_output = true;
        engine = std::make_unique<Engine>(config);
        engine->startup();
        gl = dynamic_cast<RenderContextOpenGL*>(engine->render_context().backend());
        if (gl == nullptr) {
            std::abort();
        }
        random_seed(0);
        scene = std::make_shared<GameScene>();
        engine->set_scene(scene);
        engine->run_frame();
        if (g_editor) {
            engine->event_bus().publish(ToggleEditorEvent{});
            engine->run_frame();
        }
        // Appended and attached once the scene has started: the last of their groups.
        scene
            ->register_system<ProbeSystem>(SystemGroup::AfterFixed, "FrameProbeTick", stamps, true, engine->event_bus())
            .attach(*scene);
        scene->register_system<ProbeSystem>(SystemGroup::Render, "FrameProbeRender", stamps, false, engine->event_bus())
            .attach(*scene);
        engine->event_bus().subscribe<FrameProbeEvent>(&stamps);
        engine->event_bus().subscribe<SpriteCoreExplodedEvent>(&stamps);
        engine->event_bus().subscribe<SpawnLightningEvent>(&stamps);
    }
    ~Game() {
        game_bench::QuietStdout quiet;
        engine->event_bus().unsubscribe_all(&stamps);
        scene.reset();
        engine->shutdown();
    }

    // One frame of the engine's own loop, split by the probes' stamps.
    Frame frame() {
        stamps = FrameStamps{};
        Frame f;
        f.index = ++frames;
        const uint64_t slept0 = gl->paced_sleep_ns();
        const uint64_t present0 = gl->present_ns();
        const Stamp start = Stamp::now();
        const SimulationTick tick = engine->run_frame();
        const Stamp end = Stamp::now();
        const double sleep_s = static_cast<double>(gl->paced_sleep_ns() - slept0) * 1e-9;
        const double present_s = static_cast<double>(gl->present_ns() - present0) * 1e-9;
        f.start_s = start.wall;
        f.sleep_ms = sleep_s * 1e3;
        f.work_ms = (end.wall - start.wall - sleep_s) * 1e3;
        f.cpu_ms = (end.cpu - start.cpu) * 1e3;
        // A phase whose probe did not run (a frame without a tick) takes no time; the next phase starts where
        // the last stamped one ended.
        const Stamp tick_end = stamps.ticked ? stamps.tick_end : start;
        const Stamp dispatch_end = stamps.dispatched ? stamps.dispatch_end : tick_end;
        const Stamp render_end = stamps.rendered ? stamps.render_systems_end : dispatch_end;
        const Stamp marks[] = {start, tick_end, dispatch_end, render_end};
        for (int i = 0; i < 3; ++i) {
            f.wall[i] = (marks[i + 1].wall - marks[i].wall) * 1e3;
            f.cpu[i] = (marks[i + 1].cpu - marks[i].cpu) * 1e3;
        }
        // Sleeping costs no CPU; the swap's CPU is not told apart from the draws'.
        f.wall[3] = std::max(0.0, (end.wall - render_end.wall - sleep_s - present_s) * 1e3);
        f.wall[4] = present_s * 1e3;
        f.cpu[3] = (end.cpu - render_end.cpu) * 1e3;
        f.cpu[4] = 0.0;
        f.dropped = dropped_steps(tick);
        EntityPool& pool = scene->entity_pool();
        f.enemies = pool.list<BombEntity>().size() + pool.list<FighterEntity>().size() +
                    pool.list<StationEntity>().size() + pool.list<BaseEntity>().size();
        f.bullets = pool.list<BulletEntity>().size();
        const ParticleBatch& batch = engine->renderer().world_particle_batch();
        f.particles = batch.live_count();
        for (uint32_t i = batch.head(); i != batch.tail(); i = i + 1 == kParticleCapacity ? 0 : i + 1) {
            const ParticleInstance& p = batch.slot(i);
            f.alive += p.color_factor_life.y > batch.time() - p.position_spawn.w ? 1u : 0u;
        }
        f.bolts = engine->renderer().effects().size();
        for (const BranchingLineEffect& effect : engine->renderer().effects()) {
            f.bolt_nodes += effect.nodes.size();
        }
        f.explosions = stamps.explosions;
        f.bolts_spawned = stamps.bolts_spawned;
        return f;
    }

    // The clock's own rule, on the record it returned: a fixed step runs when a whole step has accumulated,
    // and the further whole steps accumulated with it are dropped.
    uint32_t dropped_steps(const SimulationTick& tick) {
        uint32_t dropped = 0;
        if (tick.run_simulation_tick_fixed && tick.fixed_delta_time > 0.0f) {
            const float before = accumulated + (tick.run_simulation_tick ? tick.delta_time : 0.0f);
            const float steps = std::trunc(before / tick.fixed_delta_time);
            dropped = steps > 1.0f ? static_cast<uint32_t>(steps) - 1u : 0u;
        }
        accumulated = tick.fixed_time_accumulated;
        return dropped;
    }

    // Presses a widget of the welcome window; the press lands in the next frame.
    void press(const char* label) {
        ImGuiWindow* window = ImGui::FindWindowByName(GameScene::kWelcomeWindow);
        if (window == nullptr) {
            std::abort();
        }
        ImGui::ActivateItem(window->GetID(label));
        frame();
        frame();
    }

    void hold_fire() {
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = 900;
        motion.motion.y = 200;
        engine->input().handle_event(motion);
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = SDL_BUTTON_LEFT;
        press.button.state = SDL_PRESSED;
        press.button.x = 900;
        press.button.y = 200;
        engine->input().handle_event(press);
    }

    void time_frames(benchmark::State& state, Run& run) {
        run.load_before = load_average();
        const CpuTimes cpu_before = read_cpu_times();
        {
            const HostStallWatch watch;
            for (auto _ : state) {
                const Frame f = frame();
                run.frames.push_back(f);
                run.dropped += f.dropped;
                state.SetIterationTime(f.work_ms * 1e-3);
            }
            for (size_t i = 1; i < run.frames.size(); ++i) {
                Frame& f = run.frames[i];
                f.host_stall_ms = watch.worst_in(run.frames[i - 1].start_s, f.start_s);
                run.dropped_at_host_stalls += f.host_stall_ms > 0.0 ? f.dropped : 0;
            }
        }
        run.load_after = load_average();
        run.steal_pct = steal_percent(cpu_before, read_cpu_times());
        std::vector<double> work;
        std::vector<double> cpu;
        size_t over = 0;
        for (const Frame& f : run.frames) {
            work.push_back(f.work_ms);
            cpu.push_back(f.cpu_ms);
            over += f.work_ms > kBudgetMs ? 1 : 0;
        }
        state.counters["work_median_ms"] = percentile(work, 0.5);
        state.counters["work_p99_ms"] = percentile(work, 0.99);
        state.counters["cpu_median_ms"] = percentile(cpu, 0.5);
        state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
        state.counters["over_budget_pct"] = 100.0 * static_cast<double>(over) / static_cast<double>(work.size());
        state.counters["dropped_steps"] = run.dropped;
        state.counters["dropped_at_host_stalls"] = run.dropped_at_host_stalls;
        state.counters["load"] = run.load_after;
        state.counters["steal_pct"] = run.steal_pct;
    }

    game_bench::AssetsDir dir;
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameScene> scene;
    RenderContextOpenGL* gl = nullptr;
    FrameStamps stamps;
    uint32_t frames = 0;
    float accumulated = 0.0f;
};

Run g_start_scene;
Run g_fight;

void BM_StartSceneWindow(benchmark::State& state) {
    Game& g = game_bench::fixture<Game>();
    game_bench::QuietStdout quiet;
    for (int32_t i = 0; i < kHz; ++i) {
        g.frame();
    }
    g.time_frames(state, g_start_scene);
}

void BM_FightWindow(benchmark::State& state) {
    Game& g = game_bench::fixture<Game>();
    game_bench::QuietStdout quiet;
    // The welcome window is there from the second frame on.
    g.frame();
    g.frame();
    g.press("Load some enemies");
    g.press("Spawn Random Enemies");
    g.hold_fire();
    g.time_frames(state, g_fight);
}

void print_run(const char* label, const Run& run) {
    std::vector<double> work;
    std::vector<double> cpu;
    size_t over = 0;
    for (const Frame& f : run.frames) {
        work.push_back(f.work_ms);
        cpu.push_back(f.cpu_ms);
        over += f.work_ms > kBudgetMs ? 1 : 0;
    }
    std::printf("%-26s %6zu %9.2f ms %6.2f ms %6.2f ms %7.1f %% %9.2f ms %6.2f ms %8u %9u %5.2f-%.2f %6.1f %%\n", label,
                run.frames.size(), percentile(work, 0.5), percentile(work, 0.99), percentile(work, 1.0),
                run.frames.empty() ? 0.0 : 100.0 * static_cast<double>(over) / static_cast<double>(run.frames.size()),
                percentile(cpu, 0.5), percentile(cpu, 0.99), run.dropped, run.dropped_at_host_stalls, run.load_before,
                run.load_after, run.steal_pct);
}

// By work, or by CPU time: on a busy machine the frames of most work are mostly frames that waited for a core,
// the frames of most CPU those that had the most to do.
void print_log(const char* label, const Run& run, bool by_cpu) {
    std::vector<Frame> slowest = run.frames;
    std::sort(slowest.begin(), slowest.end(), [by_cpu](const Frame& a, const Frame& b) {
        return by_cpu ? a.cpu_ms > b.cpu_ms : a.work_ms > b.work_ms;
    });
    slowest.resize(std::min(slowest.size(), kLoggedFrames));
    std::printf("\nframes of the most %s, %s (ms, wall/CPU of every thread; draw = chunk writes, uploads, passes, "
                "GUI; swap = swap and the wait for the previous frame)\n",
                by_cpu ? "CPU" : "work", label);
    std::printf("%6s %6s %6s %11s %11s %11s %11s %6s %5s %6s %4s %4s %7s %6s %5s %5s %4s %14s\n", "frame", "work",
                "CPU", "tick", "dispatch", "render sys", "draw", "swap", "drop", "stall", "enem", "bull", "partic",
                "bolts", "nodes", "expl", "new", "start s");
    for (const Frame& f : slowest) {
        std::printf("%6u %6.2f %6.2f %5.2f/%5.2f %5.2f/%5.2f %5.2f/%5.2f %5.2f/%5.2f %6.2f %5u %6.2f %4zu %4zu %7u "
                    "%6zu %5zu %5u %4u %14.6f\n",
                    f.index, f.work_ms, f.cpu_ms, f.wall[0], f.cpu[0], f.wall[1], f.cpu[1], f.wall[2], f.cpu[2],
                    f.wall[3], f.cpu[3], f.wall[4], f.dropped, f.host_stall_ms, f.enemies, f.bullets, f.particles,
                    f.bolts, f.bolt_nodes, f.explosions, f.bolts_spawned, f.start_s);
    }
}

// Every frame of a run, for a closer look than the frame log gives.
void write_csv(const char* path, const Run& run) {
    FILE* f = std::fopen(path, "w");
    if (f == nullptr) {
        std::printf("cannot write %s\n", path);
        return;
    }
    std::fprintf(f, "frame,work,cpu,tick_wall,tick_cpu,dispatch_wall,dispatch_cpu,render_wall,render_cpu,draw_wall,"
                    "draw_cpu,swap,dropped,host_stall,enemies,bullets,particles,alive,bolts,nodes,explosions,new_bolts,"
                    "start\n");
    for (const Frame& r : run.frames) {
        std::fprintf(
            f, "%u,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%u,%.3f,%zu,%zu,%u,%u,%zu,%zu,%u,%u,%.6f\n",
            r.index, r.work_ms, r.cpu_ms, r.wall[0], r.cpu[0], r.wall[1], r.cpu[1], r.wall[2], r.cpu[2], r.wall[3],
            r.cpu[3], r.wall[4], r.dropped, r.host_stall_ms, r.enemies, r.bullets, r.particles, r.alive, r.bolts,
            r.bolt_nodes, r.explosions, r.bolts_spawned, r.start_s);
    }
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    // Our own flag first: the benchmark library rejects flags it does not know.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            g_fight_seconds = std::clamp(std::atoi(argv[i] + 10), 1, 3600);
        } else if (std::strncmp(argv[i], "--csv=", 6) == 0) {
            g_csv = argv[i] + 6;
        } else if (std::strcmp(argv[i], "--editor") == 0) {
            g_editor = true;
        } else if (std::sscanf(argv[i], "--size=%dx%d", &g_width, &g_height) == 2) {
            g_width = std::clamp(g_width, 320, 7680);
            g_height = std::clamp(g_height, 240, 4320);
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (std::getenv("DISPLAY") == nullptr) {
        std::printf("bench_fight_window needs an X server: SDL_VIDEODRIVER=x11 xvfb-run -a -s \"-screen 0 "
                    "1280x720x24\" %s\n",
                    argv[0]);
        return 0;
    }
    setenv("SDL_VIDEODRIVER", "x11", 0);
    benchmark::RegisterBenchmark("BM_StartSceneWindow", BM_StartSceneWindow)
        ->Iterations(kStartSceneSeconds * kHz)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FightWindow", BM_FightWindow)
        ->Iterations(static_cast<int64_t>(g_fight_seconds) * kHz)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    sprite_bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    game_bench::fixture_holder<Game>().reset();

    std::printf("\n%d x %d window, %s\n", g_width, g_height, g_editor ? "editor" : "game mode");
    std::printf("%-26s %6s %12s %9s %9s %9s %12s %9s %8s %9s %9s %8s\n", "real window, paced", "frames", "work median",
                "p99", "max", "> 16.7", "CPU median", "p99", "dropped", "at stalls", "load", "steal");
    print_run("start scene (baseline)", g_start_scene);
    print_run("fight, holding fire", g_fight);
    if (g_csv != nullptr) {
        write_csv(g_csv, g_fight);
    }
    print_log("fight", g_fight, false);
    print_log("fight", g_fight, true);
    return 0;
}
