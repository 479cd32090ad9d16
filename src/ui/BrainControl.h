#pragma once
// The IQ meter of the next-level popup: a brain picture that fills up while its IQ label is
// typed in. Fewer wrong attempts in a level draw a higher IQ.

#include <string>

#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

class BrainControl : public engine::Component {
  public:
    // Seconds the meter takes to fill and the label to be typed in.
    static constexpr float kFillSeconds = 3;

    // The IQ that fills the meter completely.
    float maxIQ = 300;
    engine::Image* BrainImage = nullptr;
    engine::Text* IQText = nullptr;
    // The IQ chosen by the last SetIQ.
    float iq = 0;

    // Empties the meter.
    void ResetIQ();
    // Draws an IQ from the band of `wrongCount` wrong attempts and animates the meter to it.
    void SetIQ(int wrongCount);

    // The band [lowest, highest) the IQ of `wrongCount` wrong attempts is drawn from.
    struct Band {
        int lowest, highest;
    };
    static Band IQBand(int wrongCount);
    // The meter's share for `iq` out of `maxIQ`, to two places, halves to the even neighbour.
    static float FillFor(float iq, float maxIQ);
    // The label `from` becomes at `progress` (0..1) of being typed over by `to`: the first
    // characters of `to`, then what is left of `from` past them.
    static std::string TypedOver(const std::string& from, const std::string& to, float progress);

    static void Describe(engine::FieldList<BrainControl>& f) {
        f.Field("maxIQ", &BrainControl::maxIQ);
        f.Field("BrainImage", &BrainControl::BrainImage);
        f.Field("IQText", &BrainControl::IQText);
    }
};
