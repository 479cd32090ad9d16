#pragma once
// Game and unscaled clocks. The game clock advances only while frames run and is scaled by the
// time scale; the unscaled clock ignores the scale.

#include <cstdint>

namespace engine {

class Clock {
  public:
    double Time() const { return time_; }
    double UnscaledTime() const { return unscaledTime_; }
    double DeltaTime() const { return deltaTime_; }
    double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    // Frames stepped so far; the frame being stepped counts.
    int64_t FrameCount() const { return frameCount_; }

    void Advance(double unscaledSeconds) {
        if (unscaledSeconds < 0) unscaledSeconds = 0;
        unscaledDeltaTime_ = unscaledSeconds;
        deltaTime_ = unscaledSeconds * timeScale_;
        unscaledTime_ += unscaledSeconds;
        time_ += deltaTime_;
        ++frameCount_;
    }

  private:
    double time_ = 0;
    double unscaledTime_ = 0;
    double deltaTime_ = 0;
    double unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    int64_t frameCount_ = 0;
};

}  // namespace engine
