#pragma once
// What every level template's root carries: the gameplay controller starts a level, forwards
// hints, asks it whether the player's latest action solves it, and ends it, knowing nothing
// else about the level. A level answers a check through the callback, with true (solved, after
// it has shown its solution), false (a failed attempt) or not at all (undecided).

#include <functional>
#include <string>

#include "common/BaseUIComp.h"
#include "engine/core/Args.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"
#include "gameplay/LevelType.h"

class BaseLevelControl : public BaseUIComp {
  public:
    using CheckCallback = std::function<void(bool)>;

    LevelType levelType = LevelType::Erase;
    // The riddle the gameplay screens show above the level.
    std::string levelComment;

    virtual void OnLevelStart() = 0;
    virtual void OnUseHint() = 0;
    virtual void OnLevelEnd() = 0;
    // `par` holds what the input controller gathered; its shape depends on the kind.
    virtual void CheckWin(const engine::Args& par, CheckCallback AfterCheck) = 0;

  protected:
    // A decided check: a solved level shows its solution first, then reports.
    void Answer(bool solved, const CheckCallback& AfterCheck) {
        if (solved) OnLevelEnd();
        if (AfterCheck) AfterCheck(solved);
    }

  public:
    template <class Self>
    static void Describe(engine::FieldList<Self>& f) {
        f.Field("levelType", &BaseLevelControl::levelType);
        f.Field("levelComment", &BaseLevelControl::levelComment);
    }
};

// Shows or hides a level's picture; templates may leave optional ones out.
inline void SetShown(engine::Node* node, bool shown) {
    if (node) node->SetActive(shown);
}

// The pictures of a level being played: the riddle, and the solution beneath it unless a cover
// hides the solution until the level is solved.
inline void ShowRiddle(engine::Node* base, engine::Node* hideBase, engine::Node* win) {
    SetShown(base, true);
    SetShown(hideBase, true);
    SetShown(win, hideBase == nullptr);
}

// The pictures of a solved level: the solution instead of the riddle, its cover and its hint.
inline void ShowSolution(engine::Node* hint, engine::Node* base, engine::Node* hideBase,
                         engine::Node* win) {
    SetShown(hint, false);
    SetShown(base, false);
    SetShown(win, true);
    SetShown(hideBase, false);
}
