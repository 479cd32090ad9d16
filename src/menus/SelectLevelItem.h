#pragma once
// One level button of the level selection: "Lv n" with the reached or the locked look, and a
// marker on the level that the endless button plays next. Locked buttons take no taps.

#include "engine/input/Button.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "menus/SelectLevelPanel.h"

class SelectLevelItem : public engine::Component {
  public:
    engine::Text* levelText = nullptr;
    engine::Node* pastObject = nullptr;
    engine::Node* currentObject = nullptr;
    engine::Node* lockObject = nullptr;
    SelectLevelItemData itemData;
    engine::Button* itemButton = nullptr;
    bool isSettedUp = false;

    void SetUp(const SelectLevelItemData& data);
    // Shows the look for the player's progress now.
    void SetStatus();

    static void Describe(engine::FieldList<SelectLevelItem>& f) {
        f.Field("levelText", &SelectLevelItem::levelText);
        f.Field("pastObject", &SelectLevelItem::pastObject);
        f.Field("currentObject", &SelectLevelItem::currentObject);
        f.Field("lockObject", &SelectLevelItem::lockObject);
        f.Field("itemButton", &SelectLevelItem::itemButton);
    }

  protected:
    void OnCreated() override;
    void OnShown() override;
};
