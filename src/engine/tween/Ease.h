#pragma once
// Easing curves for tweens: the named curves, and keyframe curves that a template can carry.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Fields.h"

namespace engine {

enum class Ease { Linear, InBack, OutBack, OutCirc, OutBounce, InOutSine, OutQuad };

template <>
struct EnumNames<Ease> {
    static constexpr std::array<std::string_view, 7> names{
        "Linear", "InBack", "OutBack", "OutCirc", "OutBounce", "InOutSine", "OutQuad"};
};

// How far the Back curves swing past their ends.
inline constexpr float kBackOvershoot = 1.70158f;
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased value of progress `t` (0..1); 0 maps to 0 and 1 to 1 for every curve.
float Evaluate(Ease ease, float t, float overshoot = kBackOvershoot);

// A curve through keyframes, eased between them with Hermite splines. A key without tangents
// takes the slope of the straight line to its neighbours, so a list of bare [time, value] pairs
// is a polyline.
struct EaseCurve {
    struct Key {
        float time = 0;
        float value = 0;
        float inTangent = 0;
        float outTangent = 0;
        bool hasTangents = false;
    };
    std::vector<Key> keys;

    // The curve's value at `t`; held at the first and last key outside their times, 0 with no
    // keys.
    float Evaluate(float t) const;
};

// A curve in a template: a list of keys, each [time, value], [time, value, inTangent,
// outTangent] or {"time": .., "value": .., "inTangent": .., "outTangent": ..}, times rising.
template <>
struct FieldCodec<EaseCurve> {
    static std::string Check(const Json& j, const TemplateCheck&);
    static void Read(const Json& j, EaseCurve& out, const TemplateLinker&);
};

}  // namespace engine
