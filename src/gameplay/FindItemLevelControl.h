#pragma once
// A find-item level: a picture in which the player taps a fixed set of hidden items. A found item
// leaves the picture, a circle marks its place and a tick is shown; a hint circles one item not
// yet found. Half a second after the last item the level reports the win and shows its solved
// picture.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/render/Graphic.h"
#include "engine/scene/Routine.h"
#include "gameplay/BaseLevelControl.h"

class FindItemControl;

// The kind of find task; the tutorial popup shows the picture and text of this index.
enum class FindType : int32_t { Shadow = 0, Image = 1 };

template <>
struct engine::EnumNames<FindType> {
    static constexpr std::array<std::string_view, 2> names{"Shadow", "Image"};
};

class FindItemLevelControl : public BaseLevelControl {
  public:
    // Seconds between the last find and the win.
    static constexpr double kEndDelay = 0.5;

    engine::Node* Base = nullptr;
    engine::Node* Win = nullptr;
    FindType findType = FindType::Shadow;
    // Three parallel lists: entry i of each belongs to the item whose Id is i.
    std::vector<FindItemControl*> FindItem;
    std::vector<engine::Node*> Tick;
    std::vector<engine::Image*> FindCircle;
    int numItemFind = 0;

    void OnLevelStart() override;
    // Circles the first item, in list order, whose circle is not showing yet.
    void OnUseHint() override;
    void OnLevelEnd() override;
    // par: [int Id of the tapped item]
    void CheckWin(const engine::Args& par, CheckCallback AfterCheck) override;
    // Whether a hint would still circle something.
    bool CanShowHint() const;
    engine::Routine WaitEndGame(CheckCallback OnComplete);

    template <class Self>
    static void Describe(engine::FieldList<Self>& f) {
        BaseLevelControl::Describe(f);
        f.Field("Base", &FindItemLevelControl::Base);
        f.Field("Win", &FindItemLevelControl::Win);
        f.Field("findType", &FindItemLevelControl::findType);
        f.Field("FindItem", &FindItemLevelControl::FindItem);
        f.Field("Tick", &FindItemLevelControl::Tick);
        f.Field("FindCircle", &FindItemLevelControl::FindCircle);
    }

  private:
    engine::Node* CircleNode(size_t i) const;
};
