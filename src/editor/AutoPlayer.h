#pragma once
// The editor's solve and wrong-try buttons: the scripted player of the tests plays the level in
// the game's own play, touch by touch through the input (a few canvas units a frame, as a finger
// would), and says what came of it. "Solve" plays the level to a win or says what the solver could
// not find; "Wrong tries" plays each wrong attempt the level file describes, which must not win,
// and then solves the level from there, which must. The planned touches are kept for drawing.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/LevelSolver.h"
#include "engine/scene/Routine.h"

namespace engine {
class Node;
class World;
}  // namespace engine

namespace editor {

class EditorSession;

class AutoPlayer {
  public:
    static constexpr float kStep = 16;  // canvas units a frame, as the tests' player moves

    AutoPlayer(engine::World& world, EditorSession& session, engine::Node& host)
        : world_(world), session_(session), host_(host) {}
    ~AutoPlayer();

    void Solve();
    void CheckWrongAttempts();
    void Cancel();
    bool Running() const;

    // What came of the last run, a line each; empty while none has ended.
    const std::vector<std::string>& Report() const { return report_; }
    // True when the last run found what it should (solved; every wrong try failed and the level
    // was still won after it).
    bool Passed() const { return passed_; }
    // The touches played or planned in the current run (canvas units), for drawing.
    const std::vector<Stroke>& Planned() const { return planned_; }

  private:
    static engine::Routine Run(AutoPlayer* self, bool attempts);
    bool Restart(std::string& why);
    bool Won() const;

    engine::World& world_;
    EditorSession& session_;
    engine::Node& host_;
    engine::RoutineHandle routine_;
    std::vector<std::string> report_;
    std::vector<Stroke> planned_;
    bool passed_ = false;
};

}  // namespace editor
