/*
 * Paints one calendar tile and passes its selection on to the daily popup. SetInit compares the
 * tile's day with the stored current day and hands the resulting status to ChangeStatus, which
 * sets background, icon and outlines. Today's tile then picks itself, so the popup's claim button
 * is set without a tap. The popup may call ChangeStatus again from inside that pick, with the past
 * look; that look does not pick, so the calls end there.
 */
#include "menus/DailyItem.h"

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "menus/DailyPopupControl.h"

namespace {

constexpr engine::Color kPastOutline{0, 0, 0, 1};
constexpr engine::Color kOpenOutline{0.1f, 0.3f, 0.7f, 1};

// Indexes into itemBtnSprite / itemBtnColor and iconSprite.
constexpr size_t kBackPast = 0, kBackFuture = 1, kBackPresent = 2;
constexpr size_t kIconPast = 0, kIconOpen = 1;

}  // namespace

void DailyItem::OnFirstActive() {
    if (!itemBtn) return;
    itemBtn->onClick.Subscribe(this, [](DailyItem& item) { item.Pick(); });
}

void DailyItem::SetInit() {
    const int current = DynamicDataControl::Ins ? DynamicDataControl::Ins->CurDaily() : 1;
    if (!DynamicDataControl::Ins)
        engine::Log::Warning("DailyItem: no player data store; taking day 1 as today");
    // With current day 3, tile 2 is past, tile 3 present and tile 4 future.
    dailyStatus = day < current    ? dailyItemStatus::past
                  : day == current ? dailyItemStatus::present
                                   : dailyItemStatus::future;
    if (countText) countText->SetText("+" + std::to_string(count));
    if (dayText) dayText->SetText("Day " + std::to_string(day));
    ChangeStatus(dailyStatus);
}

void DailyItem::ChangeStatus(dailyItemStatus dis) {
    switch (dis) {
        case dailyItemStatus::past:
            SetBackground(kBackPast);
            SetIcon(kIconPast);
            SetOutline(kPastOutline);
            break;
        case dailyItemStatus::present:
            SetBackground(kBackPresent);
            SetIcon(kIconOpen);
            SetOutline(kOpenOutline);
            break;
        case dailyItemStatus::future:
            SetBackground(kBackFuture);
            SetIcon(kIconOpen);
            SetOutline(kOpenOutline);
            break;
    }
    // Runs after the switch because it replaces the background just set there; the icon and
    // outline still follow the status.
    if (day7 && itemImage) {
        itemImage->SetSprite(day7Sprite);
        itemImage->SetColor(day7Color);
        if (day7Size.x > 0 && day7Size.y > 0) itemImage->GetNode().SetSizeDelta(day7Size);
    }
    // Picked last: a day already claimed turns this tile to the past look, which must stay.
    if (dis == dailyItemStatus::present) Pick();
}

void DailyItem::Pick() {
    DailyPopupControl* popup = DailyPopupControl::Ins;
    // The popup clears the frames of all its tiles, this one included if listed, so this must come
    // before the frame is switched on.
    if (popup) popup->UnPickItem();
    if (framePick) framePick->SetActive(true);
    if (!popup) {
        engine::Log::Warning("DailyItem: no daily popup to ask about the claim");
        return;
    }
    // The popup keeps the icon's node as the start of the lamp flight and this tile to repaint
    // after a claim.
    popup->CheckClaim(day, count, iconImage ? &iconImage->GetNode() : nullptr, this);
}

void DailyItem::UnPick() {
    if (framePick) framePick->SetActive(false);
}

void DailyItem::SetBackground(size_t look) {
    if (!itemImage) return;
    // Sprite and tint are checked separately: a list too short for the look leaves that property
    // as it was.
    if (look < itemBtnSprite.size()) itemImage->SetSprite(itemBtnSprite[look]);
    if (look < itemBtnColor.size()) itemImage->SetColor(itemBtnColor[look]);
}

void DailyItem::SetIcon(size_t look) {
    if (iconImage && look < iconSprite.size()) iconImage->SetSprite(iconSprite[look]);
}

void DailyItem::SetOutline(engine::Color c) {
    for (engine::Text* text : {outLineText, countText, dayText})
        if (text) text->outlineColor = c;
}
