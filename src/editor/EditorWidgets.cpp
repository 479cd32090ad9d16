/*
 * Builds the editor's panel pieces out of engine nodes and turns clicks and wheel turns on a list
 * into row numbers. The builders go through Place, which makes a child node with a fresh layout;
 * Card and Label add one graphic to it, and MakeButton and MakeField combine these into larger
 * parts. RowList only keeps the scroll position and reports through its callbacks.
 */
#include "editor/EditorWidgets.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Button.h"
#include "engine/input/HitTest.h"
#include "engine/input/InputField.h"
#include "engine/scene/Node.h"

namespace editor::widgets {

engine::Node* Place(engine::Node* parent, const std::string& name, engine::Vec2 centre,
                    engine::Vec2 size) {
    engine::Node* node = parent->CreateChild(name);
    engine::RectLayout& rect = node->Layout();
    rect = engine::RectLayout{};
    rect.anchoredPosition = centre;
    rect.sizeDelta = size;
    return node;
}

engine::Image* Card(engine::Node* parent, const std::string& name, engine::Vec2 centre,
                    engine::Vec2 size, engine::Color colour, float radius) {
    auto* image = Place(parent, name, centre, size)->AddComponent<engine::Image>();
    image->sprite = radius > 0 ? "shape:roundrect" : "";
    image->cornerRadius = radius;
    image->color = colour;
    return image;
}

engine::Text* Label(engine::Node* parent, const std::string& name, engine::Vec2 centre,
                    engine::Vec2 size, const std::string& text, float fontSize,
                    engine::Color colour, engine::TextAnchor anchor, bool bold) {
    auto* label = Place(parent, name, centre, size)->AddComponent<engine::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = colour;
    label->alignment = anchor;
    label->bold = bold;
    label->wrap = false;
    return label;
}

ButtonParts MakeButton(engine::Node* parent, const std::string& name, engine::Vec2 centre,
                       engine::Vec2 size, const std::string& text, engine::Color face,
                       engine::Color lip, float fontSize) {
    ButtonParts parts;
    // The lip is as large as the face but 8 units lower and made first, so its lower strip shows
    // below the face.
    Card(parent, name + "Lip", centre - engine::Vec2{0, 8}, size, lip, 20);
    engine::Node* node = Place(parent, name, centre, size);
    parts.face = node->AddComponent<engine::Image>();
    parts.face->sprite = "shape:roundrect";
    parts.face->cornerRadius = 20;
    parts.face->color = face;
    parts.button = node->AddComponent<engine::Button>();
    parts.label = Label(node, "Label", {0, 0}, size - engine::Vec2{16, 4}, text, fontSize, kWhite,
                        engine::TextAnchor::MiddleCenter, true);
    parts.label->outlineColor = lip;
    parts.label->outlineWidth = 3;
    parts.label->bestFit = true;
    // A long label may shrink to 70 % of its size, from 30 down to 21 by default.
    parts.label->minFontSize = fontSize * 0.7f;
    return parts;
}

engine::InputField* MakeField(engine::Node* parent, const std::string& name, engine::Vec2 centre,
                              engine::Vec2 size, const std::string& text, float fontSize) {
    Card(parent, name + "Rim", centre, size + engine::Vec2{4, 4}, kGrey, 12);
    engine::Node* node = Place(parent, name, centre, size);
    auto* face = node->AddComponent<engine::Image>();
    face->sprite = "shape:roundrect";
    face->cornerRadius = 10;
    face->color = kWhite;
    auto* label = Label(node, "Text", {0, 0}, size - engine::Vec2{24, 0}, text, fontSize, kInk);
    label->bestFit = true;
    label->minFontSize = fontSize * 0.6f;
    auto* field = node->AddComponent<engine::InputField>();
    field->textComponent = label;
    field->SetText(text);
    return field;
}

int RowList::VisibleRows() const {
    // Only whole rows count: a height of 500 with rows of 54 gives 9. The result is at least 1,
    // even for a list lower than one row.
    return std::max(1, static_cast<int>(GetNode().RectSize().y / rowHeight));
}

void RowList::ScrollTo(int row) {
    // The last allowed first row keeps the list full: 20 rows with 9 visible stop at 11, and a
    // list that fits stays at 0.
    const int last = std::max(0, rowCount - VisibleRows());
    const int to = std::clamp(row, 0, last);
    if (to == firstRow) return;
    firstRow = to;
    if (onScrolled) onScrolled();
}

void RowList::OnPointerClick(engine::Vec2 canvasPos) {
    // The list's own units: from its top-left corner, y down.
    const engine::Node& node = GetNode();
    const engine::Vec2 world = canvasPos / 192.0f;
    const engine::Vec2 local = node.WorldToLocal().Apply(world);
    const engine::Vec2 lo = node.RectMin(), size = node.RectSize();
    // Local y grows upward, so the distance is taken from the top edge: with lo.y -250, height 500
    // and local.y 130 it is 120, which is row 2 at a row height of 54.
    const float fromTop = lo.y + size.y - local.y;
    // A plain cast would turn -0.3 into row 0 and accept a press above the list; floor gives -1.
    const int row = static_cast<int>(std::floor(fromTop / rowHeight));
    if (row < 0 || firstRow + row >= rowCount) return;
    // firstRow is added here, so the callback gets an index into the whole list.
    if (onRowClick) onRowClick(firstRow + row, local.x - lo.x);
}

bool RowList::OnScroll(engine::Vec2, float notches) {
    // Positive notches move towards the first row, three rows each; ScrollTo clamps the result.
    ScrollTo(firstRow - static_cast<int>(std::lround(notches * 3)));
    return true;
}

}  // namespace editor::widgets
