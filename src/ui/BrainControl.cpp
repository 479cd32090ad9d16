/*
 * Turns a count of wrong attempts into a random IQ and shows it as a filling picture and a label
 * typed over its old text. SetIQ picks the band, draws the number, and starts two tweens of equal
 * length, one per component. Each tween is tied to the component it changes, so ResetIQ or another
 * SetIQ can stop it before writing there. Either component may be missing.
 */
#include "ui/BrainControl.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace {

constexpr const char* kEmptyLabel = "IQ: ...";
constexpr float kDefaultMaxIQ = 300;

// The code points of a UTF-8 text, each as its bytes.
std::vector<std::string> CodePoints(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) {
            n = 4;
        } else if (lead >= 0xE0) {
            n = 3;
        } else if (lead >= 0xC0) {
            n = 2;
        }
        // A sequence cut off at the end of the text yields the bytes that are left, so substr and
        // the step stay inside it.
        n = std::min(n, text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string ShortestText(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

}  // namespace

// Three wrong attempts give {230, 269}, so the draw runs from 230 to 268.
BrainControl::Band BrainControl::IQBand(int wrongCount) {
    if (wrongCount < 2) return {270, 299};
    if (wrongCount < 4) return {230, 269};
    if (wrongCount < 6) return {150, 229};
    return {0, 149};
}

float BrainControl::FillFor(float iq, float maxIQ) {
    // For 250 out of 300 the share is 0.8333, which becomes 83.33, then 83, and returns as 0.83.
    const float share = (1.0f / maxIQ) * iq;
    // Two places, worked in double as the share is widened; ties go to the even neighbour
    // (the default rounding mode).
    return static_cast<float>(std::nearbyint(static_cast<double>(share) * 100.0) / 100.0);
}

std::string BrainControl::TypedOver(const std::string& from, const std::string& to,
                                    float progress) {
    const std::vector<std::string> old = CodePoints(from);
    const std::vector<std::string> typed = CodePoints(to);
    const double p = std::clamp(static_cast<double>(progress), 0.0, 1.0);
    const auto shown = static_cast<size_t>(std::nearbyint(static_cast<double>(typed.size()) * p));
    // An old label longer than the new one gives up its extra characters as the new one comes,
    // so that the end shows the new label alone.
    size_t oldEnd = old.size();
    // Going from "IQ: ..." (7) to "IQ: 90" (6) at 0.75, four new characters show and the old text
    // ends at 6, giving "IQ: ..".
    if (old.size() > typed.size())
        oldEnd = typed.size() + static_cast<size_t>(std::nearbyint(
                                    static_cast<double>(old.size() - typed.size()) * (1 - p)));
    std::string out;
    for (size_t i = 0; i < shown; ++i) out += typed[i];
    for (size_t i = shown; i < oldEnd; ++i) out += old[i];
    return out;
}

void BrainControl::ResetIQ() {
    if (BrainImage) {
        // A fill still running would overwrite the zero on its next step.
        engine::Tween::Kill(BrainImage);
        BrainImage->SetFillAmount(0);
    }
    if (IQText) {
        engine::Tween::Kill(IQText);
        IQText->SetText(kEmptyLabel);
    }
}

void BrainControl::SetIQ(int wrongCount) {
    const Band band = IQBand(wrongCount);
    iq = static_cast<float>(GetWorld().GetRandom().Range(band.lowest, band.highest));
    float full = maxIQ;
    // Written as a negation so that NaN, which fails every comparison, is caught along with zero
    // and negatives.
    if (!(full > 0) || !std::isfinite(full)) {
        engine::Log::Warning("BrainControl: maxIQ " + ShortestText(full) +
                             " cannot fill a meter; " + ShortestText(kDefaultMaxIQ) + " instead");
        full = kDefaultMaxIQ;
    }
    const float fill = FillFor(iq, full);
    engine::Log::Info("iq = " + ShortestText(fill));

    if (BrainImage) {
        engine::Tween::Kill(BrainImage);
        engine::Tween::Fill(BrainImage, fill, kFillSeconds);
    }
    if (IQText) {
        engine::Tween::Kill(IQText);
        // Read after the kill, so a call in the middle of typing goes on from the half-typed
        // label.
        const std::string from = IQText->GetText();
        const std::string to = "IQ: " + std::to_string(static_cast<int>(iq));
        engine::Ref<engine::Text> label(IQText);
        // This tween belongs to the world, not the label: SetTarget lets Kill find it, and the Ref
        // covers a label destroyed meanwhile.
        engine::Tween::Float(GetWorld(), 0, 1, kFillSeconds, [label, from, to](float progress) {
            if (engine::Text* text = label.Get()) text->SetText(TypedOver(from, to, progress));
        }).SetTarget(IQText);
    }
}
