/*
 * Decides whether a popup opens now or waits for a clear view. OpenOnTop asks SomethingInFront; if
 * the way is blocked, it enters the name in a shared set and starts a routine on the canvas that
 * asks again until nothing is in front. The routine owns the name through WaitingName, so the
 * entry goes when the routine does and the same popup can be queued again.
 */
#include "ui/PromptTiming.h"

#include <set>
#include <string>
#include <utility>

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
    // A popup stays in LoadedUI while hidden, so being found there is not enough.
    return it != canvas.LoadedUI.end() && it->second->GetNode().ActiveInTree();
}

void Open(std::string_view name, const engine::Args& initParams) {
    if (CanvasManager::Ins) CanvasManager::Ins->OpenUI(name, initParams, CanvasManager::kOnTop);
}

// A name on the waiting list, taken off however the routine that holds it ends: run to its
// end, stopped, or dropped with its world before it ever ran.
class WaitingName {
  public:
    explicit WaitingName(std::string name) : name_(std::move(name)) {}
    WaitingName(WaitingName&& other) noexcept : name_(std::move(other.name_)), owns_(other.owns_) {
        // The name moves from the call into the routine's own storage; only the last holder may
        // erase it, or the entry would vanish while the popup still waits.
        other.owns_ = false;
    }
    WaitingName(const WaitingName&) = delete;
    WaitingName& operator=(const WaitingName&) = delete;
    WaitingName& operator=(WaitingName&&) = delete;
    ~WaitingName() {
        if (owns_) Waiting().erase(name_);
    }
    const std::string& Name() const { return name_; }

  private:
    std::string name_;
    bool owns_ = true;
};

// Both parameters are taken by value because the routine outlives the call that starts it;
// references could dangle by the time it resumes.
engine::Routine OpenWhenClear(WaitingName waiting, engine::Args initParams) {
    co_await engine::WaitUntil{[] { return !SomethingInFront(); }};
    engine::Log::Info("Opening " + waiting.Name() + " now that nothing is in front of it");
    Open(waiting.Name(), initParams);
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
    // Checked before the insert, since without a canvas no routine would ever take the name off
    // again.
    if (!CanvasManager::Ins) return;
    // A second request for a waiting name ends here, and its arguments are dropped: the popup
    // opens with those of the first.
    if (!Waiting().insert(std::string(name)).second) return;
    engine::Log::Info(std::string(name) + " waits until what is in front of it has closed");
    CanvasManager& canvas = *CanvasManager::Ins;
    canvas.GetWorld().StartRoutine(canvas.GetNode(),
                                   OpenWhenClear(WaitingName(std::string(name)), initParams));
}

}  // namespace prompt_timing
