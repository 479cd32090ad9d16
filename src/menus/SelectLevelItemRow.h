#pragma once
// One row object of the level grid. The first row it shows builds its level buttons from the
// item template; every later row re-binds them, showing as many as the row has entries.

#include <string>
#include <vector>

#include "engine/input/RecyclingVerticalList.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "menus/SelectLevelPanel.h"

class SelectLevelItem;

class SelectLevelItemRow : public engine::Component, public engine::RecyclingListRow {
  public:
    // The template of one level button, by resource path.
    std::string itemTemplate = "UI/SelectLevelItem";
    // Where the buttons go: side by side, each in its own column of this node.
    engine::Node* selectLevelItemParent = nullptr;
    // The row's size as its template gives it, read when the row object is created.
    float CurrentHeight = 0;
    float CurrentWidth = 0;
    bool isInit = false;
    std::vector<SelectLevelItem*> listSelectLevelItem;

    // Builds a button for each entry of the row.
    void Init(const ListSelectLevelItemData& item);
    // Binds the row's entries to the buttons it has, hides the buttons left over.
    void SetUp(const ListSelectLevelItemData& item);

    float RowHeight() const override { return CurrentHeight; }
    float RowWidth() const override { return CurrentWidth; }

    static void Describe(engine::FieldList<SelectLevelItemRow>& f) {
        f.Field("itemTemplate", &SelectLevelItemRow::itemTemplate);
        f.Field("selectLevelItemParent", &SelectLevelItemRow::selectLevelItemParent);
    }

  protected:
    void OnCreated() override;

  private:
    SelectLevelItem* AddItem();
};
