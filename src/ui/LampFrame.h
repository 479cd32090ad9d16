#pragma once
// The lamp counter: a lamp icon and the number of lamps the player owns. When lamps are won it
// bursts lamp pictures out of the reward's place, hops them, flies them one by one into the icon
// (which shakes as each lands) and counts the number up. It only shows the stored count; the
// caller changes the count before asking for the effect.

#include <vector>

#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Node.h"

class LampFrame : public engine::Component {
  public:
    // Target of the flying lamps, shaken when each arrives.
    engine::Node* icon = nullptr;
    engine::Text* countText = nullptr;
    // The flying lamp pictures, hidden while idle; as many fly as there are.
    std::vector<engine::Node*> effectPar;
    // The count at the last UpdateLamp, where a count-up starts.
    int lampCount = 0;

    // Shows the player's current lamp count.
    void UpdateLamp();
    // Plays the reward effect from `pos`'s world position and counts up to the current count.
    void PlusLampEffect(engine::Node* pos);

    static void Describe(engine::FieldList<LampFrame>& f) {
        f.Field("icon", &LampFrame::icon);
        f.Field("countText", &LampFrame::countText);
        f.Field("effectPar", &LampFrame::effectPar);
        f.Field("lampCount", &LampFrame::lampCount);
    }

  private:
    static int StoredLamp(int fallback);
    void ShowCount(int count);
    void FlyToIcon(engine::Node* lamp);
    void Arrive(engine::Node* lamp);
};
