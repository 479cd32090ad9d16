#pragma once
// A level solved by holding a scanning tool (a magnifier, a detector) over the right spot. In the
// normal mode the level counts the frames the tool dwells on a target; in the find mode every
// scanned item flies into the next free box of a tray, and the level is solved once enough items
// are boxed.

#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "gameplay/BaseLevelControl.h"

class ScanLevelControl : public BaseLevelControl {
  public:
    // World units a second of an item's flight into its box.
    static constexpr float kFlightSpeed = 10;

    int numItem = 1;
    bool IsFindItem = false;
    bool IsNormalScanTurnOff = false;
    engine::Node* Hint = nullptr;
    engine::Node* Win = nullptr;
    engine::Node* Base = nullptr;
    engine::Node* HideBase = nullptr;
    engine::Node* ScanTool = nullptr;
    // Normal mode: where the tool is parked once solved; (0, 0) leaves it.
    engine::Vec2 WinPos{0, 0};
    // Find mode: the items (under a container named "Items"), the tray boxes in filling order
    // and each item's scale once boxed.
    std::vector<engine::Node*> FindItem;
    std::vector<engine::Node*> ItemBox;
    std::vector<float> WinSize;

    void OnLevelStart() override;
    void OnUseHint() override;
    // Find mode: the items still lying in the picture (not yet scanned), in list order.
    std::vector<engine::Node*> LooseItems() const;
    void OnLevelEnd() override;
    // par: [int pass count, int instance number of the object under the tool]
    void CheckWin(const engine::Args& par, CheckCallback AfterCheck) override;

    template <class Self>
    static void Describe(engine::FieldList<Self>& f) {
        BaseLevelControl::Describe(f);
        f.Field("numItem", &ScanLevelControl::numItem);
        f.Field("IsFindItem", &ScanLevelControl::IsFindItem);
        f.Field("IsNormalScanTurnOff", &ScanLevelControl::IsNormalScanTurnOff);
        f.Field("Hint", &ScanLevelControl::Hint);
        f.Field("Win", &ScanLevelControl::Win);
        f.Field("Base", &ScanLevelControl::Base);
        f.Field("HideBase", &ScanLevelControl::HideBase);
        f.Field("ScanTool", &ScanLevelControl::ScanTool);
        f.Field("WinPos", &ScanLevelControl::WinPos);
        f.Field("FindItem", &ScanLevelControl::FindItem);
        f.Field("ItemBox", &ScanLevelControl::ItemBox);
        f.Field("WinSize", &ScanLevelControl::WinSize);
    }

  private:
    // Find mode: the hint is made for the first item. Once that one is found it moves on to the
    // first item still loose (mirrored when it would stick out of the level), or goes away.
    void PointHintAtFirstLooseItem();
    // Whether every corner of the node and of its children lies inside the level's rectangle.
    bool FitsOnLevel(const engine::Node& node) const;
    void CheckFound(int n, int id, CheckCallback AfterCheck);
    void AfterFlight(int n, const CheckCallback& AfterCheck);
    // Sends item i flying into `box`, at kFlightSpeed.
    void FlyIntoBox(size_t i, engine::Node* box, engine::Sequence& flight);

    // The item the hint points at and where it was when the hint was put there (world units).
    engine::Node* hintItem_ = nullptr;
    engine::Vec2 hintPoint_{0, 0};
};
