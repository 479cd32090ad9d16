#include "ui/PromptTiming.h"

#include <set>
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Routine.h"
#include "engine/scene/World.h"
#include "services/AdManager.h"
#include "ui/CanvasManager.h"
#include "ui/FindItemGameplayUIControl.h"
#include "ui/GameplayUIControl.h"
#include "ui/UIConfig.h"

namespace prompt_timing {

namespace {

// Names waiting to open; a name leaves it when its popup opens or its wait ends.
std::set<std::string, std::less<>>& Waiting() {
    static std::set<std::string, std::less<>> waiting;
    return waiting;
}

bool Celebrating(const BaseGameplayScreen* screen) {
    return screen && screen->GetNode().ActiveInTree() && screen->IsCelebrating();
}

bool IsShown(const CanvasManager& canvas, std::string_view name) {
    auto it = canvas.LoadedUI.find(name);
    return it != canvas.LoadedUI.end() && it->second->GetNode().ActiveInTree();
}

void Open(std::string_view name, const engine::Args& initParams) {
    if (CanvasManager::Ins) CanvasManager::Ins->OpenUI(name, initParams, CanvasManager::kOnTop);
}

// Removes the name from the waiting list however the routine ends.
struct WaitingEntry {
    std::string name;
    ~WaitingEntry() { Waiting().erase(name); }
};

engine::Routine OpenWhenClear(std::string name, engine::Args initParams) {
    WaitingEntry entry{name};
    co_await engine::WaitUntil{[] { return !SomethingInFront(); }};
    engine::Log::Info("Opening " + name + " now that nothing is in front of it");
    Open(name, initParams);
}

}  // namespace

bool SomethingInFront() {
    if (AdManager::Ins && AdManager::Ins->IsFullScreenAdUp()) return true;
    if (Celebrating(GameplayUIControl::Ins) || Celebrating(FindItemGameplayUIControl::Ins))
        return true;
    return CanvasManager::Ins && IsShown(*CanvasManager::Ins, UIConfig::NextPopup);
}

void OpenOnTop(std::string_view name, const engine::Args& initParams) {
    if (!SomethingInFront()) {
        Open(name, initParams);
        return;
    }
    if (!CanvasManager::Ins) return;
    if (!Waiting().insert(std::string(name)).second) return;
    engine::Log::Info(std::string(name) + " waits until what is in front of it has closed");
    CanvasManager& canvas = *CanvasManager::Ins;
    canvas.GetWorld().StartRoutine(canvas.GetNode(),
                                   OpenWhenClear(std::string(name), initParams));
}

}  // namespace prompt_timing
