#pragma once
// Vibration for the game (a world service: world.Service<engine::Vibration>()). With a haptic
// device it buzzes; without one it gives the canvas a short sideways nudge so the player still
// feels the moment. Either way the log says which.

#include "engine/core/Object.h"
#include "engine/scene/World.h"

namespace engine {

class Vibration final : public FrameSystem {
  public:
    static constexpr int kRumbleMilliseconds = 150;
    static constexpr double kNudgeSeconds = 0.15;
    static constexpr float kNudgeAmplitude = 14;  // canvas units

    explicit Vibration(World& world);
    ~Vibration() override;
    Vibration(const Vibration&) = delete;
    Vibration& operator=(const Vibration&) = delete;

    void Vibrate();
    bool Nudging() const { return target_.Get() != nullptr; }

    void Tick(World& world) override;

  private:
    void SetOffset(float x);

    World& world_;
    Ref<Node> target_;
    double startTime_ = 0;
    float applied_ = 0;                  // offset currently added to the node's position
    float baseX_ = 0;                    // where the node rests
    float amplitude_ = kNudgeAmplitude;  // in the node's parent's units
};

}  // namespace engine
