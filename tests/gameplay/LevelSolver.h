#pragma once
// The scripted player of the tests: the plans of editor::LevelSolver (which the level editor's
// solve button uses too) played on a headless test world.

#include <cmath>
#include <functional>

#include "editor/LevelSolver.h"
#include "engine/input/Input.h"
#include "support/TestWorld.h"

namespace testing_support {

using editor::LevelSolver;
using editor::PlannedTouch;
using editor::SolveFromTemplate;
using editor::Stroke;
using editor::ThroughCheckpoints;

// Plays planned touches on a test world: the finger moves in frames of at most kStep canvas
// units, so that no probe jumps over a checkpoint or a target.
class ScriptedPlayer {
  public:
    static constexpr float kStep = 16;

    explicit ScriptedPlayer(TestWorld& tw) : tw_(tw) {}

    void Play(const PlannedTouch& touch) {
        PlayPart(touch, 1);
        Finish(touch);
    }

    // The first `share` of a touch's way: along its path, or, for a touch held in one place, a
    // part of its hold short of any dwell it waits for. The finger stays down.
    void PlayPart(const PlannedTouch& touch, float share) {
        if (touch.path.empty()) return;
        Input().PointerDown(0, touch.path.front());
        tw_.Step();
        at_ = touch.path.front();
        done_ = 0;
        const float length = Length(touch.path);
        if (length <= 0) {
            if (share < 1) Hold(std::min(touch.holdSeconds * share, 0.4), {});
            return;
        }
        Along(touch.path, length * share);
    }

    // The rest of a touch after PlayPart: along the path to its end, the hold, the release
    // and the settling.
    void Finish(const PlannedTouch& touch) {
        if (touch.path.empty()) return;
        Along(touch.path, Length(touch.path));
        Hold(touch.holdSeconds, touch.heldEnough);
        Input().PointerUp(0, at_);
        tw_.Step();
        Hold(touch.settleSeconds, touch.settled);
    }

    // Frames for at most `seconds`, fewer once `enough` is true.
    void Hold(double seconds, const std::function<bool()>& enough) {
        for (double t = 0; t < seconds - 1e-9 && !(enough && enough()); t += kFrame) tw_.Step();
    }

    // The finger's place, canvas units.
    engine::Vec2 At() const { return at_; }

  private:
    engine::Input& Input() { return tw_->Service<engine::Input>(); }

    static float Length(const Stroke& path) {
        float length = 0;
        for (size_t i = 1; i < path.size(); ++i)
            length += engine::Vec2::Distance(path[i - 1], path[i]);
        return length;
    }

    // Moves the finger along `path` until `upTo` of its length has been covered.
    void Along(const Stroke& path, float upTo) {
        float start = 0;
        for (size_t i = 1; i < path.size(); ++i) {
            const engine::Vec2 from = path[i - 1], to = path[i];
            const float segment = engine::Vec2::Distance(from, to);
            const float end = std::min(upTo, start + segment);
            if (end > done_ + 1e-4f && segment > 0) {
                const float begin = std::max(done_, start);
                const int steps = std::max(1, static_cast<int>(std::ceil((end - begin) / kStep)));
                for (int k = 1; k <= steps; ++k) {
                    const float s = begin + (end - begin) * (static_cast<float>(k) / steps);
                    at_ = from + (to - from) * ((s - start) / segment);
                    Input().PointerMove(0, at_);
                    tw_.Step();
                }
                done_ = end;
            }
            start += segment;
            if (start >= upTo) break;
        }
    }

    TestWorld& tw_;
    engine::Vec2 at_{};
    float done_ = 0;  // length of the path covered so far
};

}  // namespace testing_support
