/*
 * Registers the fields of the visible elements under the names by which they are set, and bounds
 * the fill share. Each class lists the shared tint and touch fields through Graphic first, then
 * its own.
 */
#include "engine/render/Graphic.h"

#include <algorithm>

namespace engine {

// Values outside 0 to 1 are pulled to the nearer end, so 1.3 becomes 1. Describe registers the
// member itself, not this setter.
void Image::SetFillAmount(float amount) {
    fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

void Image::Describe(FieldList<Image>& f) {
    // Image's own Describe hides the base one, so without this call the tint and touch fields
    // would be missing.
    Graphic::Describe(f);
    f.Field("sprite", &Image::sprite);
    f.Field("type", &Image::type);
    // Templates name the component by "type", so they set the image type under this name.
    f.Field("imageType", &Image::type);
    f.Field("fillMethod", &Image::fillMethod);
    f.Field("fillOrigin", &Image::fillOrigin);
    f.Field("fillClockwise", &Image::fillClockwise);
    f.Field("fillAmount", &Image::fillAmount);
    f.Field("preserveAspect", &Image::preserveAspect);
    f.Field("cornerRadius", &Image::cornerRadius);
    f.Field("ringWidth", &Image::ringWidth);
    f.Field("sectorStart", &Image::sectorStart);
    f.Field("sectorSweep", &Image::sectorSweep);
    f.Field("points", &Image::points);
}

void Text::Describe(FieldList<Text>& f) {
    Graphic::Describe(f);
    f.Field("text", &Text::text);
    f.Field("fontSize", &Text::fontSize);
    f.Field("bold", &Text::bold);
    f.Field("alignment", &Text::alignment);
    f.Field("wrap", &Text::wrap);
    f.Field("outlineColor", &Text::outlineColor);
    f.Field("outlineWidth", &Text::outlineWidth);
    f.Field("bestFit", &Text::bestFit);
    f.Field("minFontSize", &Text::minFontSize);
}

void RawImage::Describe(FieldList<RawImage>& f) {
    Graphic::Describe(f);
    f.Field("texture", &RawImage::texture);
    f.Field("mode", &RawImage::mode);
}

}  // namespace engine
