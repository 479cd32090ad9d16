/*
 * Builds the editor's view around a level and keeps its panels in step with an editing session.
 * Open loads the scene and hands over to Build, which makes the session, then the tools and the
 * scripted player that work on it, then the panels, and opens the level last. Clicks and typed
 * text arrive through Do, OnTreeClick, Commit and the pointer handlers, which ask the session for
 * a change. Refresh then redraws the panels from the session's state. Playing and editing exclude
 * each other: while the session plays, the mouse surface is off and the editing buttons are
 * disabled.
 */
#include "editor/LevelEditor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/input/Button.h"
#include "engine/input/InputField.h"
#include "engine/render/Canvas.h"
#include "engine/render/Gizmos.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/TutorialControl.h"
#include "gameplay/UserControl.h"

namespace editor {
namespace {

using Json = nlohmann::ordered_json;
using engine::Vec2;
using namespace widgets;

constexpr const char* kScene = "Scenes/Editor";
// The three columns of the view, canvas units.
constexpr float kSideX = 1080;      // centre of a side panel
constexpr float kSideWidth = 1040;  // its card
constexpr float kRowHeight = 54;
constexpr float kFieldRowHeight = 66;
constexpr float kFieldsTop = 790;
constexpr float kFieldsBottom = -900;

// Fields that hold node paths of the level: the "pick" button fills them by clicking nodes.
bool IsPathField(const std::string& key, const nlohmann::json& value, const engine::Node* root) {
    // A text counts as a path when the live level has a node there, so the test needs a loaded
    // level: with a null root no text passes.
    auto names = [root](const nlohmann::json& v) {
        return v.is_string() && root && !v.get<std::string>().empty() &&
               root->Find(v.get<std::string>()) != nullptr;
    };
    if (names(value)) return true;
    if (value.is_array()) {
        // An empty list has no entries to judge by, so the key decides. A list with entries is
        // judged by them instead: one entry that finds no node makes the whole field an ordinary
        // one without a pick button.
        if (value.empty())
            for (const char* k : {"Point", "MoveItem", "FindItem", "ItemBox", "Tick", "FindCircle",
                                  "PointParent", "PointMulti", "BaseMulti", "HideBaseMulti"})
                if (key == k) return true;
        // The emptiness test is needed again here, because an empty list under another key falls
        // through to this line and all_of is true for an empty range.
        return !value.empty() && std::all_of(value.begin(), value.end(), names);
    }
    static const char* kSingle[] = {"Hint",     "Win",       "Base",    "MaskObject", "HideBase",
                                    "WinPoint", "StartArea", "EndArea", "ScanTool",   "Item"};
    // These names count while the value is null. Once the field holds a path, the test at the top
    // recognises it by its node.
    return value.is_null() &&
           std::find(std::begin(kSingle), std::end(kSingle), key) != std::end(kSingle);
}

// The text put into an input field; Typed reads it back. Strings lose their quotes here, which is
// why Typed has to know what kind of value was there before.
std::string Shown(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    std::string text = value.dump();
    // Lists of numbers read more easily without their brackets: "120, -40".
    if (value.is_array() && std::all_of(value.begin(), value.end(),
                                        [](const nlohmann::json& v) { return v.is_number(); })) {
        // Cuts off the first and last character, which are the brackets: "[120,-40]" becomes
        // "120,-40", and an empty list "[]" becomes an empty text.
        text = text.substr(1, text.size() - 2);
        std::string spaced;
        // The list holds nothing but numbers here, so a comma can only be a separator and may be
        // widened without harming a value.
        for (char c : text) spaced += c == ',' ? std::string(", ") : std::string(1, c);
        text = spaced;
    }
    return text;
}

// What a typed text means for a field that held `before`: a string stays a string; otherwise
// JSON, with the brackets of a list optional.
std::optional<Json> Typed(const std::string& text, const nlohmann::json& before) {
    // This comes before parsing so that a string field keeps its type: typing 12 into it gives the
    // string "12", not a number.
    if (before.is_string()) return Json(text);
    // The third argument turns parse exceptions off; text that is not JSON comes back as a
    // discarded value to be tested.
    auto parsed = Json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) return parsed;
    // "120, -40" is not JSON by itself but is once wrapped in brackets. The wrapped form is
    // accepted where a list or nothing stood before, so two numbers typed over a single number are
    // refused with nullopt.
    parsed = Json::parse("[" + text + "]", nullptr, false);
    if (!parsed.is_discarded() && (before.is_array() || before.is_null())) return parsed;
    // With nothing there before, text that is not JSON is taken as a plain string, so a path such
    // as Room/Sofa can be typed without quotes.
    if (before.is_null() || before.is_string()) return Json(text);
    return std::nullopt;
}

// Reads "#RRGGBB" or "#RRGGBBAA"; other lengths and non-hex digits give nullopt. "#FF8000" becomes
// red 255/255 = 1, green 128/255, about 0.5, blue 0 and alpha 1.
std::optional<engine::Color> HexColour(const std::string& s) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    auto byte = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
    // The digits are checked before byte() is called, since std::stoi throws on a pair that does
    // not start with a hex digit and would quietly accept one where just the second is wrong.
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    return engine::Color{byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
}

// Lists the pieces by the name a node's "template" member uses: the path below the asset folder
// without extension and with forward slashes, so Kit/Fruit/Apple.json gives "Kit/Fruit/Apple". The
// error_code overloads keep a missing Kit folder from throwing; the list is then empty.
std::vector<std::string> ListKitPieces(const std::filesystem::path& assets) {
    std::vector<std::string> pieces;
    std::error_code ec;
    const auto kit = assets / "Kit";
    for (auto it = std::filesystem::recursive_directory_iterator(kit, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        auto relative = std::filesystem::relative(it->path(), assets, ec).replace_extension("");
        pieces.push_back(relative.generic_string());
    }
    // Directory iteration has no promised order, so sorting is what keeps the list the same from
    // run to run.
    std::sort(pieces.begin(), pieces.end());
    return pieces;
}

// Whole units shown as whole numbers, others to a tenth.
nlohmann::json Tidy(engine::Vec2 v) {
    // The return type is spelled out because the two branches return different types. 11.98 rounds
    // to 12.0, which equals its own whole rounding, so it is stored as the integer 12 and shown
    // without a decimal point.
    auto one = [](float f) -> nlohmann::json {
        const float r = std::round(f * 10) / 10;
        if (r == std::round(r)) return static_cast<int>(std::lround(r));
        return r;
    };
    return nlohmann::json::array({one(v.x), one(v.y)});
}

// "Room/Sofa/Leg" gives "Room/Sofa", and "Room" gives "", the path of the root. A loop that climbs
// with this function therefore ends on the empty path.
std::string Parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

LevelEditor* LevelEditor::Find(engine::World& world) {
    for (const auto& root : world.Roots())
        if (auto* editor = root->GetComponentInChildren<LevelEditor>(true)) return editor;
    return nullptr;
}

// Returns null, with the reason logged, when the scene cannot load or lacks Canvas/LevelArea. The
// template is loaded before LoadScene is called, so a wrong asset folder is noticed while the
// current scene is still in place.
LevelEditor* LevelEditor::Open(engine::World& world, const EditTarget& target) {
    auto scene = world.GetResources().LoadTemplate(kScene);
    if (!scene) {
        engine::Log::Error(std::string("The scene ") + kScene +
                           " cannot load; is the asset folder right? (" +
                           world.GetResources().Root().string() + ")");
        return nullptr;
    }
    world.LoadScene(*scene);
    // Widens the view for the three columns. The backdrop, the overlay and the editor's own node
    // are placed with the same width, so they cover it from side to side.
    world.Service<engine::CanvasView>().width = kEditorViewWidth;
    engine::Node* canvas = world.Find("Canvas");
    if (!canvas || !canvas->Find("LevelArea")) {
        engine::Log::Error(std::string("The scene ") + kScene + " has no Canvas/LevelArea");
        return nullptr;
    }
    engine::Node* node = widgets::Place(canvas, "Editor", {0, 0}, {kEditorViewWidth, 1920});
    auto* editor = node->AddComponent<LevelEditor>();
    // Build runs after the component is on its node, because it reaches the canvas as that node's
    // parent and hangs the panels under the node.
    editor->Build(target);
    return editor;
}

// The order here matters. The tools and the player take a reference to the session, the handlers
// use all three, and Refresh writes into the panels, so each group is made before the one that
// needs it.
void LevelEditor::Build(const EditTarget& target) {
    engine::World& world = GetWorld();
    engine::Node* canvas = GetNode().Parent();
    levelArea_ = canvas->Find("LevelArea");
    // The hand is optional. Without it hand_ stays null and the methods that show or hide it
    // return at once. handHome_ remembers the canvas, so that PutHandAway can bring the hand back
    // after a level has borrowed it.
    if (engine::Node* hand = canvas->Find("TutorialHand")) {
        hand_ = hand->GetComponent<TutorialControl>();
        handHome_ = canvas;
    }
    // The backdrop goes first of all, beneath the level.
    {
        engine::Node* backdrop =
            widgets::Place(canvas, "EditorBackdrop", {0, 0}, {kEditorViewWidth, 1920});
        // Siblings are drawn in order, and a newly placed node would land above the level; index 0
        // moves the backdrop beneath it.
        backdrop->SetSiblingIndex(0);
        Card(backdrop, "Paper", {0, 0}, {kEditorViewWidth, 1920}, kPaper, 0);
        Card(backdrop, "Middle", {0, 0}, {1080, 1920}, kCream, 0);
        Card(backdrop, "LevelShadow", {0, -16}, {1096, 1316}, engine::Color{0.85f, 0.78f, 0.66f, 1},
             12);
        Card(backdrop, "LevelBed", {0, -10}, {1080, 1300}, kWhite, 0);
    }
    // Above the level: the overlay, then the surface that takes the mouse on the level.
    auto* overlay = widgets::Place(&GetNode(), "Overlay", {0, 0}, {kEditorViewWidth, 1920});
    gizmos_ = overlay->AddComponent<engine::GizmoLayer>();
    surface_ = widgets::Place(&GetNode(), "LevelSurface", {0, -10}, {1080, 1300});
    auto* press = surface_->AddComponent<PressArea>();

    session_ = std::make_unique<EditorSession>(world, *levelArea_, target);
    tools_ = std::make_unique<LevelTools>(*session_);
    player_ = std::make_unique<AutoPlayer>(world, *session_, GetNode());
    press->onDown = [this](Vec2 p) {
        // The selection is copied before the press, so that a message appears just when the press
        // changed it. A click on empty space with nothing selected stays silent.
        const auto before = session_->Selected();
        tools_->PointerDown(p);
        if (session_->Selected() != before)
            Say(session_->Selected() ? "Selected " + *session_->Selected()
                                     : "Nothing there: click a picture of the level");
        Refresh();
    };
    // Dragging does not refresh the panels from here; the release does. That saves rebuilding the
    // field rows for each movement of the mouse.
    press->onDrag = [this](Vec2 p) { tools_->PointerDrag(p); };
    press->onUp = [this](Vec2 p) {
        // Comparing the whole text before and after tells a gesture that edited the level from a
        // plain click, which would otherwise be reported as a change.
        const std::string before = session_->Document() ? session_->Document()->Text() : "";
        tools_->PointerUp(p);
        if (session_->Document() && session_->Document()->Text() != before)
            Say("Changed " + session_->Selected().value_or("the level") + " (undo takes it back)");
        Refresh();
    };
    session_->onChanged = [this] { Refresh(); };
    kitPieces_ = ListKitPieces(world.GetResources().Root());

    BuildToolbar(&GetNode());
    BuildTreePanel(&GetNode());
    BuildFieldsPanel(&GetNode());
    BuildStatus(&GetNode());

    // The game's controllers play the level; they take the game's order of levels.
    if (GameplayControl* gameplay = GameplayControl::Ins) {
        gameplay->levelParent = levelArea_;
        gameplay->NoSexyLevelOrder.clear();
        // The list is padded with zeros up to this level's place. Level number 3 with a resource
        // path ending in 12 gives {0, 0, 12}.
        if (target.levelNumber > 0) {
            // Level n of the order is this file; the others are never played here.
            gameplay->NoSexyLevelOrder.assign(static_cast<size_t>(target.levelNumber), 0);
            // Takes the digits at the end of the path. When the path is nothing but digits,
            // find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole path is taken.
            const std::string digits =
                target.resourcePath.substr(target.resourcePath.find_last_not_of("0123456789") + 1);
            gameplay->NoSexyLevelOrder.back() = digits.empty() ? 0 : std::stoi(digits);
        }
        // Both orders get the same list, so the level found at this number does not depend on
        // which of the two is read.
        gameplay->SexyLevelOrder = gameplay->NoSexyLevelOrder;
    }
    if (UserControl* input = UserControl::Ins) {
        // The hand steps aside while a finger is on the level.
        input->PauseTutorial += [self = engine::Ref<LevelEditor>(this)] {
            // The handler stays subscribed when the editor goes, so it holds a Ref and tests it
            // before touching the editor. The hand is paused only while a demonstration is under
            // way.
            if (self && self->hand_ && self->hand_->IsTutorialOn) self->hand_->PauseTutorial();
        };
        input->ResumeTutorial += [self = engine::Ref<LevelEditor>(this)] {
            if (self && self->hand_ && self->hand_->IsTutorialOn) self->hand_->ResumeTutorial();
        };
    }
    if (GameplayControl* gameplay = GameplayControl::Ins)
        gameplay->Win += [self = engine::Ref<LevelEditor>(this)] {
            if (!self) return;
            if (self->hand_ && self->hand_->IsTutorialOn) self->hand_->StopTutorial();
            self->Say("Won! Press Stop to go back to editing.");
        };

    // Opening comes last: the session's change handler calls Refresh, which writes to the tree,
    // the fields, the toolbar and the error card without testing whether they exist. A level that
    // is read but does not load is still open for editing, with the reason on the error card.
    if (!session_->Open())
        Say("The file cannot be read.");
    else
        Say(session_->LoadError().empty()
                ? "Click a node on the level or in the tree."
                : "The level does not load: why is shown where it would be");
    Refresh();
}

void LevelEditor::AddButton(Action action, engine::Node* parent, Vec2 at, Vec2 size,
                            const std::string& text, engine::Color face, engine::Color lip) {
    // The action's number makes the node's name different for each action. The same action is kept
    // with the button's parts, so RefreshToolbar can set its label and state later.
    auto parts = MakeButton(parent, "Button" + std::to_string(static_cast<int>(action)), at, size,
                            text, face, lip, 30);
    parts.button->onClick += [this, action] { Do(action); };
    buttons_.push_back({action, parts});
}

void LevelEditor::BuildToolbar(engine::Node* root) {
    engine::Node* bar = widgets::Place(root, "Toolbar", {0, 860}, {1080, 200});
    // Four buttons 248 wide at a pitch of 260 leave gaps of 12 and span -514 to 514. The second
    // row uses a pitch of 208 for buttons of 196, which keeps the same gap and leaves the place at
    // 416 free.
    const Vec2 size{248, 72};
    const float row1 = 48, row2 = -48;
    AddButton(Action::Play, bar, {-390, row1}, size, "▶ Play", kGreen,
              engine::Color{0.12f, 0.45f, 0.27f, 1});
    AddButton(Action::Solve, bar, {-130, row1}, size, "Solve", kViolet, kVioletLip);
    AddButton(Action::WrongTries, bar, {130, row1}, size, "Wrong tries", kViolet, kVioletLip);
    AddButton(Action::Save, bar, {390, row1}, size, "Save", kOrange, kOrangeLip);
    const Vec2 small{196, 72};
    AddButton(Action::Undo, bar, {-416, row2}, small, "↶ Undo", kTeal, kTealLip);
    AddButton(Action::Redo, bar, {-208, row2}, small, "↷ Redo", kTeal, kTealLip);
    AddButton(Action::Colliders, bar, {0, row2}, small, "Colliders", kTeal, kTealLip);
    AddButton(Action::Hand, bar, {208, row2}, small, "Hand", kTeal, kTealLip);
    riddle_ = Label(root, "Riddle", {0, 700}, {1040, 70}, "", 40, kInk,
                    engine::TextAnchor::MiddleCenter, true);
    // A long riddle can shrink from size 40 down to 26 to stay inside its one line.
    riddle_->bestFit = true;
    riddle_->minFontSize = 26;
}

void LevelEditor::BuildTreePanel(engine::Node* root) {
    engine::Node* panel = widgets::Place(root, "TreePanel", {-kSideX, 0}, {kSideWidth, 1920});
    title_ = Label(panel, "Title", {0, 900}, {kSideWidth - 40, 60}, "", 34, kInk,
                   engine::TextAnchor::MiddleLeft, true);
    title_->bestFit = true;
    title_->minFontSize = 22;
    Card(panel, "Card", {0, -20}, {kSideWidth, 1700}, kCard, 28);
    Label(panel, "Heading", {0, 792}, {kSideWidth - 60, 56}, "Nodes", 38, kInk,
          engine::TextAnchor::MiddleLeft, true);
    Label(panel, "Legend", {0, 792}, {kSideWidth - 60, 56}, "click: select · ▸ open · 👀 show/hide",
          26, kSoftInk, engine::TextAnchor::MiddleRight);
    // The list runs from 750 down to -560, so it is 1310 high with its centre at 95. Rows inside
    // it are placed relative to that centre.
    const float top = 750, bottom = -560;
    engine::Node* list =
        widgets::Place(panel, "Rows", {0, (top + bottom) / 2}, {kSideWidth - 40, top - bottom});
    list->AddComponent<engine::RectMask2D>();
    tree_ = list->AddComponent<RowList>();
    tree_->rowHeight = kRowHeight;
    tree_->onRowClick = [this](int row, float x) { OnTreeClick(row, x); };
    tree_->onScrolled = [this] { ShowTreeRows(); };
    // Row views are made once, as many as fit in the list, and reused. Scrolling changes which
    // entries of rows_ they show, not the views themselves.
    const int visible = tree_->VisibleRows();
    const float width = kSideWidth - 40;
    for (int i = 0; i < visible; ++i) {
        // Row centres count down from the list's upper edge at 655: the first is at 655 - 27 =
        // 628, the next at 574.
        const float y = (top - bottom) / 2 - kRowHeight * (static_cast<float>(i) + 0.5f);
        engine::Node* row =
            widgets::Place(list, "Row" + std::to_string(i), {0, y}, {width, kRowHeight});
        RowView view;
        view.highlight = Card(row, "Highlight", {0, 0}, {width, kRowHeight - 4}, kHighlight, 12);
        // The toggle and the name start at the row's middle; ShowTreeRows moves them into place,
        // because their position depends on the depth of the node shown.
        view.toggle = Label(row, "Toggle", {0, 0}, {40, kRowHeight}, "", 28, kSoftInk,
                            engine::TextAnchor::MiddleCenter);
        view.name = Label(row, "Name", {0, 0}, {width - 200, kRowHeight}, "", 30, kInk);
        view.name->bestFit = true;
        view.name->minFontSize = 22;
        view.eye = Label(row, "Eye", {width / 2 - 40, 0}, {60, kRowHeight}, "", 28, kInk,
                         engine::TextAnchor::MiddleCenter);
        rowViews_.push_back(view);
    }
    const Vec2 size{236, 70};
    const float b1 = -640, b2 = -740, b3 = -840;
    AddButton(Action::AddEmoji, panel, {-385, b1}, size, "+ Emoji", kOrange, kOrangeLip);
    AddButton(Action::AddShape, panel, {-128, b1}, size, "+ Shape", kOrange, kOrangeLip);
    AddButton(Action::AddKit, panel, {128, b1}, size, "+ Kit piece", kOrange, kOrangeLip);
    AddButton(Action::Duplicate, panel, {385, b1}, size, "Duplicate", kTeal, kTealLip);
    AddButton(Action::Up, panel, {-385, b2}, size, "▲ Earlier", kTeal, kTealLip);
    AddButton(Action::Down, panel, {-128, b2}, size, "▼ Later", kTeal, kTealLip);
    AddButton(Action::Shown, panel, {128, b2}, size, "Show/hide", kTeal, kTealLip);
    AddButton(Action::Delete, panel, {385, b2}, size, "Delete", kRed,
              engine::Color{0.55f, 0.1f, 0.12f, 1});
    Label(panel, "Hint", {0, b3}, {kSideWidth - 60, 60},
          "Drag on the level to move · corners resize · the round handle turns", 26, kSoftInk,
          engine::TextAnchor::MiddleCenter);
}

void LevelEditor::BuildFieldsPanel(engine::Node* root) {
    engine::Node* panel = widgets::Place(root, "FieldsPanel", {kSideX, 0}, {kSideWidth, 1920});
    Card(panel, "Card", {0, -20}, {kSideWidth, 1700}, kCard, 28);
    Label(panel, "Heading", {0, 900}, {kSideWidth - 40, 60}, "Fields", 38, kInk,
          engine::TextAnchor::MiddleLeft, true);
    fieldsTitle_ = Label(panel, "Node", {0, 792}, {kSideWidth - 60, 56}, "", 30, kSoftInk,
                         engine::TextAnchor::MiddleLeft, true);
    fieldsTitle_->bestFit = true;
    fieldsTitle_->minFontSize = 20;
    // The viewport runs from 770 to -900, which makes it 1670 high, centred at -65. The mask cuts
    // off rows scrolled beyond it.
    fieldsViewport_ = widgets::Place(panel, "Viewport", {0, (kFieldsTop - 20 + kFieldsBottom) / 2},
                                     {kSideWidth - 20, kFieldsTop - 20 - kFieldsBottom});
    fieldsViewport_->AddComponent<engine::RectMask2D>();
    auto* scroll = fieldsViewport_->AddComponent<PressArea>();
    scroll->onScroll = [this](Vec2, float notches) {
        // How far the content may move. With fields 2000 high in a viewport of 1670 this is 330.
        // It is held at 0 for short content, since std::clamp needs an upper bound that is not
        // below the lower one.
        const float room = std::max(0.0f, fieldsHeight_ - fieldsViewport_->RectSize().y);
        // One notch is two rows, 132 units. From the top, three notches of -1 ask for 396 and stop
        // at 330 in the example above; positive notches go back towards the top.
        fieldsScroll_ = std::clamp(fieldsScroll_ - notches * kFieldRowHeight * 2, 0.0f, room);
        if (fieldsContent_) fieldsContent_->SetAnchoredPosition({0, fieldsScroll_});
        return true;
    };
}

void LevelEditor::BuildStatus(engine::Node* root) {
    engine::Node* bar = widgets::Place(root, "Status", {0, -812}, {1080, 290});
    Card(bar, "Card", {0, 0}, {1040, 268}, kWhite, 24);
    statusText_ =
        Label(bar, "Said", {0, 96}, {980, 56}, "", 30, kInk, engine::TextAnchor::MiddleLeft, true);
    statusText_->bestFit = true;
    statusText_->minFontSize = 20;
    reportText_ =
        Label(bar, "Report", {0, -30}, {980, 190}, "", 26, kSoftInk, engine::TextAnchor::UpperLeft);
    reportText_->wrap = true;
    // Load errors take the middle of the level area, where the level would be.
    errorCard_ = widgets::Place(root, "LoadError", {0, -10}, {960, 600});
    Card(errorCard_, "Card", {0, 0}, {960, 600}, engine::Color{1, 0.93f, 0.92f, 1}, 28);
    Label(errorCard_, "Heading", {0, 240}, {880, 70}, "This level does not load", 40, kRed,
          engine::TextAnchor::MiddleCenter, true);
    errorText_ = Label(errorCard_, "Text", {0, -40}, {880, 460}, "", 28, kInk,
                       engine::TextAnchor::UpperLeft);
    errorText_->wrap = true;
    // The card starts hidden; RefreshStatus shows it while there is a load error and the session
    // is not playing.
    errorCard_->SetActive(false);
}

engine::Button* LevelEditor::ButtonFor(Action action) const {
    for (const auto& [a, parts] : buttons_)
        if (a == action) return parts.button;
    return nullptr;
}

// The node's own rows, such as its name, have an empty type. The field returned lasts until the
// next RefreshFields, which destroys the rows and makes new ones, so callers should ask again
// instead of keeping it.
engine::InputField* LevelEditor::FieldFor(const std::string& key, const std::string& type) const {
    for (const auto& row : fieldRows_)
        if (row.key == key && row.type == type) return row.field;
    return nullptr;
}

// A message equal to the current one is not logged again, so a script waiting for the same line
// twice in a row sees it once.
void LevelEditor::Say(std::string message) {
    // Logged too: scripts that drive the window wait for these lines.
    if (message != status_) engine::Log::Info("Editor: " + message);
    status_ = std::move(message);
    if (statusText_) statusText_->SetText(status_);
}

void LevelEditor::Select(std::optional<std::string> path) {
    session_->Select(std::move(path));
    Refresh();
}

// Gives the rows as the tree lists them now: nodes below a closed parent are missing, and while a
// kit piece is being chosen these are the names of pieces, not node paths.
std::vector<std::string> LevelEditor::TreeRows() const {
    std::vector<std::string> paths;
    for (const auto& row : rows_) paths.push_back(row.path);
    return paths;
}

// Redraws from the session's state instead of patching the panels, so a caller need not know what
// its edit touched.
void LevelEditor::Refresh() {
    RefreshTree();
    RefreshFields();
    RefreshToolbar();
    RefreshStatus();
}

// Fills rows_ with the nodes that the open branches reveal, in drawing order, then scrolls so that
// the selected one is in view.
void LevelEditor::RefreshTree() {
    rows_.clear();
    // While a kit piece is being chosen the pieces take the place of the nodes, in the same list.
    // Leaving early skips the scroll to the selection, which would have no row here.
    if (pickingKit_) {
        for (const auto& piece : kitPieces_) rows_.push_back({piece, piece, 0, true, false, false});
        tree_->rowCount = static_cast<int>(rows_.size());
        ShowTreeRows();
        return;
    }
    const nlohmann::json* root = session_->Expanded();
    if (root) {
        // The way to the selected node stays open.
        if (const auto& selected = session_->Selected())
            for (std::string p = Parent(*selected); !p.empty(); p = Parent(p)) open_.insert(p);
        struct Item {
            const nlohmann::json* node;
            std::string path;
            int depth;
        };
        // The walk goes depth first with its own stack instead of recursion. Items point into the
        // session's JSON, which stays unchanged during the walk; the pointers are dropped when it
        // ends.
        std::vector<Item> pending{{root, "", 0}};
        while (!pending.empty()) {
            const Item item = pending.back();
            pending.pop_back();
            TreeRow row;
            row.path = item.path;
            row.name = item.depth == 0
                           ? item.node->value("name", std::string("Level")) + "  (level)"
                           : item.node->value("name", std::string("Node"));
            row.depth = item.depth;
            // A node without "active" counts as shown; it takes an explicit false to hide it.
            row.shown = !item.node->contains("active") || (*item.node)["active"] != false;
            const auto children = item.node->find("children");
            row.hasChildren =
                children != item.node->end() && children->is_array() && !children->empty();
            // The root is open whatever open_ holds, since it has no toggle to open it with.
            row.open = item.depth == 0 || open_.count(item.path) > 0;
            rows_.push_back(row);
            if (!row.hasChildren || !row.open) continue;
            // Children are pushed last to first, so that the first is popped next. For A and B the
            // stack holds B, A, and A with its whole branch is listed before B. Testing i-- > 0
            // lets the unsigned index reach 0 and stop without wrapping.
            for (size_t i = children->size(); i-- > 0;) {
                const auto& child = (*children)[i];
                if (!child.is_object()) continue;
                const std::string name = child.value("name", std::string("Node"));
                // A child of the root has no slash in front of its name: paths read "Room" and
                // "Room/Sofa", the form the session and the document take.
                pending.push_back(
                    {&child, item.path.empty() ? name : item.path + "/" + name, item.depth + 1});
            }
        }
    }
    tree_->rowCount = static_cast<int>(rows_.size());
    // The selected row in view.
    if (const auto& selected = session_->Selected()) {
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].path == *selected) {
                const int row = static_cast<int>(i);
                if (row < tree_->firstRow) tree_->firstRow = row;
                // Scrolls just far enough to make the selected row the last visible one. With 24
                // visible rows and row 30 selected, the first row becomes 30 - 24 + 1 = 7.
                if (row >= tree_->firstRow + tree_->VisibleRows())
                    tree_->firstRow = row - tree_->VisibleRows() + 1;
            }
    }
    // The list may have become shorter since the last scroll. The inner max keeps the upper bound
    // at 0 when the rows all fit, as std::clamp requires.
    tree_->firstRow =
        std::clamp(tree_->firstRow, 0, std::max(0, tree_->rowCount - tree_->VisibleRows()));
    ShowTreeRows();
}

// Writes the part of rows_ that starts at the tree's first row into the row views. It does not
// read the level, which makes it cheap enough to run on each scroll.
void LevelEditor::ShowTreeRows() {
    const auto& selected = session_->Selected();
    const float width = kSideWidth - 40;
    for (size_t i = 0; i < rowViews_.size(); ++i) {
        const size_t index = static_cast<size_t>(tree_->firstRow) + i;
        RowView& view = rowViews_[i];
        // The highlight card was placed straight on the row, so the parent of its node is the row
        // as a whole.
        engine::Node& node = *view.highlight->GetNode().Parent();
        // Views beyond the last entry are hidden, otherwise they would go on showing a node from
        // an earlier, longer list.
        if (index >= rows_.size()) {
            node.SetActive(false);
            continue;
        }
        node.SetActive(true);
        const TreeRow& row = rows_[index];
        const float indent = 28.0f * static_cast<float>(row.depth);
        // Kit names are not node paths, so none is marked as selected even if the two texts happen
        // to match.
        const bool isSelected = !pickingKit_ && selected && *selected == row.path;
        view.highlight->GetNode().SetActive(isSelected);
        view.toggle->SetText(row.hasChildren ? (row.open ? "▾" : "▸") : "");
        view.toggle->GetNode().SetAnchoredPosition({-width / 2 + 30 + indent, 0});
        view.name->SetText(row.name);
        view.name->color = row.shown ? kInk : kGrey;
        view.name->bold = isSelected;
        // Indenting takes from the name's width what it adds on the left, so its right edge stays
        // put. At depth 2 the indent is 56 and the width 794, from -388 to 406; at depth 0 it runs
        // from -444 to 406.
        const float nameWidth = width - 150 - indent;
        view.name->GetNode().SetSizeDelta({nameWidth, kRowHeight});
        view.name->GetNode().SetAnchoredPosition({-width / 2 + 56 + indent + nameWidth / 2, 0});
        view.eye->SetText(pickingKit_ || row.depth == 0 ? "" : (row.shown ? "👀" : "hidden"));
        view.eye->fontSize = row.shown ? 28 : 22;
        view.eye->GetNode().SetSizeDelta({110, kRowHeight});
        view.eye->GetNode().SetAnchoredPosition({width / 2 - 62, 0});
        view.eye->color = row.shown ? kInk : kGrey;
    }
}

// Reads a click by mode first and by place second: choosing a kit piece, then picking nodes for a
// field, then the toggle, the eye and the name. In the two modes a click does not select the row's
// node. x is compared as a distance from the row's left edge.
void LevelEditor::OnTreeClick(int index, float x) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    // The row is copied because the calls below can refresh the tree, which clears rows_ and would
    // leave a reference dangling while its path is still in use.
    const TreeRow row = rows_[static_cast<size_t>(index)];
    if (pickingKit_) {
        AddKitPiece(row.path);
        return;
    }
    if (picking_) {
        if (tools_->pick) tools_->pick(row.path);
        return;
    }
    const float width = kSideWidth - 40;
    const float indent = 28.0f * static_cast<float>(row.depth);
    // The toggle's zone grows with the indent: at depth 1 it reaches to 56 + 28 = 84. The root is
    // left out, since it cannot be closed.
    if (row.hasChildren && x < 56 + indent && row.depth > 0) {
        if (row.open)
            open_.erase(row.path);
        else
            open_.insert(row.path);
        // The tree alone is redrawn, as opening a branch changes nothing in the level. A branch
        // that holds the selected node opens again here at once.
        RefreshTree();
        return;
    }
    // The eye's zone is the last 130 units, from 870 on in a row 1000 wide. The root has no eye.
    if (x > width - 130 && row.depth > 0) {
        session_->Select(row.path);
        // row.shown is the state from before the click, so a node that was shown is reported as
        // hidden.
        if (session_->ToggleShown(row.path)) Say(row.path + (row.shown ? " hidden" : " shown"));
        Refresh();
        return;
    }
    session_->Select(row.path);
    tools_->PointerUp({0, 0});  // no drag carries over
    Refresh();
}

bool LevelEditor::AddKitPiece(const std::string& piece) {
    // Choosing ends before the node is added, so that a refresh set off by the edit already lists
    // nodes again, and it ends whether or not the piece can be added.
    pickingKit_ = false;
    const std::string parent = session_->Selected().value_or("");
    // The new node is named after the last part of the piece, so "Kit/Fruit/Apple" gives "Apple".
    // With nothing selected it goes under the root.
    const std::string name = std::filesystem::path(piece).filename().string();
    const bool added = session_->AddNode(parent, Json{{"name", name}, {"template", piece}});
    Say(added ? "Added " + piece + " under " + (parent.empty() ? "the level" : parent)
              : "Could not add " + piece +
                    (session_->LoadError().empty() ? "" : ": " + session_->LoadError()));
    Refresh();
    return added;
}

void LevelEditor::RefreshFields() {
    // Rebuilt whole: rows differ by node and component.
    if (fieldsContent_) {
        fieldsContent_->SetActive(false);
        fieldsContent_->Destroy();
    }
    fieldRows_.clear();
    // The counter gives each new content a name different from the one just destroyed. Starting at
    // fieldsScroll_ keeps the scroll position when an edit rebuilds the rows.
    fieldsContent_ =
        widgets::Place(fieldsViewport_, "Content" + std::to_string(++fieldsGeneration_),
                       {0, fieldsScroll_}, fieldsViewport_->RectSize());
    const auto& selected = session_->Selected();
    // An empty path is the root and counts as a selection; nothing selected is nullopt. The two
    // must not be mixed up, hence the test of the optional and not of the text.
    const nlohmann::json* node = selected ? session_->ExpandedNode(*selected) : nullptr;
    if (!node) {
        fieldsTitle_->SetText(session_->Playing() ? "Playing: stop to edit" : "Nothing selected");
        fieldsHeight_ = 0;
        return;
    }
    fieldsTitle_->SetText(selected->empty() ? "the level's root" : *selected);
    const float width = kSideWidth - 60;
    const float top = fieldsViewport_->RectSize().y / 2;
    // y is the centre of the next row to be placed. Whatever adds a row uses it and then moves it
    // down, so the rows must be made in the order they are shown.
    float y = top - kFieldRowHeight / 2;
    engine::Node* content = fieldsContent_;
    auto heading = [&](const std::string& text) {
        y -= 10;
        Label(content, "Heading", {0, y}, {width, kFieldRowHeight}, text, 32, kTeal,
              engine::TextAnchor::MiddleLeft, true);
        y -= kFieldRowHeight;
    };
    // Adds a label, an input field and, where it applies, a colour swatch and a pick button. The
    // handlers copy type and key, because they run long after this call and its references are
    // gone.
    auto row = [&](const std::string& type, const std::string& key, const nlohmann::json& value,
                   bool pickable) {
        Label(content, "Key", {-width / 2 + 170, y}, {330, kFieldRowHeight}, key, 28, kInk)
            ->bestFit = true;
        // Of the width of 980 an ordinary field takes 620 and a pickable one 510, which leaves
        // room for the button. The left edge is at -140 in both cases, so the fields line up.
        const float fieldWidth = pickable ? width - 470 : width - 360;
        const Vec2 at{-width / 2 + 350 + fieldWidth / 2, y};
        engine::InputField* field =
            MakeField(content, "Field", at, {fieldWidth, kFieldRowHeight - 14}, Shown(value), 26);
        field->onEndEdit += [this, type, key](const std::string& text) { Commit(type, key, text); };
        fieldRows_.push_back({type, key, field});
        if (value.is_string())
            if (auto colour = HexColour(value.get<std::string>()))
                Card(content, "Swatch", {at.x + fieldWidth / 2 - 30, y}, {36, 36}, *colour, 8);
        if (pickable) {
            const bool active = picking_ && picking_->first == type && picking_->second == key;
            auto parts =
                MakeButton(content, "Pick", {width / 2 - 55, y}, {100, kFieldRowHeight - 14},
                           active ? "done" : "pick", active ? kGreen : kViolet,
                           active ? engine::Color{0.12f, 0.45f, 0.27f, 1} : kVioletLip, 26);
            // The state is fixed when the button is made. That holds because starting and stopping
            // both end in a refresh, which makes the button anew with the other state.
            parts.button->onClick += [this, type, key, active] {
                if (active)
                    StopPicking();
                else
                    StartPicking(type, key);
            };
        }
        y -= kFieldRowHeight;
    };

    heading("Node");
    // The root gets no name row; the other nodes can be renamed here, and Commit passes that to
    // the session's Rename.
    if (!selected->empty()) row("", "name", node->value("name", std::string()), false);
    {
        const bool shown = !node->contains("active") || (*node)["active"] != false;
        Label(content, "Key", {-width / 2 + 170, y}, {330, kFieldRowHeight}, "shown", 28, kInk);
        auto parts =
            MakeButton(content, "Shown", {-width / 2 + 350 + 90, y}, {180, kFieldRowHeight - 14},
                       shown ? "👀 shown" : "hidden", shown ? kTeal : kGrey,
                       shown ? kTealLip : engine::Color{0.4f, 0.38f, 0.47f, 1}, 26);
        parts.button->onClick += [this] { Do(Action::Shown); };
        y -= kFieldRowHeight;
    }
    // Position and size come from the live node, not from the JSON, since the file may leave the
    // rectangle out or write it in a form without these two values. Without a live node these rows
    // are missing.
    if (engine::Node* live = session_->SelectedNode(); live && live->HasRect()) {
        row("", "anchoredPosition", Tidy(live->AnchoredPosition()), false);
        row("", "sizeDelta", Tidy(live->SizeDelta()), false);
    }
    // Missing members are shown with the values that change nothing, rotation 0 and scale 1.
    row("", "rotation", node->contains("rotation") ? (*node)["rotation"] : nlohmann::json(0),
        false);
    row("", "scale", node->contains("scale") ? (*node)["scale"] : nlohmann::json(1), false);

    if (auto components = node->find("components");
        components != node->end() && components->is_array()) {
        for (const auto& component : *components) {
            if (!component.is_object()) continue;
            const std::string type = component.value("type", std::string());
            heading(type);
            for (const auto& [key, value] : component.items()) {
                // The type is already the heading, and keys that start with an underscore are not
                // offered for editing. The empty test must come before front(), which is undefined
                // on an empty string.
                if (key == "type" || key.empty() || key.front() == '_') continue;
                row(type, key, value, IsPathField(key, value, session_->LevelRoot()));
            }
            // The level's lists that are not written yet can be picked too.
            const bool collider = type == "BoxCollider2D" || type == "CircleCollider2D" ||
                                  type == "PolygonCollider2D";
            if (collider) {
                auto fit =
                    MakeButton(content, "Fit", {-width / 2 + 170, y}, {320, kFieldRowHeight - 12},
                               "Fit to picture", kTeal, kTealLip, 26);
                fit.button->onClick += [this, type] {
                    Say(tools_->FitToPicture(type) ? "The collider fits the picture"
                                                   : "It fits already");
                    Refresh();
                };
                if (type == "PolygonCollider2D") {
                    auto remove = MakeButton(content, "RemoveCorner", {-width / 2 + 520, y},
                                             {320, kFieldRowHeight - 12}, "Remove corner", kRed,
                                             engine::Color{0.55f, 0.1f, 0.12f, 1}, 26);
                    remove.button->onClick += [this] {
                        Say(tools_->RemoveSelectedCorner()
                                ? "Corner removed"
                                : "Click a corner first (a polygon keeps 3 at least)");
                        Refresh();
                    };
                }
                // The fit button and the corner button share one row, so y moves down once for
                // both.
                y -= kFieldRowHeight;
            }
            // A field the file does not write yet: its name, then its value.
            engine::InputField* newKey = MakeField(content, "NewKey", {-width / 2 + 170, y},
                                                   {320, kFieldRowHeight - 14}, "", 26);
            newKey->placeholder =
                Label(&newKey->GetNode(), "Placeholder", {0, 0}, {290, 50}, "+ field", 26, kGrey);
            engine::InputField* newValue =
                MakeField(content, "NewValue", {-width / 2 + 350 + (width - 360) / 2, y},
                          {width - 360, kFieldRowHeight - 14}, "", 26);
            newValue->placeholder = Label(&newValue->GetNode(), "Placeholder", {0, 0},
                                          {width - 400, 50}, "value", 26, kGrey);
            // Finishing the value is what adds the field; the name is read from its own box at
            // that moment. Finishing the name alone does nothing, so it has to be typed first.
            newValue->onEndEdit += [this, type, newKey](const std::string& text) {
                const std::string key = newKey->GetText();
                if (key.empty() || text.empty()) return;
                // There is no earlier value to go by, so the text decides the type: 5 becomes a
                // number, "1, 2" a list and a plain word a string.
                const auto value = Typed(text, nlohmann::json());
                if (value && session_->SetField(*session_->Selected(), type, key, *value))
                    Say(type + "." + key + " set");
                Refresh();
            };
            y -= kFieldRowHeight;
        }
    }
    // y has already moved on to the centre of the row that would come next, so the height includes
    // half a row of space below the last one.
    fieldsHeight_ = top - y;
}

// Turns typed text into one edit of the selected node. The earlier value tells Typed which type to
// expect, then the key decides which session call makes the change.
void LevelEditor::Commit(const std::string& type, const std::string& key, const std::string& text) {
    const auto& selected = session_->Selected();
    if (!selected) return;
    // The path is copied because renaming changes the selection, to which selected is only a
    // reference.
    const std::string path = *selected;
    const nlohmann::json* node = session_->ExpandedNode(path);
    if (!node) return;
    // Stays null when the field is not written in the level, which Typed takes as leave to accept
    // any type.
    nlohmann::json before;
    if (type.empty()) {
        // The name falls back to a string, so Typed gives a string back and the later
        // get<std::string>() cannot meet a number: typing 12 renames the node to "12".
        if (key == "name")
            before = node->value("name", std::string());
        else if (node->contains(key))
            before = (*node)[key];
        else if (key == "anchoredPosition" || key == "sizeDelta")
            before = nlohmann::json::array();
    } else if (auto components = node->find("components"); components != node->end()) {
        for (const auto& c : *components)
            if (c.is_object() && c.value("type", "") == type && c.contains(key)) before = c[key];
    }
    const auto value = Typed(text, before);
    if (!value) {
        Say("\"" + text + "\" is not a value for " + key);
        Refresh();
        return;
    }
    // Leaving a field without changing it ends up here, and it must not add an undo step. The
    // value goes through text because the two JSON types differ, ordered here and unordered in the
    // expanded level.
    if (nlohmann::json::parse(value->dump()) == before) return;  // nothing changed
    bool done = false;
    // Accepts exactly two numbers, so "120" or "1, 2, 3" ends in the hint below instead of an
    // edit.
    auto asVec = [](const Json& v) -> std::optional<Vec2> {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            return std::nullopt;
        return Vec2{v[0].get<float>(), v[1].get<float>()};
    };
    // Component fields come first because their keys may match those of the node, and a
    // component's "name" must not rename the node. Rename has a call of its own, since paths that
    // refer to the node have to follow.
    if (!type.empty()) {
        done = session_->SetField(path, type, key, *value);
    } else if (key == "name") {
        done = session_->Rename(path, value->get<std::string>());
    } else if (key == "anchoredPosition" || key == "sizeDelta") {
        const auto v = asVec(*value);
        if (!v) {
            Say(key + " takes two numbers, like 120, -40");
            Refresh();
            return;
        }
        // The half passed as nullopt is the one left as it is, so typing a position does not write
        // a size.
        done = key == "anchoredPosition" ? session_->SetRect(path, *v, std::nullopt)
                                         : session_->SetRect(path, std::nullopt, *v);
    } else {
        done = session_->SetMember(path, key, *value);
    }
    const std::string what = type.empty() ? key : type + "." + key;
    // Three outcomes are told apart: the edit was refused, it was made but the level no longer
    // loads, or it was made and the level loads. In the second case the edit is kept, and undo is
    // the way back.
    if (!done)
        Say(what + " was not changed (refused)");
    else if (!session_->LoadError().empty())
        Say(what + " set; the level does not load now (undo brings it back)");
    else
        Say(what + " set");
    Refresh();
}

void LevelEditor::StartPicking(const std::string& type, const std::string& key) {
    picking_ = std::make_pair(type, key);
    // Runs for each node clicked until picking stops, from the level or from the tree. It reads
    // the selected node and the field afresh each time, so each click builds on the result of the
    // one before.
    tools_->pick = [this, type, key](const std::string& picked) {
        const auto& selected = session_->Selected();
        if (!selected) return;
        const nlohmann::json* node = session_->ExpandedNode(*selected);
        nlohmann::json before;
        if (node && node->contains("components"))
            for (const auto& c : (*node)["components"])
                if (c.is_object() && c.value("type", "") == type && c.contains(key))
                    before = c[key];
        Json value;
        // In a list a click adds the path or, if it is there already, takes it out: ["A"] becomes
        // ["A", "B"] after B and ["B"] after A. A field that holds no list has its value replaced
        // by the path.
        if (before.is_array()) {
            value = Json::parse(before.dump());
            const auto at = std::find(value.begin(), value.end(), Json(picked));
            if (at != value.end())
                value.erase(at);
            else
                value.push_back(picked);
        } else {
            value = picked;
        }
        session_->SetField(*selected, type, key, value);
        Say(type + "." + key + ": " + Shown(value));
        Refresh();
    };
    Say("Click nodes on the level or in the tree to put them in " + key +
        " (again to take one out); done ends it.");
    Refresh();
}

// Both halves of the mode are cleared together: picking_ steers the tree's clicks and the button's
// label, while the tools' callback receives the nodes clicked.
void LevelEditor::StopPicking() {
    picking_.reset();
    tools_->pick = nullptr;
    Say("Picking ended");
    Refresh();
}

void LevelEditor::RefreshToolbar() {
    const bool playing = session_->Playing();
    for (auto& [action, parts] : buttons_) {
        bool enabled = true;
        switch (action) {
            case Action::Play:
                parts.label->SetText(playing ? "■ Stop" : "▶ Play");
                // This does not ask whether the session is playing, since the same button must
                // stay usable to stop.
                enabled = session_->Document() && session_->LoadError().empty();
                break;
            case Action::Undo:
                // Unlike the other editing buttons, undo and redo do not need a level that loads:
                // undo is how an edit that broke the level is taken back.
                enabled = !playing && session_->Document() && session_->Document()->CanUndo();
                break;
            case Action::Redo:
                enabled = !playing && session_->Document() && session_->Document()->CanRedo();
                break;
            case Action::Save:
                parts.label->SetText(
                    session_->Document() && session_->Document()->Dirty() ? "Save ●" : "Save");
                enabled = session_->Document() != nullptr;
                break;
            case Action::Colliders:
                parts.label->SetText(showColliders_ ? "Colliders ✓" : "Colliders");
                break;
            case Action::Hand:
                parts.label->SetText(handOn_ ? "Hand ✓" : "Hand");
                break;
            case Action::Solve:
            case Action::WrongTries:
                // The scripted player may be started while editing or while playing; it needs a
                // document whose level loads.
                enabled = session_->LoadError().empty() && session_->Document();
                break;
            default:
                // The remaining actions change the level, so they need a loaded level and are off
                // while it plays.
                enabled = !playing && session_->LoadError().empty() && session_->Document();
                break;
        }
        parts.button->SetInteractable(enabled);
    }
    const std::string name =
        session_->Target().resourcePath.empty() || session_->Target().levelNumber == 0
            ? session_->Target().file.filename().string()
            : session_->Target().resourcePath + " · level " +
                  std::to_string(session_->Target().levelNumber);
    title_->SetText("Level editor · " + name +
                    (session_->Document() && session_->Document()->Dirty() ? "  ● unsaved" : ""));
    std::string riddle;
    // The riddle comes from the root's components. The loop does not stop at the first match, so
    // if several hold a levelComment the last one is shown.
    if (const nlohmann::json* root = session_->Expanded())
        if (auto components = root->find("components");
            components != root->end() && components->is_array())
            for (const auto& c : *components)
                if (c.is_object() && c.contains("levelComment") && c["levelComment"].is_string())
                    riddle = c["levelComment"].get<std::string>();
    riddle_->SetText(riddle.empty() ? "(no riddle: levelComment of the level's component)"
                                    : riddle);
}

void LevelEditor::RefreshStatus() {
    const std::string& error = session_->LoadError();
    // The card covers the place of the level, so it appears while editing and not during play.
    errorCard_->SetActive(!error.empty() && !session_->Playing());
    errorText_->SetText(error);
    std::string report;
    for (const auto& line : player_->Report()) report += line + "\n";
    // Stands in until the player's first report line arrives; with no report and no player
    // running, the legend of the collider colours takes the space.
    if (report.empty() && player_->Running()) report = "The scripted player is playing…";
    if (report.empty())
        report =
            "Colliders: orange pass points (numbered in their order), teal pass boxes, violet move "
            "items.";
    reportText_->SetText(report);
}

void LevelEditor::TogglePlay() {
    if (session_->Playing()) {
        // The scripted player and the hand let go of the level before Stop ends the play, since
        // both may be at work in it.
        player_->Cancel();
        PutHandAway();
        session_->Stop();
        Say("Back to editing, as before playing");
        return;
    }
    // Picking would write into the document with each click, so it ends before the level is
    // played.
    StopPicking();
    std::string why;
    if (!session_->Play(why)) {
        Say("Cannot play: " + why);
        return;
    }
    // The hand comes after Play has succeeded, because it demonstrates on the live level and
    // returns at once if there is none.
    StartHand();
    Say("Playing as the game does: Stop comes back to editing");
}

void LevelEditor::StartHand() {
    if (!handOn_ || !hand_) return;
    BaseLevelControl* level = GameplayControl::Ins ? GameplayControl::Ins->LiveLevel() : nullptr;
    if (!level) return;
    // The hand's node is switched on before the demonstration starts, and switched off again if
    // this kind of level has none to offer.
    hand_->HandNode()->SetActive(true);
    if (!hand_->PlayKindTutorial(level)) {
        hand_->HandNode()->SetActive(false);
        Say("A find-item level has no hand demonstration");
    }
}

// Can be called at any time, also when the hand is already away: a missing hand, a finished
// demonstration and a hand already at home are each tested for.
void LevelEditor::PutHandAway() {
    if (!hand_) return;
    if (hand_->IsTutorialOn) hand_->StopTutorial();
    engine::Node* node = hand_->HandNode();
    node->SetActive(false);
    // A demonstration may leave the hand under another node. It is moved back to the canvas
    // without changing its place on screen.
    if (handHome_ && node->Parent() != handHome_) node->SetParentKeepingWorld(handHome_);
}

void LevelEditor::Do(Action action) {
    // The selection is copied because an action can change it: the message after deleting still
    // needs the path of the node that is gone.
    const std::optional<std::string> selected = session_->Selected();
    const std::string path = selected.value_or("");
    const std::string parent = selected && !selected->empty() ? *selected : "";
    switch (action) {
        case Action::Play:
            TogglePlay();
            break;
        case Action::Solve:
            // The hand is put away first, so that its demonstration does not run alongside the
            // scripted player's touches.
            PutHandAway();
            player_->Solve();
            Say("Solving with the scripted player of the tests…");
            break;
        case Action::WrongTries:
            PutHandAway();
            player_->CheckWrongAttempts();
            Say("Playing the wrong tries the level describes…");
            break;
        case Action::Undo:
            Say(session_->Undo() ? "Undone" : "Nothing to undo");
            break;
        case Action::Redo:
            Say(session_->Redo() ? "Redone" : "Nothing to redo");
            break;
        case Action::Save: {
            std::string error;
            Say(session_->Save(error) ? "Saved " + session_->Target().file.filename().string()
                                      : "Not saved: " + error);
            break;
        }
        case Action::Colliders:
            showColliders_ = !showColliders_;
            break;
        case Action::Hand:
            handOn_ = !handOn_;
            // Switching the hand on while editing just records the wish; TogglePlay starts it with
            // the next play. During play it starts at once.
            if (!handOn_)
                PutHandAway();
            else if (session_->Playing())
                StartHand();
            break;
        case Action::AddEmoji:
            // Json::array is spelled out because nested braces alone could be read as an object or
            // a copy of the inner value; "components" has to be a list, here with one entry.
            Say(session_->AddNode(
                    parent, Json{{"name", "Emoji"},
                                 {"rect", {{"sizeDelta", {240, 240}}}},
                                 {"components", Json::array({Json{{"type", "Image"},
                                                                  {"sprite", "emoji:⭐"},
                                                                  {"preserveAspect", true}}})}})
                    ? "Added an emoji: type another in its sprite field (emoji:🐱)"
                    : "Could not add here");
            break;
        case Action::AddShape:
            Say(session_->AddNode(
                    parent, Json{{"name", "Shape"},
                                 {"rect", {{"sizeDelta", {300, 200}}}},
                                 {"components", Json::array({Json{{"type", "Image"},
                                                                  {"sprite", "shape:roundrect"},
                                                                  {"color", "#2EC4B6"},
                                                                  {"cornerRadius", 36}}})}})
                    ? "Added a shape: its sprite, colour and radius are in the fields"
                    : "Could not add here");
            break;
        case Action::AddKit:
            pickingKit_ = !pickingKit_;
            // Nodes and kit pieces share one scroll position, so the list goes back to the top
            // when it changes from one to the other.
            tree_->firstRow = 0;
            Say(pickingKit_ ? "Click a kit piece to add it under " +
                                  (parent.empty() ? std::string("the level") : parent) +
                                  " (+ Kit piece again to cancel)"
                            : "No piece added");
            break;
        case Action::Duplicate:
            // After a successful copy the session's selection is the new node, which is where the
            // message takes its path from; path still names the original.
            Say(selected && session_->Duplicate(path)
                    ? "Duplicated as " + session_->Selected().value_or("")
                    : "Select a node of the file first (a kit piece's parts stay the piece's)");
            break;
        case Action::Delete:
            Say(selected && session_->Delete(path) ? "Deleted " + path
                                                   : "Select a node to delete (not the root)");
            break;
        case Action::Up:
        case Action::Down:
            // Order among siblings is drawing order: one place earlier lies beneath its neighbour,
            // one place later on top of it.
            Say(selected && session_->Reorder(path, action == Action::Up ? -1 : 1)
                    ? std::string(action == Action::Up ? "Drawn earlier (beneath)"
                                                       : "Drawn later (on top)")
                    : "Cannot move it there");
            break;
        case Action::Shown:
            Say(selected && session_->ToggleShown(path) ? path + " shown or hidden"
                                                        : "Select a node first");
            break;
    }
    // One refresh for all actions. Switches such as showColliders_ live in the editor and not in
    // the session, so their button labels depend on this call.
    Refresh();
}

void LevelEditor::OnFrame() {
    // Until Build has run there is no overlay, session or player, and the lines below use them
    // without further tests.
    if (!gizmos_) return;
    // The mouse acts on the level only while editing.
    surface_->SetActive(!session_->Playing());
    const bool running = player_->Running();
    // Catches the one frame in which the scripted player has just finished, to bring the buttons
    // and the report to their final state.
    if (wasPlayingSolver_ && !running) Refresh();
    wasPlayingSolver_ = running;
    // The overlay is drawn afresh each frame between Begin and End, so nothing has to be removed
    // when a node moves or a plan ends.
    gizmos_->Begin();
    if (!session_->Playing()) tools_->Draw(*gizmos_, showColliders_);
    // The scripted player's touches: where each begins, and its way.
    int n = 0;
    for (const auto& path : player_->Planned()) {
        // Counted before the empty test, so a touch without points still uses up its number and
        // the labels match the places in the plan.
        ++n;
        const engine::Color colour = widgets::kViolet;
        gizmos_->Polyline(path, false, engine::Color{colour.r, colour.g, colour.b, 0.7f}, 10);
        // front() is undefined on an empty path, so the disc and the number are drawn just for
        // paths that have a start.
        if (!path.empty()) {
            gizmos_->Disc(path.front(), 26, colour);
            gizmos_->Label(path.front(), std::to_string(n), kWhite, 28);
        }
    }
    gizmos_->End();
    // While the player runs its report can grow with each frame. The status alone is redrawn,
    // because a full refresh would rebuild the field rows each time.
    if (running) RefreshStatus();
}

void LevelEditor::OnDestroyed() {
    // The player was given references to the world, the session and this node, so its run is
    // cancelled as the editor goes. It is null if Build never ran.
    if (player_) player_->Cancel();
}

}  // namespace editor
