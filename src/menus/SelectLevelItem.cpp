/*
 * Turns one zero-based level entry into a button's look, and a tap on it into a request to the
 * selection screen to play that level. SetUp stores the entry and then draws it; OnShown draws
 * again only once isSettedUp is set, so an item without an entry is left alone. SetStatus reads
 * the progress from the player data store on each call and keeps no copy.
 */
#include "menus/SelectLevelItem.h"

#include <string>

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "menus/SelectLevelPanelControl.h"

namespace {

void SetShown(engine::Node* node, bool shown) {
    if (node) node->SetActive(shown);
}

}  // namespace

void SelectLevelItem::OnCreated() {
    if (!itemButton) {
        engine::Log::Warning("SelectLevelItem: no itemButton; the level cannot be tapped");
        return;
    }
    // The id is read when the tap comes, not when the handler is attached, so a button re-bound to
    // another row plays its new level: id 7 starts level 8.
    itemButton->onClick.Subscribe(this, [](SelectLevelItem& item) {
        if (SelectLevelPanelControl::Ins)
            SelectLevelPanelControl::Ins->PlayLevel(item.itemData.id + 1);
    });
}

void SelectLevelItem::OnShown() {
    // Levels reached while the button was out of sight show their new look.
    if (isSettedUp) SetStatus();
}

void SelectLevelItem::SetUp(const SelectLevelItemData& data) {
    itemData = data;
    isSettedUp = true;
    SetStatus();
}

void SelectLevelItem::SetStatus() {
    const int level = itemData.id + 1;
    // Without a store both stay at 1: level 1 is open and marked, every higher level is locked.
    int reached = 1;
    int playing = 1;
    if (const DynamicDataControl* data = DynamicDataControl::Ins) {
        reached = data->CurLevel();
        playing = data->CurPlayingLevel();
    } else {
        // Static, so all items share it and a whole grid logs the warning once.
        static bool warned = false;
        if (!warned) engine::Log::Warning("SelectLevelItem: no player data store; level 1 only");
        warned = true;
    }
    if (levelText) levelText->SetText("Lv " + std::to_string(level));
    // Hidden first because a re-bound button may still carry the marker of its former level.
    SetShown(currentObject, false);
    // The reached level itself is open: with reached at 5, level 5 takes taps and level 6 does
    // not.
    const bool locked = reached < level;
    SetShown(lockObject, locked);
    SetShown(pastObject, !locked);
    if (itemButton) itemButton->SetInteractable(!locked);
    if (level == playing) SetShown(currentObject, true);
}
