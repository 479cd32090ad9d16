#pragma once
// No window and no device: frames of a fixed length, as fast as they are asked for.

#include "engine/backend/Backend.h"

namespace engine {

class HeadlessBackend : public Backend {
  public:
    static constexpr double kDefaultStep = 1.0 / 60.0;

    explicit HeadlessBackend(double step = kDefaultStep) : step_(step) {}
    bool PumpEvents(World&) override { return true; }
    double NextFrameSeconds() override { return step_; }
    void Present(World&) override {}

  private:
    double step_;
};

}  // namespace engine
