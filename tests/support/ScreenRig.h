#pragma once
// The whole game as a player meets it: the start scene with the shipped assets, saved data in
// memory, the built-in ad network (its ads close by themselves) and frames of a fixed step.
// Taps land on the centre of a node's rectangle, in canvas units, as the mouse would.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "app/GameComponents.h"
#include "engine/core/Log.h"
#include "engine/input/Button.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"
#include "menus/HomePanelControl.h"
#include "menus/SelectLevelPanelControl.h"
#include "services/HouseAdNetwork.h"
#include "services/ServiceFakes.h"
#include "services/ServiceHub.h"
#include "support/TestWorld.h"
#include "ui/CanvasManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"

namespace testing_support {

// The screens' running-transition flags are static: a test that ends mid-slide must not leave
// the next one with ignored buttons.
inline void ResetGuards() {
    HomePanelControl::IsAnimRuning = false;
    GameplayUIControl::IsAnimRuning = false;
    FindItemGameplayUIControl::IsAnimRuning = false;
    SelectLevelPanelControl::IsAnimRuning = false;
}

// How many entries of the screen manager's opened lists are the screen `name`.
inline int TimesOpened(const CanvasManager& canvas, std::string_view name) {
    int n = 0;
    for (const auto& layer : canvas.OpenedUI)
        for (const BaseUIMenu* ui : layer) n += ui->UIID == name;
    return n;
}

class ScreenRig {
  public:
    TestWorld tw;
    std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
    engine::LogCapture log;

    // With `boot` false the test installs its own services first and calls Boot itself.
    explicit ScreenRig(bool boot = true) {
        ResetGuards();
        RegisterGameComponents();
        tw->Service<ServiceHub>().SetAnalytics(analytics);
        tw->Service<ServiceHub>().SetAttribution(analytics);
        if (boot) Boot();
    }
    // Before Boot: saved data from `prefs` instead of memory (a data directory, say).
    void UsePrefs(std::unique_ptr<engine::PrefStore> prefs) {
        tw.Reset(std::move(prefs));
        tw->Service<ServiceHub>().SetAnalytics(analytics);
        tw->Service<ServiceHub>().SetAttribution(analytics);
    }
    ~ScreenRig() { ResetGuards(); }
    ScreenRig(const ScreenRig&) = delete;
    ScreenRig& operator=(const ScreenRig&) = delete;

    void Boot() {
        auto scene = tw->GetResources().LoadTemplate("Scenes/Start");
        ASSERT_TRUE(scene) << "the start scene must load";
        tw->LoadScene(*scene);
        tw.Step();
    }
    // Boots the start scene with some of its values changed first, as another build's scene
    // would give them.
    void BootWith(const std::function<void(nlohmann::json& scene)>& change) {
        std::ifstream in(std::filesystem::path(LAMPLIT_ASSET_DIR) / "Scenes" / "Start.json");
        nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "the start scene must read";
        change(doc);
        engine::Resources& resources = tw->GetResources();
        auto scene =
            engine::Template::Parse(doc.dump(), "Scenes/Start (changed)",
                                    [&resources](std::string_view path, std::string& error) {
                                        return resources.LoadTemplateQuietly(path, error);
                                    });
        ASSERT_TRUE(scene) << "the changed start scene must load";
        tw->LoadScene(*scene);
        tw.Step();
    }
    // Every component of `type` in a scene document, for BootWith.
    static void ForEachComponent(nlohmann::json& node, const std::string& type,
                                 const std::function<void(nlohmann::json&)>& visit) {
        if (node.contains("components"))
            for (auto& c : node["components"])
                if (c.value("type", "") == type) visit(c);
        if (node.contains("children"))
            for (auto& child : node["children"]) ForEachComponent(child, type, visit);
    }
    // The back key, and a frame for it to be heard.
    void PressBack() {
        Input().KeyPressed(engine::Key::Escape);
        tw.Step();
    }
    // Past the loading screen: its bar fills in 3 s, then it slides away in 0.5 s.
    void SkipLoading() { tw.Run(3.7); }
    // A full-screen advert is up (the app-open one comes over the first home screen of a run).
    bool AdShowing() { return tw->Service<ServiceHub>().House().IsShowingFullScreen(); }
    // Past the loading screen and the advert that comes with the first run: the home screen
    // takes taps.
    void ReachHome() {
        SkipLoading();
        for (int frame = 0; frame < 600 && AdShowing(); ++frame) tw.Step();
        EXPECT_FALSE(AdShowing()) << "the advert closes by itself";
    }

    CanvasManager& Canvas() { return *CanvasManager::Ins; }
    // The screen created under `name`, as its component type; null before it was first opened.
    template <class T = BaseUIMenu>
    T* Screen(std::string_view name) {
        auto it = Canvas().LoadedUI.find(name);
        return it == Canvas().LoadedUI.end() ? nullptr : dynamic_cast<T*>(it->second);
    }
    // Created and visible.
    bool IsShown(std::string_view name) {
        BaseUIMenu* screen = Screen(name);
        return screen && screen->GetNode().ActiveInTree();
    }

    // The centre of a node's rectangle on the canvas (its position when it has no rectangle).
    static engine::Vec2 At(const engine::Node& node) {
        engine::Vec2 local{0, 0};
        if (node.HasRect()) local = node.RectMin() + node.RectSize() * 0.5f;
        return engine::Input::WorldToCanvas(node.LocalToWorld().Apply(local));
    }
    engine::Input& Input() { return tw->Service<engine::Input>(); }

    void Down(engine::Vec2 p) {
        Input().PointerDown(0, p);
        tw.Step();
    }
    void Up(engine::Vec2 p) {
        Input().PointerUp(0, p);
        tw.Step();
    }
    // A press and release at one point, a frame apart.
    void Tap(engine::Vec2 p) {
        Down(p);
        Up(p);
    }
    void Tap(const engine::Node& node) { Tap(At(node)); }
    void Tap(const engine::Component* c) {
        ASSERT_TRUE(c) << "nothing to tap";
        Tap(c->GetNode());
    }
};

}  // namespace testing_support
