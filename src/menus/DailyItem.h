#pragma once
// One tile of the daily-reward calendar: its day, its lamps and one of three looks (behind,
// today's, still to come). Tapping a tile selects it and lets the popup decide whether the claim
// button acts for it.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"

enum class dailyItemStatus : int32_t { past = 0, present = 1, future = 2 };

template <>
struct engine::EnumNames<dailyItemStatus> {
    static constexpr std::array<std::string_view, 3> names{"past", "present", "future"};
};

class DailyItem : public engine::Component {
  public:
    // The big last tile, drawn with its own background whatever its status.
    bool day7 = false;
    int day = 1;
    int count = 0;
    dailyItemStatus dailyStatus = dailyItemStatus::future;
    engine::Button* itemBtn = nullptr;
    engine::Image* itemImage = nullptr;
    engine::Node* framePick = nullptr;
    // Also where the lamps fly from when the tile is claimed.
    engine::Image* iconImage = nullptr;
    // The text whose outline carries the look; the tile's other texts follow it.
    engine::Text* outLineText = nullptr;
    engine::Text* countText = nullptr;
    engine::Text* dayText = nullptr;
    // Backgrounds by look: past [0], future [1], present [2].
    std::vector<std::string> itemBtnSprite;
    // Icons: past [0], present and future [1].
    std::vector<std::string> iconSprite;
    std::string day7Sprite;
    // The tint of each background, beside itemBtnSprite (shapes need a colour as well).
    std::vector<engine::Color> itemBtnColor;
    engine::Color day7Color = engine::Color::White();
    // The size of the day7 background; a drawn shape has no size of its own to take.
    engine::Vec2 day7Size{0, 0};

    // Works out the status from the calendar day and shows it.
    void SetInit();
    // Only the look; dailyStatus keeps what SetInit found.
    void ChangeStatus(dailyItemStatus dis);
    void Pick();
    void UnPick();

    static void Describe(engine::FieldList<DailyItem>& f) {
        f.Field("day7", &DailyItem::day7);
        f.Field("day", &DailyItem::day);
        f.Field("count", &DailyItem::count);
        f.Field("dailyStatus", &DailyItem::dailyStatus);
        f.Field("itemBtn", &DailyItem::itemBtn);
        f.Field("itemImage", &DailyItem::itemImage);
        f.Field("framePick", &DailyItem::framePick);
        f.Field("iconImage", &DailyItem::iconImage);
        f.Field("outLineText", &DailyItem::outLineText);
        f.Field("countText", &DailyItem::countText);
        f.Field("dayText", &DailyItem::dayText);
        f.Field("itemBtnSprite", &DailyItem::itemBtnSprite);
        f.Field("iconSprite", &DailyItem::iconSprite);
        f.Field("day7Sprite", &DailyItem::day7Sprite);
        f.Field("itemBtnColor", &DailyItem::itemBtnColor);
        f.Field("day7Color", &DailyItem::day7Color);
        f.Field("day7Size", &DailyItem::day7Size);
    }

  protected:
    void OnFirstActive() override;

  private:
    void SetBackground(size_t look);
    void SetIcon(size_t look);
    void SetOutline(engine::Color c);
};
