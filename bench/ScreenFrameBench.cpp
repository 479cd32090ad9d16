// What the player sees, frame by frame: the whole game booted from its start scene and walked to
// a screen (home, level 1 with the tutorial hand, the win celebration, the next-level popup while
// its meter fills, the lucky wheel mid-spin, the level grid while it flings, the daily popup),
// then full frames timed: the game's step, the drawing and the present. Each runs in the software
// renderer (headless pictures, and any machine without a graphics driver) at 1080x1920 and
// 540x960, and, when a display is there, in the window's own renderer at 540x960.
//
// Beside them, in the same run, the floor: an empty canvas cleared, filled and presented on the
// same output. The machine is shared and noisy, so read a screen as a ratio to its floor.
//
// Screens that pass (a celebration, a spin) are timed over a fixed number of frames inside that
// passage, and each repetition walks there again; setting up is never timed, and neither is the
// first frame drawn there, which makes what later frames reuse (reported on its own).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/GameComponents.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/input/Button.h"
#include "engine/input/Input.h"
#include "engine/input/ScrollRect.h"
#include "engine/platform/DateTime.h"
#include "engine/platform/PrefStore.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/TutorialControl.h"
#include "menus/HomePanelControl.h"
#include "menus/LuckySpinControl.h"
#include "menus/SelectLevelPanel.h"
#include "menus/SelectLevelPanelControl.h"
#include "services/HouseAdNetwork.h"
#include "services/ServiceHub.h"
#include "ui/CanvasManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"
#include "ui/UIConfig.h"

namespace {

constexpr double kStep = 1.0 / 60;

// Where frames go: SDL's software renderer into memory, or a window's renderer.
class Output {
  public:
    virtual ~Output() = default;
    virtual bool Ok() const = 0;
    virtual void Frame(engine::World& world) = 0;
};

class SoftwareOutput : public Output {
  public:
    explicit SoftwareOutput(int width) : out_(width, width * 16 / 9) {}
    bool Ok() const override { return out_.Ok(); }
    void Frame(engine::World& world) override { out_.Render(world); }

  private:
    engine::OffscreenRenderer out_;
};

// A hidden window with the renderer the game's window asks for (without waiting for the
// screen's refresh, which would time the display instead of the drawing).
class WindowOutput : public Output {
  public:
    WindowOutput() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (driver == "offscreen" || driver == "dummy") return;
        window_ = SDL_CreateWindow("bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 540,
                                   960, SDL_WINDOW_HIDDEN);
        if (!window_) return;
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");  // as the game's window does
        sdl_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (sdl_) renderer_ = std::make_unique<engine::Renderer>(sdl_);
    }
    ~WindowOutput() override {
        renderer_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    WindowOutput(const WindowOutput&) = delete;
    WindowOutput& operator=(const WindowOutput&) = delete;
    bool Ok() const override { return renderer_ != nullptr; }
    void Frame(engine::World& world) override {
        renderer_->Draw(world);
        SDL_RenderPresent(sdl_);
    }
    std::string Name() const {
        SDL_RendererInfo info{};
        if (sdl_) SDL_GetRendererInfo(sdl_, &info);
        return info.name ? info.name : "";
    }

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<engine::Renderer> renderer_;
};

// One window for the whole run: SDL's video is set up once.
WindowOutput& SharedWindow() {
    static WindowOutput window;
    return window;
}

// The game as a first-time player meets it: saved data in memory, a wall clock that moves
// with the frames, no app-open advert over the first screens.
class Game {
  public:
    Game() {
        world.SetPrefs(engine::PrefStore::InMemory());
        world.SetWallClock(clock);
        world.SetTimeZone(zone);
        world.GetRandom().Seed(1234);
        world.GetResources().SetRoot(LAMPLIT_ASSET_DIR);
        for (const char* tier :
             {"lamplit-desktop-open-1", "lamplit-desktop-open-2", "lamplit-desktop-open-3"}) {
            HouseAdUnit none;
            none.adUnitId = tier;
            none.fillRate = 0;
            world.Service<ServiceHub>().House().SetUnit(none);
        }
        auto scene = world.GetResources().LoadTemplate("Scenes/Start");
        if (!scene) return;
        world.LoadScene(*scene);
        loaded = CanvasManager::Ins != nullptr;
        Step();
    }
    ~Game() {
        HomePanelControl::IsAnimRuning = false;
        GameplayUIControl::IsAnimRuning = false;
        FindItemGameplayUIControl::IsAnimRuning = false;
        SelectLevelPanelControl::IsAnimRuning = false;
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void Step() {
        clock.Advance(kStep);
        world.Step(kStep);
    }
    void Live(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kStep) Step();
    }
    bool LiveUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += kStep) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    void Tap(const engine::Component* c) {
        if (!c) return;
        const engine::Node& node = c->GetNode();
        engine::Vec2 local{0, 0};
        if (node.HasRect()) local = node.RectMin() + node.RectSize() * 0.5f;
        const engine::Vec2 at = engine::Input::WorldToCanvas(node.LocalToWorld().Apply(local));
        auto& input = world.Service<engine::Input>();
        input.PointerDown(0, at);
        Step();
        input.PointerUp(0, at);
        Step();
        Live(0.05);
    }
    template <class T = BaseUIMenu>
    T* Screen(std::string_view name) {
        auto it = CanvasManager::Ins->LoadedUI.find(name);
        return it == CanvasManager::Ins->LoadedUI.end() ? nullptr : dynamic_cast<T*>(it->second);
    }
    bool Shown(std::string_view name) {
        BaseUIMenu* screen = Screen(name);
        return screen && screen->GetNode().ActiveInTree();
    }
    HomePanelControl* Home() { return Screen<HomePanelControl>(UIConfig::HomePanel); }
    bool ReachHome() {
        Live(3.7);  // the loading bar fills, the screen slides away
        return Shown(UIConfig::HomePanel);
    }

    engine::ManualWallClock clock{
        engine::DateTime::FromCivil(2026, 12, 23, 9, 0, 0, 0, engine::DateTimeKind::Utc)};
    engine::FixedOffsetZone zone{120};
    engine::World world;
    bool loaded = false;
};

// Walks a fresh game to a screen; false (and why) when the way there is blocked.
using Walk = std::function<bool(Game&, std::string& why)>;
// Runs before a timed frame when the screen's motion has run out (a fling come to rest).
using Rekindle = std::function<void(Game&)>;

bool ToHome(Game& game, std::string& why) {
    if (!game.ReachHome()) why = "the home screen does not show";
    return why.empty();
}

bool ToLevelOneWithHand(Game& game, std::string& why) {
    if (!ToHome(game, why)) return false;
    game.Tap(game.Home()->EndlessButton);
    game.Live(0.6);
    auto* gameplay = game.Screen<GameplayUIControl>(UIConfig::GameplayPanel);
    if (!gameplay || !gameplay->TutorialHand) {
        why = "no gameplay screen with the tutorial hand";
        return false;
    }
    if (!game.LiveUntil([&] { return gameplay->TutorialHand->hand->Alpha() > 0.95f; }, 3))
        why = "the tutorial hand does not show";
    return why.empty();
}

bool ToWinCelebration(Game& game, std::string& why) {
    if (!ToLevelOneWithHand(game, why)) return false;
    GameplayControl::Ins->CheatWin();
    game.Live(0.1);
    return true;
}

bool ToNextPopupFilling(Game& game, std::string& why) {
    if (!ToWinCelebration(game, why)) return false;
    if (!game.LiveUntil([&] { return game.Shown(UIConfig::NextPopup); }, 10)) {
        why = "no next-level popup after the win";
        return false;
    }
    game.Live(0.5);  // grown in; the meter fills over the next three seconds
    return true;
}

bool ToWheelSpinning(Game& game, std::string& why) {
    if (!ToHome(game, why)) return false;
    game.Tap(game.Home()->LuckySpinButton);
    game.Live(0.7);
    auto* spin = game.Screen<LuckySpinControl>(UIConfig::LuckySpinPopup);
    if (!spin) {
        why = "no lucky wheel";
        return false;
    }
    game.Tap(spin->SpinButton);
    game.Live(0.5);  // up to speed; it turns for thirteen seconds
    if (!spin->IsAnimRuning) why = "the wheel does not turn";
    return why.empty();
}

bool ToDailyPopup(Game& game, std::string& why) {
    if (!ToHome(game, why)) return false;
    game.Tap(game.Home()->DailyButton);
    game.Live(0.7);
    if (!game.Shown(UIConfig::DailyPopup)) why = "no daily popup";
    return why.empty();
}

engine::ScrollRect* LevelGridScroll(Game& game) {
    auto* screen = game.Screen(UIConfig::SelectLevelPanel);
    auto* grid = screen ? screen->GetNode().GetComponent<SelectLevelPanel>() : nullptr;
    return grid ? grid->verticalScroll : nullptr;
}

// A quick swipe up from the lower part of the grid; back to the top first when the end is near.
void SwipeLevelGrid(Game& game) {
    engine::ScrollRect* scroll = LevelGridScroll(game);
    if (!scroll) return;
    if (scroll->ScrollOffset() > scroll->MaxScrollOffset() - 1500) scroll->SetScrollOffset(0);
    auto& input = game.world.Service<engine::Input>();
    input.PointerDown(0, {300, -400});
    game.Step();
    for (int i = 1; i <= 8; ++i) {
        input.PointerMove(0, {300, -400 + 100.0f * static_cast<float>(i)});
        game.Step();
    }
    input.PointerUp(0, {300, 400});
    game.Step();
}

bool ToLevelGridFling(Game& game, std::string& why) {
    if (!ToHome(game, why)) return false;
    // Enough levels reached that a fling has rows to pass.
    DynamicDataControl::Ins->totalLevelNum = 400;
    DynamicDataControl::Ins->SetCurLevel(200);
    game.Tap(game.Home()->SelectLevelButton);
    game.Live(2.2);  // slid in, its first glide to the current level done
    if (!LevelGridScroll(game)) {
        why = "no level grid";
        return false;
    }
    SwipeLevelGrid(game);
    return true;
}

void RunScreen(benchmark::State& state, Output& out, const Walk& walk,
               const Rekindle& rekindle = {}) {
    engine::Log::SetEcho(false);
    RegisterGameComponents();
    if (!out.Ok()) {
        state.SkipWithError("no output to draw on");
        return;
    }
    Game game;
    std::string why;
    if (!game.loaded) why = "the start scene does not load";
    if (why.empty()) walk(game, why);
    if (!why.empty()) {
        std::fprintf(stderr, "screen bench skipped: %s\n", why.c_str());
        state.SkipWithError(why.c_str());
        return;
    }
    // The player reaches a screen after many frames drawn on the way, so the pictures it needs
    // (the emoji atlas, shapes, texts) are already made: one frame drawn first, untimed, makes
    // them here too. What that first frame costs is reported beside, as "first_ms".
    const uint64_t before = SDL_GetPerformanceCounter();
    out.Frame(game.world);
    state.counters["first_ms"] = static_cast<double>(SDL_GetPerformanceCounter() - before) * 1e3 /
                                 static_cast<double>(SDL_GetPerformanceFrequency());
    engine::ScrollRect* fling = LevelGridScroll(game);
    for (auto _ : state) {
        if (rekindle && fling && fling->Velocity() == 0) {
            state.PauseTiming();
            rekindle(game);
            state.ResumeTiming();
        }
        game.Step();
        out.Frame(game.world);
    }
}

// The floor: the renderer's clear and canvas fill of an empty world, and the present.
void RunEmptyCanvas(benchmark::State& state, Output& out) {
    engine::Log::SetEcho(false);
    if (!out.Ok()) {
        state.SkipWithError("no output to draw on");
        return;
    }
    engine::World world;
    for (auto _ : state) {
        world.Step(kStep);
        out.Frame(world);
    }
}

struct ScreenCase {
    const char* name;
    Walk walk;
    // Frames timed in one repetition; 0 lets the library choose (screens that stand still).
    int frames;
    Rekindle rekindle;
};

// Frames of passing screens stay inside their passage: the celebration lasts about a second
// before the next-level popup, the meter fills in three, the wheel turns for thirteen.
const ScreenCase kScreens[] = {
    {"Home", ToHome, 0, {}},
    {"LevelOneHand", ToLevelOneWithHand, 0, {}},
    {"WinCelebration", ToWinCelebration, 30, {}},
    {"NextPopupMeter", ToNextPopupFilling, 90, {}},
    {"WheelSpinning", ToWheelSpinning, 120, {}},
    {"LevelGridFling", ToLevelGridFling, 0, SwipeLevelGrid},
    {"DailyPopup", ToDailyPopup, 0, {}},
};

constexpr int kRepetitions = 5;

void Configure(benchmark::internal::Benchmark* b, int frames) {
    b->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
    if (frames > 0) b->Iterations(frames);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const int width : {1080, 540}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(width * 16 / 9);
        Configure(benchmark::RegisterBenchmark(("BM_Software_EmptyCanvas/" + size).c_str(),
                                               [width](benchmark::State& state) {
                                                   SoftwareOutput out(width);
                                                   RunEmptyCanvas(state, out);
                                               }),
                  0);
        for (const ScreenCase& screen : kScreens)
            Configure(benchmark::RegisterBenchmark(
                          ("BM_Software_" + std::string(screen.name) + "/" + size).c_str(),
                          [width, screen](benchmark::State& state) {
                              SoftwareOutput out(width);
                              RunScreen(state, out, screen.walk, screen.rekindle);
                          }),
                      screen.frames);
    }
    // The window's renderer draws on its own threads when it rasterises on the CPU: timed by the
    // wall clock.
    Configure(benchmark::RegisterBenchmark("BM_Window_EmptyCanvas/540x960",
                                           [](benchmark::State& state) {
                                               WindowOutput& out = SharedWindow();
                                               state.SetLabel(out.Name());
                                               RunEmptyCanvas(state, out);
                                           })
                  ->UseRealTime(),
              0);
    for (const ScreenCase& screen : kScreens)
        Configure(benchmark::RegisterBenchmark(
                      ("BM_Window_" + std::string(screen.name) + "/540x960").c_str(),
                      [screen](benchmark::State& state) {
                          WindowOutput& out = SharedWindow();
                          state.SetLabel(out.Name());
                          RunScreen(state, out, screen.walk, screen.rekindle);
                      })
                      ->UseRealTime(),
                  screen.frames);
    return true;
}();

}  // namespace
