#pragma once
// Visible UI elements. A Graphic draws inside its node's rectangle with a tint colour; the
// renderer walks the tree and draws every shown Graphic in tree order. These classes hold only
// what the game sets; how they are drawn lives with the renderer.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class Graphic : public Component {
  public:
    // Tint and alpha; multiplies the picture's own colours.
    Color color = Color::White();
    // Counts as an interactive element for the "finger over UI" test and catches touches.
    bool raycastTarget = false;

    const Color& GetColor() const { return color; }
    void SetColor(Color c) { color = c; }
    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }

    template <class Self>
    static void Describe(FieldList<Self>& f) {
        f.Field("color", &Graphic::color);
        f.Field("raycastTarget", &Graphic::raycastTarget);
    }
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

template <>
struct EnumNames<ImageType> {
    static constexpr std::array<std::string_view, 2> names{"Simple", "Filled"};
};
template <>
struct EnumNames<FillMethod> {
    static constexpr std::array<std::string_view, 3> names{"Horizontal", "Vertical", "Radial360"};
};

// A picture stretched over the node's rectangle. `sprite` names it: a file under the asset
// folder ("pictures/wheel.png"), a colour-emoji glyph ("emoji:🐱") or a vector shape
// ("shape:rect", "shape:roundrect", "shape:circle", "shape:ring", "shape:polygon",
// "shape:sector", and "shape:glow": an ellipse fading from the tint at its centre to nothing at
// its rim); an empty sprite is a plain rectangle of the tint colour.
class Image : public Graphic {
  public:
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 bottom, 1 top.
    // Radial: 0 starts at the bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    // Share of the picture shown when `type` is Filled, 0..1.
    float fillAmount = 1;
    bool preserveAspect = false;
    // Shape parameters, in canvas units or degrees.
    float cornerRadius = 36;   // roundrect
    float ringWidth = 10;      // ring
    float sectorStart = 0;     // sector: degrees counter-clockwise from the +x axis
    float sectorSweep = 60;    // sector: degrees
    std::vector<Vec2> points;  // polygon, in the rectangle's local units around its pivot

    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float amount);
    const std::string& Sprite() const { return sprite; }
    void SetSprite(std::string name) { sprite = std::move(name); }

    static void Describe(FieldList<Image>& f);
};

// clang-format off
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};
// clang-format on
template <>
struct EnumNames<TextAnchor> {
    static constexpr std::array<std::string_view, 9> names{
        "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
        "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
};

// Text laid out in the node's rectangle: DejaVu Sans (or Bold), optionally wrapped and outlined;
// colour emoji inside the string are drawn from the emoji font at the text's size.
class Text : public Graphic {
  public:
    std::string text;
    float fontSize = 52;
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;
    Color outlineColor{0.176f, 0.165f, 0.290f, 1};  // ink
    float outlineWidth = 0;                         // canvas units; 0 = none
    // Kept on one line, and drawn smaller when that line would be wider than the box, down to
    // minFontSize (a number that may grow to any length: a counter).
    bool bestFit = false;
    float minFontSize = 0;

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    static void Describe(FieldList<Text>& f);
};

enum class RawImageMode { Show, EraseChildren };
template <>
struct EnumNames<RawImageMode> {
    static constexpr std::array<std::string_view, 2> names{"Show", "EraseChildren"};
};

// Shows what a render target holds, or uses it to rub out pictures.
//   Show: the target stretched over the rectangle.
//   EraseChildren: draws nothing itself; its subtree is drawn as usual and then taken away
//   again wherever the target holds colour (by the target's alpha), so whatever was drawn
//   beneath shows through. The target stands for the screen: it is laid over the whole canvas,
//   so a stroke stamped at a screen point erases at that point; the node's rectangle (its
//   upright box on screen) only bounds what can be erased. Its colour plays no part. A nested
//   canvas below it that overrides sorting draws at its own time and is not erased. Window and
//   headless renderers give the same picture.
class RawImage : public Graphic {
  public:
    // Name of the render target (world.Service<RenderTargets>()).
    std::string texture;
    RawImageMode mode = RawImageMode::Show;
    static void Describe(FieldList<RawImage>& f);
};

// Fades a whole subtree: the renderer multiplies every Graphic below by `alpha`.
class CanvasGroup : public Component {
  public:
    float alpha = 1;
    // False: nothing below counts for touches.
    bool blocksRaycasts = true;
    float Alpha() const { return alpha; }
    void SetAlpha(float a) { alpha = a; }
    static void Describe(FieldList<CanvasGroup>& f) {
        f.Field("alpha", &CanvasGroup::alpha);
        f.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    }
};

}  // namespace engine
