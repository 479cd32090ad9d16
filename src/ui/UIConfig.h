#pragma once
// Screen names. Each is also the file name of the screen's template under the UI folder.

#include <array>
#include <string_view>

#include "engine/scene/Fields.h"

struct UIConfig {
    static constexpr const char* GameplayPanel = "GameplayPanel";
    static constexpr const char* FindItemGameplayPanel = "FindItemGameplayPanel";
    static constexpr const char* LoadingPanel = "LoadingPanel";
    static constexpr const char* HomePanel = "HomePanel";
    static constexpr const char* RatePopup = "RatePopup";
    static constexpr const char* SettingPopup = "SettingPopup";
    static constexpr const char* TutorialPopup = "TutorialPopup";
    static constexpr const char* DailyPopup = "DailyPopup";
    static constexpr const char* LuckySpinPopup = "LuckySpinPopup";
    static constexpr const char* NextPopup = "NextPopup";
    static constexpr const char* SelectLevelPanel = "SelectLevelPanel";
};

// Draw layers in drawing order: a higher layer is always drawn over a lower one.
enum class UILayer : int32_t { Menu = 0, Popup = 1, Top = 2 };

inline constexpr int kUILayerCount = 3;

template <>
struct engine::EnumNames<UILayer> {
    static constexpr std::array<std::string_view, 3> names{"Menu", "Popup", "Top"};
};
