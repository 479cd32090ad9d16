/*
 * Turns a tween's progress into an eased value, either by a formula picked through the Ease enum
 * or by a Hermite spline through a list of keys. Curves written as JSON go through ParseKey twice:
 * Check names the first key that fails, and Read builds the key list. EaseCurve::Evaluate searches
 * that list by time, so it relies on the rising order that Check demands; Read does not test the
 * order again.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace engine {

namespace {

// Four parabolas of equal curvature, each shifted to its own stretch of t. At t = 0.5 the second
// one applies: t becomes about -0.045, and 7.5625 * 0.0021 + 0.75 gives about 0.766.
float OutBounce(float t) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

std::optional<EaseCurve::Key> ParseKey(const Json& j) {
    auto number = [](const Json& v) -> std::optional<float> {
        if (!v.is_number()) return std::nullopt;
        const double d = v.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return static_cast<float>(d);
    };
    EaseCurve::Key key;
    if (j.is_array()) {
        if (j.size() != 2 && j.size() != 4) return std::nullopt;
        std::array<float, 4> v{};
        for (size_t i = 0; i < j.size(); ++i) {
            auto n = number(j[i]);
            if (!n) return std::nullopt;
            v[i] = *n;
        }
        key = {v[0], v[1], v[2], v[3], j.size() == 4};
        return key;
    }
    if (!j.is_object()) return std::nullopt;
    for (const auto& [name, value] : j.items()) {
        auto n = number(value);
        if (!n) return std::nullopt;
        if (name == "time") {
            key.time = *n;
        } else if (name == "value") {
            key.value = *n;
        } else if (name == "inTangent") {
            // Naming one tangent sets the flag for both, so a tangent left out counts as a flat 0,
            // not as the slope of the line.
            key.inTangent = *n;
            key.hasTangents = true;
        } else if (name == "outTangent") {
            key.outTangent = *n;
            key.hasTangents = true;
        } else {
            // An unknown name rejects the whole key, so a misspelt tangent is reported instead of
            // ignored.
            return std::nullopt;
        }
    }
    if (!j.contains("time") || !j.contains("value")) return std::nullopt;
    return key;
}

}  // namespace

float Evaluate(Ease ease, float t, float overshoot) {
    // The ends are returned exactly, before rounding in the formulas can move them.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InBack:
            return (overshoot + 1) * t * t * t - overshoot * t * t;
        case Ease::OutBack: {
            const float u = t - 1;
            return 1 + (overshoot + 1) * u * u * u + overshoot * u * u;
        }
        case Ease::OutCirc: {
            const float u = t - 1;
            return std::sqrt(1 - u * u);
        }
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutSine:
            return -(std::cos(std::numbers::pi_v<float> * t) - 1) / 2;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
    }
    return t;
}

float EaseCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (!(t > keys.front().time)) return keys.front().value;  // NaN too: no key to find for it
    if (t >= keys.back().time) return keys.back().value;
    // The first key strictly after t. The two tests above leave t between the first and last
    // times, so with sorted keys neither `next` nor the key before it falls outside the list.
    const auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                       [](float v, const Key& k) { return v < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float slope = (b.value - a.value) / span;
    // Tangents are value per unit of time; times span they fit the 0..1 range of s. Without
    // tangents both equal b.value - a.value and the spline is the straight line: keys (0, 0) and
    // (2, 4) give 1 at t = 0.5.
    const float m0 = (a.hasTangents ? a.outTangent : slope) * span;
    const float m1 = (b.hasTangents ? b.inTangent : slope) * span;
    const float s = (t - a.time) / span, s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * m1;
}

std::string FieldCodec<EaseCurve>::Check(const Json& j, const TemplateCheck&) {
    if (!j.is_array()) return "expected a list of curve keys, got " + JsonTypeName(j);
    if (j.empty()) return "a curve needs at least one key";
    float last = 0;
    for (size_t i = 0; i < j.size(); ++i) {
        auto key = ParseKey(j[i]);
        if (!key)
            return "key " + std::to_string(i) +
                   ": expected [time, value], [time, value, inTangent, outTangent] or an object "
                   "with time and value";
        // Equal times are refused as well, so no span is zero. The first key is exempt and may
        // have a negative time.
        if (i > 0 && key->time <= last)
            return "key " + std::to_string(i) + ": times must rise from key to key";
        last = key->time;
    }
    return "";
}

void FieldCodec<EaseCurve>::Read(const Json& j, EaseCurve& out, const TemplateLinker&) {
    out.keys.clear();
    for (const auto& item : j)
        if (auto key = ParseKey(item)) out.keys.push_back(*key);
}

}  // namespace engine
