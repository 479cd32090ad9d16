#pragma once
// Something laid over every screen that takes the back key while it is up, such as a
// full-screen advert: while one is shown, no screen beneath it hears the key.

class BackKeyOverlay {
  public:
    virtual ~BackKeyOverlay() = default;
    virtual void OnBackKey() = 0;
};
