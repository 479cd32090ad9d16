/*
 * Creates the level buttons of one row and binds level entries to them. The caller uses Init while
 * isInit is false and SetUp from then on; both get new buttons from AddItem. Buttons are only
 * added or hidden here, not removed or reordered, so index k in listSelectLevelItem stays column
 * k.
 */
#include "menus/SelectLevelItemRow.h"

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "menus/SelectLevelItem.h"

void SelectLevelItemRow::OnCreated() {
    const engine::Vec2 size = GetNode().RectSize();
    CurrentHeight = size.y;
    CurrentWidth = size.x;
    // With no parent set in the template, the buttons go straight under the row.
    if (!selectLevelItemParent) selectLevelItemParent = &GetNode();
}

SelectLevelItem* SelectLevelItemRow::AddItem() {
    engine::Node* node = GetWorld().GetResources().Instantiate(itemTemplate, selectLevelItemParent);
    auto* item = node ? node->GetComponent<SelectLevelItem>() : nullptr;
    if (!item) {
        engine::Log::Error("SelectLevelItemRow: the item template " + itemTemplate +
                           " gives no SelectLevelItem");
        // The node already hangs under the parent, so it is destroyed rather than left as a stray.
        // The list therefore receives only valid items.
        if (node) node->Destroy();
        return nullptr;
    }
    // Column k of the row, whatever the row's width.
    const float column = static_cast<float>(listSelectLevelItem.size());
    // Centre of the column as a fraction of the width: with four columns, column 0 gives 0.5 / 4 =
    // 0.125 and column 3 gives 3.5 / 4 = 0.875.
    const float centre = (column + 0.5f) / static_cast<float>(SelectLevelPanel::kColumns);
    engine::RectLayout& layout = node->Layout();
    layout.anchorMin = layout.anchorMax = {centre, 0.5f};
    layout.anchoredPosition = {0, 0};
    listSelectLevelItem.push_back(item);
    return item;
}

void SelectLevelItemRow::Init(const ListSelectLevelItemData& item) {
    for (const SelectLevelItemData& entry : item.datas) {
        SelectLevelItem* button = AddItem();
        // The remaining entries would use the same template, so one failure ends the loop.
        if (!button) break;
        button->itemData = entry;
        button->isSettedUp = true;
        button->SetStatus();
    }
    // Set even if a button failed or the row was empty: the next binding then goes through SetUp,
    // which adds the buttons still lacking.
    isInit = true;
}

void SelectLevelItemRow::SetUp(const ListSelectLevelItemData& item) {
    // A row object first built for the short last row would otherwise show too few buttons
    // when it comes back for a full row.
    while (listSelectLevelItem.size() < item.datas.size() && AddItem()) {
    }
    // Runs over the buttons, not the entries: if AddItem failed above, the surplus entries are
    // left out instead of being indexed past the end of the list.
    for (size_t k = 0; k < listSelectLevelItem.size(); ++k) {
        SelectLevelItem* button = listSelectLevelItem[k];
        if (k < item.datas.size()) {
            button->isSettedUp = true;
            button->itemData = item.datas[k];
            button->SetStatus();
            // Activated after the entry is bound, so a refresh on showing reads the new entry.
            button->GetNode().SetActive(true);
        } else {
            button->GetNode().SetActive(false);
        }
    }
}
