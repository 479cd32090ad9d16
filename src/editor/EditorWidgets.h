#pragma once
// The few pieces the editor's panels are made of, in the game's look: cards, labels, buttons
// with a lip, one-line text fields and a list that is clicked and scrolled as a whole.

#include <functional>
#include <string>

#include "engine/core/Math.h"
#include "engine/input/PointerTarget.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class InputField;
class Node;
}  // namespace engine

namespace editor::widgets {

// The look (style.md): cream, ink, orange, teal, violet, green, grey.
inline constexpr engine::Color kCream{1.0f, 0.957f, 0.878f, 1};
inline constexpr engine::Color kPaper{0.965f, 0.918f, 0.824f, 1};
inline constexpr engine::Color kCard{1, 1, 1, 1};
inline constexpr engine::Color kInk{0.176f, 0.165f, 0.290f, 1};
inline constexpr engine::Color kSoftInk{0.36f, 0.34f, 0.48f, 1};
inline constexpr engine::Color kOrange{0.788f, 0.353f, 0.090f, 1};
inline constexpr engine::Color kOrangeLip{0.573f, 0.243f, 0.047f, 1};
inline constexpr engine::Color kTeal{0.078f, 0.478f, 0.439f, 1};
inline constexpr engine::Color kTealLip{0.047f, 0.345f, 0.318f, 1};
inline constexpr engine::Color kViolet{0.420f, 0.290f, 0.900f, 1};
inline constexpr engine::Color kVioletLip{0.310f, 0.200f, 0.720f, 1};
inline constexpr engine::Color kGreen{0.180f, 0.604f, 0.369f, 1};
inline constexpr engine::Color kGrey{0.557f, 0.533f, 0.639f, 1};
inline constexpr engine::Color kRed{0.780f, 0.180f, 0.200f, 1};
inline constexpr engine::Color kHighlight{1.0f, 0.886f, 0.741f, 1};
inline constexpr engine::Color kWhite{1, 1, 1, 1};

// A node of `size` centred at `centre` of its parent's rectangle.
engine::Node* Place(engine::Node* parent, const std::string& name, engine::Vec2 centre,
                    engine::Vec2 size);
engine::Image* Card(engine::Node* parent, const std::string& name, engine::Vec2 centre,
                    engine::Vec2 size, engine::Color colour, float radius = 24);
engine::Text* Label(engine::Node* parent, const std::string& name, engine::Vec2 centre,
                    engine::Vec2 size, const std::string& text, float fontSize,
                    engine::Color colour = kInk,
                    engine::TextAnchor anchor = engine::TextAnchor::MiddleLeft, bool bold = false);

struct ButtonParts {
    engine::Button* button = nullptr;
    engine::Image* face = nullptr;
    engine::Text* label = nullptr;
};
// A rounded button with a darker lip under it and a white outlined label.
ButtonParts MakeButton(engine::Node* parent, const std::string& name, engine::Vec2 centre,
                       engine::Vec2 size, const std::string& text, engine::Color face,
                       engine::Color lip, float fontSize = 30);

// A white field with an ink text; the edit ends with Enter, Escape or a click elsewhere.
engine::InputField* MakeField(engine::Node* parent, const std::string& name, engine::Vec2 centre,
                              engine::Vec2 size, const std::string& text, float fontSize = 28);

// A list of rows clicked and scrolled as a whole: it says which row a press landed on and
// where across it; the wheel moves it by rows.
class RowList : public engine::Component, public engine::PointerTarget {
  public:
    float rowHeight = 54;
    int firstRow = 0;
    int rowCount = 0;
    // The row index (counting from the first shown) and the x of the click in the list's units.
    std::function<void(int row, float x)> onRowClick;
    std::function<void()> onScrolled;

    // How many rows fit in the rectangle.
    int VisibleRows() const;
    void ScrollTo(int row);

    void OnPointerClick(engine::Vec2 canvasPos) override;
    bool OnScroll(engine::Vec2 canvasPos, float notches) override;
};

// Takes the presses of its rectangle and hands them on, canvas units.
class PressArea : public engine::Component, public engine::PointerTarget {
  public:
    std::function<void(engine::Vec2)> onDown, onDrag, onUp;
    std::function<bool(engine::Vec2, float)> onScroll;
    void OnPointerDown(engine::Vec2 p) override {
        if (onDown) onDown(p);
    }
    void OnPointerDrag(engine::Vec2 p, bool) override {
        if (onDrag) onDrag(p);
    }
    void OnPointerUp(engine::Vec2 p) override {
        if (onUp) onUp(p);
    }
    bool OnScroll(engine::Vec2 p, float notches) override {
        return onScroll && onScroll(p, notches);
    }
};

}  // namespace editor::widgets
