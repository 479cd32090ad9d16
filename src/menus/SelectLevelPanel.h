#pragma once
// The grid of the level selection: every level of the endless mode as a button, four to a row,
// fed row by row to a recycling list so that only the rows on screen exist as objects.

#include <string>
#include <vector>

#include "engine/input/RecyclingVerticalList.h"
#include "engine/input/ScrollRect.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

// One level button's entry: the zero-based level index (level number - 1).
struct SelectLevelItemData {
    int id = 0;
};

// One grid row: its entries in level order, at most four.
struct ListSelectLevelItemData {
    std::vector<SelectLevelItemData> datas;
};

class SelectLevelPanel : public engine::Component {
  public:
    static constexpr int kColumns = 4;
    static constexpr float kRowSpacing = 5;
    // Seconds the list takes to glide to the row of the level to play next.
    static constexpr float kMoveSeconds = 2;

    engine::ScrollRect* verticalScroll = nullptr;
    // The row template, by resource path.
    std::string referenceObject = "UI/SelectLevelItemRow";
    engine::RecyclingVerticalList<ListSelectLevelItemData> recyclingList;

    // The rows for `levelCount` levels: full rows of four, then one row with the rest, which is
    // empty when the count is a multiple of four.
    static std::vector<ListSelectLevelItemData> BuildRows(int levelCount);
    // Whether the grid has been handed to the list (the first time the screen showed).
    bool IsBuilt() const { return built_; }

    static void Describe(engine::FieldList<SelectLevelPanel>& f) {
        f.Field("verticalScroll", &SelectLevelPanel::verticalScroll);
        f.Field("referenceObject", &SelectLevelPanel::referenceObject);
    }

  protected:
    void OnFirstActive() override;

  private:
    bool built_ = false;
};
