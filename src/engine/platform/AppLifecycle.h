#pragma once
// The app going to the background and coming back. The window backend raises these when the
// window is minimised and restored (on a phone: when the app leaves and returns to the
// foreground); services such as ads listen. A world service: world.Service<AppLifecycle>().

#include "engine/core/Notice.h"

namespace engine {

class AppLifecycle {
  public:
    // Raised with true when the app is paused, false when it resumes.
    Event<bool> ApplicationPause;

    bool Paused() const { return paused_; }
    // Raises the notice only on a change.
    void SetPaused(bool paused) {
        if (paused == paused_) return;
        paused_ = paused;
        ApplicationPause.Raise(paused);
    }

  private:
    bool paused_ = false;
};

}  // namespace engine
