#pragma once
// What the game asks of the phone itself: open a web page, buzz. Both go through replaceable
// hooks so that tests (and headless runs) can see what would have happened.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Device {
  public:
    // Hands the address to the system browser; returns whether that worked.
    using UrlOpener = std::function<bool(const std::string& url)>;
    // Buzzes for `milliseconds`; returns false when there is nothing to buzz.
    using Rumble = std::function<bool(int milliseconds)>;

    // Only http and https addresses are ever opened: anything else from a setting or stored
    // value (javascript:, file:, intent:) is refused with a log line.
    static bool IsOpenableUrl(std::string_view url);
    // True when the address was handed to the opener.
    static bool OpenURL(std::string_view url);
    // Null puts the system's opener back.
    static void SetUrlOpener(UrlOpener opener);

    static bool TryRumble(int milliseconds);
    // Null puts the system's haptic device back.
    static void SetRumble(Rumble rumble);

    // Width / height of what the player sees. The window backend reports it when the window
    // opens and on every resize; until then it is the canvas's own 1080 / 1920.
    static float ScreenAspect();
    // Values that are not a positive finite number are ignored.
    static void SetScreenAspect(float aspect);
    static constexpr float kCanvasAspect = 1080.0f / 1920.0f;
    // Pixels of the part of the screen that shows the canvas (letterbox bars left out): the size
    // of screen-sized render targets. The window backend reports it when the window opens and
    // on every resize; headless it is the canvas's 1080 x 1920. Values below 1 are ignored.
    static int ScreenWidth();
    static int ScreenHeight();
    static void SetScreenPixels(int width, int height);
};

}  // namespace engine
