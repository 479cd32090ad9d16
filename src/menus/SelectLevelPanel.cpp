/*
 * Cuts the level count into rows of entries and hands them to the recycling list, together with a
 * callback that binds a row object to its entries. This happens once, on the first activation, so
 * a level total that changes later does not reach the grid. Progress is not part of the rows; the
 * buttons look it up themselves.
 */
#include "menus/SelectLevelPanel.h"

#include <algorithm>

#include "data/DynamicDataControl.h"
#include "engine/core/Log.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "menus/SelectLevelItemRow.h"

std::vector<ListSelectLevelItemData> SelectLevelPanel::BuildRows(int levelCount) {
    // A negative count is treated as zero and gives a single empty row.
    const int count = std::max(0, levelCount);
    const int full = count / kColumns;
    std::vector<ListSelectLevelItemData> rows;
    rows.reserve(static_cast<size_t>(full) + 1);
    for (int r = 0; r < full; ++r) {
        ListSelectLevelItemData row;
        // Ids run on across the rows: row 2 holds 8, 9, 10 and 11.
        for (int k = 0; k < kColumns; ++k) row.datas.push_back({r * kColumns + k});
        rows.push_back(std::move(row));
    }
    // The last row holds the rest and is there even when nothing is left.
    ListSelectLevelItemData rest;
    // With 10 levels, full is 2 and this row gets ids 8 and 9; with 8 levels the loop does not
    // run.
    for (int id = full * kColumns; id < count; ++id) rest.datas.push_back({id});
    rows.push_back(std::move(rest));
    return rows;
}

void SelectLevelPanel::OnFirstActive() {
    DynamicDataControl* data = DynamicDataControl::Ins;
    if (!data) engine::Log::Warning("SelectLevelPanel: no player data store; an empty grid");
    if (!verticalScroll) {
        engine::Log::Error("SelectLevelPanel: no verticalScroll; no grid");
        // Leaves built_ false, so IsBuilt keeps telling that there is no grid.
        return;
    }
    auto rowTemplate = GetWorld().GetResources().LoadTemplate(referenceObject);
    recyclingList.spacing = kRowSpacing;
    recyclingList.Init(
        BuildRows(data ? data->totalLevelNum : 0), verticalScroll, 0, rowTemplate, true,
        [](engine::Node& row, const ListSelectLevelItemData& item, int) {
            auto* control = row.GetComponent<SelectLevelItemRow>();
            if (!control) {
                engine::Log::Warning("SelectLevelPanel: a row object without SelectLevelItemRow");
                return;
            }
            // isInit belongs to the row object, not to the entries: a fresh object builds its
            // buttons, a recycled one re-binds those it has.
            if (!control->isInit)
                control->Init(item);
            else
                control->SetUp(item);
        });
    built_ = true;
    // Level n is entry n - 1: the fourth level of a row is still that row's.
    const int playing = data ? data->CurPlayingLevel() : 1;
    // Playing level 4 gives 3 / 4 = row 0 and level 5 gives 4 / 4 = row 1; a level below 1 is held
    // at row 0.
    recyclingList.MoveToIndex(std::max(0, playing - 1) / kColumns, kMoveSeconds);
}
