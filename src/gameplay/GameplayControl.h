#pragma once
// Runs one level at a time: maps a level number through the remotely chosen order list to a
// level template, creates it under the gameplay screen, tells the input controller its kind,
// relays check requests to it and reacts to the answer (a failure buzzes and is counted; a win
// plays the chime, stores the progress and raises `Win`). Also the navigation the screens use
// and the vibration switch.

#include <string>
#include <vector>

#include "engine/core/Args.h"
#include "engine/core/Notice.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "gameplay/BaseLevelControl.h"
#include "gameplay/LevelType.h"

// The level number of analytics event names: 7 → "007", 42 → "042", 123 → "123".
std::string PaddedLevelNumber(int number);

class GameplayControl : public engine::Component {
  public:
    static GameplayControl* Ins;
    static constexpr const char* kVibrateKey = "VibrateOn";
    // The folders of the two modes' level templates.
    static constexpr const char* kEndlessFolder = "Levels/Level";
    static constexpr const char* kFindItemFolder = "FindItemLevels/Level";

    engine::Notice Win;
    BaseLevelControl* curLevel = nullptr;
    std::vector<int> SexyLevelOrder;
    std::vector<int> NoSexyLevelOrder;
    int curLevelIndex = 0;
    LevelType curLevelType = LevelType::Erase;
    engine::Node* levelParent = nullptr;
    bool IsVibrateOn = true;
    bool IsWin = false;
    GameplayType gameplayType = GameplayType::Endless;

    bool TurnOnOffVibrate();
    void Vibrate();
    // The one answer to an attempt that does not count: the "not this" sound and the level's
    // shake, and a buzz when vibration is on.
    void AnswerFailure();
    // False (after one log line) when the number is outside the order list, the template does not
    // load or carries no level; the level shown before stays, and so does curLevelIndex.
    bool CreateLevel(int level, GameplayType type);
    void CheckWin(const engine::Args& par);
    void OnWin();
    void CheatWin();
    void ShowHint();
    void NextLevel();
    void PreLevel();
    void GoToLevel(int Level);
    void ReplayLevel();
    void SetLevel();

    // curLevel, or null once its object has been destroyed by someone else (then forgotten, with
    // a warning). Code that keeps no reference of its own asks this instead of reading curLevel.
    BaseLevelControl* LiveLevel();

    static void Describe(engine::FieldList<GameplayControl>& f) {
        f.Field("SexyLevelOrder", &GameplayControl::SexyLevelOrder);
        f.Field("NoSexyLevelOrder", &GameplayControl::NoSexyLevelOrder);
        f.Field("levelParent", &GameplayControl::levelParent);
    }

  protected:
    void OnCreated() override;
    void OnFirstActive() override;
    void OnDestroyed() override;

  private:
    void AfterCheckWin(bool success);
    // The end of a win shared by a real and a debug win: chime, input stopped, notice, progress.
    void FinishWin();
    void SaveProgress(int won, GameplayType mode);
    void LogEvent(const std::string& name);

    engine::Ref<BaseLevelControl> levelAlive_;
};
