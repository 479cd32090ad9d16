/*
 * Swaps levels in and out and turns their answers into outcomes. The navigation calls all end in
 * CreateLevel, which replaces the running level only once the new one is built. An attempt goes
 * through CheckWin to the level, and its answer comes back, perhaps later, to AfterCheckWin, which
 * leads to failure feedback or to OnWin and FinishWin. IsWin is the latch these paths share: once
 * set, it silences further checks until CreateLevel clears it. The order lists must be filled
 * before a level can be created.
 */
#include "gameplay/GameplayControl.h"

#include "common/SoundManager.h"
#include "common/StaticClass.h"
#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/device/Vibration.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayNotices.h"
#include "gameplay/UserControl.h"
#include "gameplay/WrongAttemptCue.h"
#include "services/RemoteConfigManager.h"
#include "services/ServiceHub.h"

GameplayControl* GameplayControl::Ins = nullptr;

namespace {
// The rate popup is offered on level 4 and every twentieth level after it.
constexpr int kFirstRateLevel = 4;
constexpr int kRateEvery = 20;
constexpr int kSetLevelCount = 281;
}  // namespace

std::string PaddedLevelNumber(int number) {
    std::string digits = std::to_string(number);
    if (number >= 0 && number < 10) return "00" + digits;
    if (number >= 0 && number < 100) return "0" + digits;
    return digits;
}

void GameplayControl::OnCreated() {
    Ins = this;
}

void GameplayControl::OnDestroyed() {
    if (Ins == this) Ins = nullptr;
}

void GameplayControl::OnFirstActive() {
    // With nothing stored the default of 1 applies, so vibration starts switched on.
    IsVibrateOn = GetWorld().Prefs().GetInt(kVibrateKey, 1) == 1;
}

bool GameplayControl::TurnOnOffVibrate() {
    IsVibrateOn = !IsVibrateOn;
    GetWorld().Prefs().SetInt(kVibrateKey, IsVibrateOn ? 1 : 0);
    return IsVibrateOn;
}

void GameplayControl::Vibrate() {
    if (IsVibrateOn) GetWorld().Service<engine::Vibration>().Vibrate();
}

void GameplayControl::AnswerFailure() {
    if (LiveLevel()) WrongAttemptCue::Play(curLevel->GetNode());
    Vibrate();
}

void GameplayControl::LogEvent(const std::string& name) {
    GetWorld().Service<ServiceHub>().GetAnalytics().LogEvent(name);
}

bool GameplayControl::CreateLevel(int level, GameplayType type) {
    // Without a RemoteConfigManager the NoSexyLevelOrder list is used.
    const bool sexy = RemoteConfigManager::Ins && RemoteConfigManager::Ins->IsSexyLevelOn;
    const std::vector<int>& order = sexy ? SexyLevelOrder : NoSexyLevelOrder;
    if (level < 1 || level > static_cast<int>(order.size())) {
        engine::Log::Warning("No level " + std::to_string(level) + " in the level order (" +
                             std::to_string(order.size()) + " levels); the level stays");
        return false;
    }
    if (!levelParent) {
        engine::Log::Warning("No level parent to create level " + std::to_string(level) + " in");
        return false;
    }
    // Level numbers start at 1 and list positions at 0: level 3 reads order[2], and if that holds
    // 7 the endless path is Levels/Level7 while curLevelIndex becomes 3.
    const int n = order[static_cast<size_t>(level - 1)];
    const std::string path =
        (type == GameplayType::FindItem ? kFindItemFolder : kEndlessFolder) + std::to_string(n);
    engine::Log::Info(path);
    // Load before touching the running level, so a missing or broken template leaves it playing.
    auto levelTemplate = GetWorld().GetResources().LoadTemplate(path);
    if (!levelTemplate) {
        engine::Log::Warning("The level template " + path + " cannot load; the level stays");
        return false;
    }
    std::unique_ptr<engine::Node> built = levelTemplate->Build(GetWorld());
    auto* level_ = built ? built->GetComponent<BaseLevelControl>() : nullptr;
    if (!level_) {
        engine::Log::Warning("The level template " + path +
                             " has no level control on its root; the level stays");
        return false;
    }

    if (LiveLevel()) {
        // Hidden at once so its colliders and pictures are gone this frame; freed at frame end.
        engine::Node& old = curLevel->GetNode();
        old.SetActive(false);
        old.Destroy();
        curLevel = nullptr;
    }
    curLevelIndex = level;
    gameplayType = type;
    if (sexy) LogEvent("level_start_" + PaddedLevelNumber(n));
    // Cleared only after every early return, so a refused request leaves a won level won.
    IsWin = false;
    levelParent->AddChild(std::move(built));
    curLevel = level_;
    // Set together with curLevel: LiveLevel uses this reference to notice that the object behind
    // the raw pointer is gone.
    levelAlive_ = level_;
    curLevelType = curLevel->levelType;
    curLevel->OnLevelStart();
    if (UserControl::Ins) UserControl::Ins->OnStartLevel(curLevelType);
    return true;
}

BaseLevelControl* GameplayControl::LiveLevel() {
    if (curLevel && !levelAlive_.Get()) {
        engine::Log::Warning("The level was destroyed outside the gameplay controller");
        curLevel = nullptr;
    }
    return curLevel;
}

void GameplayControl::CheckWin(const engine::Args& par) {
    if (IsWin || !LiveLevel()) return;
    // The answer may come well after this call (a find-item level waits half a second), so the
    // callback holds references it can test instead of bare pointers.
    curLevel->CheckWin(par, [self = engine::Ref<GameplayControl>(this),
                             level = engine::Ref<engine::Component>(curLevel)](bool ok) {
        // A late answer from a level that has been replaced meanwhile is not this level's.
        GameplayControl* control = self.Get();
        if (!control || !level.Get() || level.Get() != control->curLevel) return;
        control->AfterCheckWin(ok);
    });
}

void GameplayControl::AfterCheckWin(bool success) {
    // A won level is done: a second success, or a failure arriving after a debug win, is not news.
    if (IsWin) return;
    if (success) {
        IsWin = true;
        OnWin();
        return;
    }
    // Scan and find-item levels get no buzz, shake or failure event for a failed check.
    if (!LiveLevel() || curLevel->levelType == LevelType::Scan ||
        curLevel->levelType == LevelType::FindItem)
        return;
    engine::Log::Info("VibrateHere");
    AnswerFailure();
    LogEvent("level_failed_" + PaddedLevelNumber(curLevelIndex));
}

void GameplayControl::OnWin() {
    const int rated = GetWorld().Prefs().GetInt(StaticClass::RATE, 0);
    // Offered only while the stored RATE value is 0. Level 24 gives (24 - 4) % 20 = 0 and raises
    // the notice; level 25 gives 1 and does not. The test against kFirstRateLevel keeps levels 1
    // to 3 out.
    if (rated == 0 && curLevelIndex >= kFirstRateLevel &&
        (curLevelIndex - kFirstRateLevel) % kRateEvery == 0) {
        GetWorld().Service<GameplayNotices>().RateDue.Raise();
    }
    LogEvent("level_passed" + PaddedLevelNumber(curLevelIndex));
    FinishWin();
}

void GameplayControl::CheatWin() {
    if (!LiveLevel()) return;
    if (IsWin) {
        engine::Log::Info("CheatWin: the level is already won");
        return;
    }
    // No check ran, so the level is told here to show its end. The rate prompt and the
    // level_passed event are left out, because they belong to OnWin, which is not called.
    curLevel->OnLevelEnd();
    IsWin = true;
    FinishWin();
}

void GameplayControl::FinishWin() {
    // Taken before the notice: a handler may move straight on to another level.
    const int won = curLevelIndex;
    const GameplayType mode = gameplayType;
    if (SoundManager::Ins) SoundManager::Ins->PlaySFX(SoundEffect::Success, false);
    if (UserControl::Ins) {
        UserControl::Ins->IsPlaying = false;
        UserControl::Ins->IsWin = true;
    }
    Win.Raise();
    SaveProgress(won, mode);
}

void GameplayControl::SaveProgress(int won, GameplayType mode) {
    auto* data = DynamicDataControl::Ins;
    if (!data) {
        engine::Log::Warning("No player data store: the progress of this win is not stored");
        return;
    }
    const int next = won + 1;
    if (mode == GameplayType::FindItem) {
        data->SetFindItemCurLevel(next);
        data->SetFindItemCurPlayingLevel(next);
    } else {
        data->SetCurLevel(next);
        data->SetCurPlayingLevel(next);
    }
}

void GameplayControl::ShowHint() {
    if (LiveLevel()) curLevel->OnUseHint();
}

void GameplayControl::NextLevel() {
    int total = 0;
    if (auto* data = DynamicDataControl::Ins)
        total = gameplayType == GameplayType::FindItem ? data->findItemTotalLevelNum
                                                       : data->totalLevelNum;
    int next = curLevelIndex + 1;
    // Past the last level play wraps round: with a total of 281, level 282 becomes 1. Without a
    // data store the total is 0, so next is 1 as well.
    if (next > total) next = 1;
    CreateLevel(next, gameplayType);
}

void GameplayControl::PreLevel() {
    // From level 1 this asks for level 0, which CreateLevel refuses, so the first level stays.
    CreateLevel(curLevelIndex - 1, gameplayType);
}

void GameplayControl::GoToLevel(int Level) {
    CreateLevel(Level, gameplayType);
}

void GameplayControl::ReplayLevel() {
    // Builds a fresh copy from the template; the running level is not reset in place.
    CreateLevel(curLevelIndex, gameplayType);
}

// Replaces both lists with the plain order 1 to 281, so level k loads template k whichever list is
// chosen.
void GameplayControl::SetLevel() {
    SexyLevelOrder.clear();
    NoSexyLevelOrder.clear();
    for (int i = 1; i <= kSetLevelCount; ++i) {
        SexyLevelOrder.push_back(i);
        NoSexyLevelOrder.push_back(i);
    }
}
