/*
 * Keeps one level document and the node tree built from it in step. An edit goes to the document,
 * then through Changed(), which builds the tree again and tells the listener; the selection is
 * held as a path of names, so it can outlive the nodes. Play() takes the edited tree away and
 * gives the parsed document to the game's controller, and Stop() removes the played level and
 * builds the edited one again. While playing_ is set the editing methods refuse. ResolveEditTarget
 * turns a level number or a file path into the target a session is made with.
 */
#include "editor/EditorSession.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include "engine/core/Log.h"
#include "engine/input/HitTest.h"
#include "engine/input/Input.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "gameplay/GameplayControl.h"
#include "gameplay/UserControl.h"

namespace editor {
namespace {

using Json = nlohmann::ordered_json;

// The endless levels' order list of the start scene (both modes go through it).
std::vector<int> StartSceneOrder(engine::World& world) {
    std::string error;
    // A start scene that does not load gives an empty order, and ResolveEditTarget then refuses
    // any level number.
    auto start = world.GetResources().LoadTemplateQuietly("Scenes/Start", error);
    if (!start) return {};
    // Nodes still to visit, used as a stack. The pointers lead into the template, which `start`
    // keeps alive during the walk.
    std::vector<const nlohmann::json*> pending{&start->Expanded()};
    while (!pending.empty()) {
        const nlohmann::json* node = pending.back();
        pending.pop_back();
        if (auto components = node->find("components");
            components != node->end() && components->is_array())
            for (const auto& c : *components)
                if (c.is_object() && c.value("type", "") == "GameplayControl" &&
                    c.contains("NoSexyLevelOrder") && c["NoSexyLevelOrder"].is_array()) {
                    std::vector<int> order;
                    // An entry that is not an integer becomes 0 instead of being dropped, so later
                    // entries keep their level numbers: in [12, "x", 7] level 3 is still 7.
                    for (const auto& n : c["NoSexyLevelOrder"])
                        order.push_back(n.is_number_integer() ? n.get<int>() : 0);
                    return order;
                }
        if (auto children = node->find("children"); children != node->end() && children->is_array())
            for (const auto& child : *children) pending.push_back(&child);
    }
    return {};
}

// The result is the start of a resource path, not a bare folder: the file's number is put straight
// after it, and parent_path() gives the directory.
const char* FolderOf(GameplayType mode) {
    return mode == GameplayType::FindItem ? GameplayControl::kFindItemFolder
                                          : GameplayControl::kEndlessFolder;
}

std::string JoinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

Json Vec(engine::Vec2 v) {
    // Whole units where the value is whole: files are written by hand in whole units.
    auto tidy = [](float f) -> Json {
        // Rounded to hundredths first: 12.004 is written as the integer 12, 12.346 as 12.35.
        const float r = std::round(f * 100) / 100;
        if (r == std::round(r)) return static_cast<int>(std::lround(r));
        return r;
    };
    return Json::array({tidy(v.x), tidy(v.y)});
}

}  // namespace

std::optional<EditTarget> ResolveEditTarget(engine::World& world, const std::string& what,
                                            GameplayType mode, std::string& error) {
    const std::filesystem::path root = world.GetResources().Root();
    const std::vector<int> order = StartSceneOrder(world);
    EditTarget target;
    target.mode = mode;
    if (!what.empty() && std::all_of(what.begin(), what.end(), ::isdigit)) {
        // More than six digits counts as 0 and is refused below, which keeps std::stoi from
        // overflowing.
        const int number = what.size() > 6 ? 0 : std::stoi(what);
        if (number < 1 || number > static_cast<int>(order.size())) {
            error = "no level " + what + " in the level order of Scenes/Start (" +
                    std::to_string(order.size()) + " levels)";
            return std::nullopt;
        }
        // The level number is a place in the order, not the number in the file name: with the
        // order [12, 5, 7], level 2 is file 5. levelNumber keeps the place, because that is what
        // CreateLevel is given.
        const int n = order[static_cast<size_t>(number - 1)];
        target.levelNumber = number;
        target.resourcePath = FolderOf(mode) + std::to_string(n);
        target.file = root / (target.resourcePath + ".json");
        return target;
    }
    std::error_code ec;
    // Made canonical, like the level folders below, so that a relative path or one with ".." still
    // compares equal to them.
    target.file = std::filesystem::weakly_canonical(what, ec);
    if (ec || !std::filesystem::is_regular_file(target.file, ec)) {
        error = "no level file " + what;
        return std::nullopt;
    }
    // One to six digits with no leading zero, so std::stoi fits and 0 never matches; the path
    // ending in "0" is used for files outside the level folders.
    static const std::regex kLevelFile("Level([1-9][0-9]{0,5})\\.json");
    std::smatch match;
    const std::string name = target.file.filename().string();
    const auto folder = std::filesystem::weakly_canonical(target.file.parent_path(), ec);
    for (const GameplayType m : {GameplayType::Endless, GameplayType::FindItem}) {
        const std::string resourceFolder = FolderOf(m);
        const auto levels = std::filesystem::weakly_canonical(
            root / std::filesystem::path(resourceFolder).parent_path(), ec);
        if (folder != levels || !std::regex_match(name, match, kLevelFile)) continue;
        const int n = std::stoi(match[1].str());
        // The folder a file lies in decides its mode, whatever mode the caller asked for.
        target.mode = m;
        target.resourcePath = resourceFolder + std::to_string(n);
        const auto at = std::find(order.begin(), order.end(), n);
        // Places count from 1: with the order [12, 5, 7], file 7 is level 3.
        if (at != order.end()) target.levelNumber = static_cast<int>(at - order.begin()) + 1;
        return target;
    }
    // A file of its own: it plays in a place of its own, after every level of the order.
    target.resourcePath = std::string(FolderOf(mode)) + "0";
    return target;
}

EditorSession::EditorSession(engine::World& world, engine::Node& levelArea, EditTarget target)
    : world_(world), area_(levelArea), target_(std::move(target)) {
    // A file of its own plays in a place of its own.
    if (target_.resourcePath.empty())
        target_.resourcePath = std::string(FolderOf(target_.mode)) + "0";
}

EditorSession::~EditorSession() {
    // Play() may have put an unsaved document under this path; forgetting it makes the next load
    // read the file.
    if (!target_.resourcePath.empty()) world_.GetResources().Forget(target_.resourcePath);
}

// True means the text was read, not that the level builds. If it does not build, Rebuild() sets
// the load error and the document stays open for editing.
bool EditorSession::Open() {
    std::string error;
    document_ = LevelDocument::Open(target_.file, error);
    if (!document_) {
        loadError_ = error;
        engine::Log::Warning("Editor: " + error);
        return false;
    }
    engine::Log::Info("Editor: editing " + target_.file.string());
    Rebuild();
    return true;
}

// Reads the document's text rather than the file, so unsaved edits are included. Kit pieces come
// through the game's resources.
std::shared_ptr<const engine::Template> EditorSession::Parse(std::string& error) const {
    engine::Resources& resources = world_.GetResources();
    const engine::Template::PieceSource pieces = [&resources](std::string_view path,
                                                              std::string& why) {
        return resources.LoadTemplateQuietly(path, why);
    };
    return engine::Template::ParseQuietly(document_->Text(), target_.file.string(), pieces, error);
}

// Node pointers taken from the old view must not be kept across this call. During play it only
// takes the old view down.
void EditorSession::Rebuild() {
    if (engine::Node* old = view_.Get()) {
        // Hidden at once, so its colliders and pictures are gone this frame; freed at frame end.
        engine::Tween::Kill(old);
        old->SetActive(false);
        old->Destroy();
    }
    view_ = nullptr;
    built_ = nullptr;
    if (!document_ || playing_) return;
    std::string error;
    built_ = Parse(error);
    loadError_ = built_ ? "" : error;
    if (!built_) {
        engine::Log::Warning("Editor: the level does not load: " + error);
        return;
    }
    view_ = area_.AddChild(built_->Build(world_));
    // A selection whose node is gone is dropped here. When the build fails this is not reached, so
    // the selection is still there once an undo or another edit makes the level build.
    if (selected_ && !SelectedNode()) selected_.reset();
}

// The edits end here. The listener is called after the rebuild, so it sees the new tree, and an
// edit that changed nothing costs no rebuild.
void EditorSession::Changed(bool edited) {
    if (!edited) return;
    Rebuild();
    if (onChanged) onChanged();
}

const nlohmann::json* EditorSession::Expanded() const {
    return built_ ? &built_->Expanded() : nullptr;
}

// Follows the path one name at a time from the root; among children of the same name the first is
// taken. Null when a part is not found or no tree is built.
const nlohmann::json* EditorSession::ExpandedNode(const std::string& path) const {
    const nlohmann::json* node = Expanded();
    for (const std::string& part : SplitNodePath(path)) {
        if (!node) return nullptr;
        const auto children = node->find("children");
        if (children == node->end() || !children->is_array()) return nullptr;
        const nlohmann::json* next = nullptr;
        for (const auto& child : *children)
            if (child.is_object() && child.value("name", "") == part) {
                next = &child;
                break;
            }
        node = next;
    }
    return node;
}

engine::Node* EditorSession::SelectedNode() const {
    if (!selected_ || !view_) return nullptr;
    return view_->Find(*selected_);
}

// A path that leads nowhere clears the selection. With no view to check against it is kept as
// given, and the next successful build checks it.
void EditorSession::Select(std::optional<std::string> path) {
    if (path && view_ && !view_->Find(*path)) path.reset();
    selected_ = std::move(path);
}

// Climbs from the node to the view's root, putting names in front; the root's own name is left
// out, so Door in Room gives "Room/Door". Reaching the top without meeting the root means the node
// is not part of this level.
std::optional<std::string> EditorSession::PathOf(const engine::Node& node) const {
    const engine::Node* root = view_.Get();
    if (!root) return std::nullopt;
    std::string path;
    for (const engine::Node* n = &node; n; n = n->Parent()) {
        if (n == root) return path;
        path = path.empty() ? n->Name() : n->Name() + "/" + path;
    }
    return std::nullopt;
}

std::optional<std::string> EditorSession::NodeAt(engine::Vec2 canvasPos) {
    engine::Node* root = view_.Get();
    if (!root) return std::nullopt;
    std::vector<engine::Node*> hits = engine::DrawnNodesAt(*root, canvasPos);
    // The level's own root covers the whole area: it is what a click on nothing else picks.
    hits.erase(std::remove(hits.begin(), hits.end(), root), hits.end());
    if (hits.empty()) return std::nullopt;
    // Clicks less than 6 units from the one before go one deeper and wrap round: with three nodes
    // there, they pick 0, 1, 2, then 0 again. lastClick_ starts far off the canvas, so the first
    // click picks the top one.
    const bool samePlace = engine::Vec2::Distance(canvasPos, lastClick_) < 6;
    clickDepth_ = samePlace ? clickDepth_ + 1 : 0;
    lastClick_ = canvasPos;
    return PathOf(*hits[clickDepth_ % hits.size()]);
}

// Starts from the expanded tree so that values which come from a kit piece are included. The
// "stretch" shorthand is spelled out as an object, since single members are to be set in it; a
// node without a rect gives an empty object.
Json EditorSession::WholeRect(const std::string& path) const {
    Json rect = Json::object();
    if (const nlohmann::json* node = ExpandedNode(path); node && node->contains("rect")) {
        const nlohmann::json& written = (*node)["rect"];
        if (written.is_object())
            for (const auto& [key, value] : written.items()) rect[key] = value;
        else if (written == "stretch")
            rect = Json{{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}};
    }
    return rect;
}

bool EditorSession::SetRect(const std::string& path, std::optional<engine::Vec2> anchoredPosition,
                            std::optional<engine::Vec2> sizeDelta) {
    if (!document_ || playing_) return false;
    // Both new values go in before either is written, so if the first write puts down the whole
    // rectangle, it already holds the new size.
    Json whole = WholeRect(path);
    if (anchoredPosition) whole["anchoredPosition"] = Vec(*anchoredPosition);
    if (sizeDelta) whole["sizeDelta"] = Vec(*sizeDelta);
    const bool edited = document_->AsOneStep([&] {
        bool ok = true;
        if (anchoredPosition)
            ok =
                document_->SetRectValue(path, "anchoredPosition", whole["anchoredPosition"], whole);
        if (ok && sizeDelta)
            // The first change may have written the whole rectangle already: then this is none.
            document_->SetRectValue(path, "sizeDelta", whole["sizeDelta"], whole);
        return ok || sizeDelta.has_value();
    });
    Changed(edited);
    return edited;
}

bool EditorSession::SetRotation(const std::string& path, float degrees) {
    if (!std::isfinite(degrees)) return false;
    // Brought into -180 to 180 and rounded to tenths: 270 becomes -90, 12.34 becomes 12.3. Whole
    // results are written as integers.
    float tidy = std::remainder(degrees, 360.0f);
    tidy = std::round(tidy * 10) / 10;
    Json value = tidy == std::round(tidy) ? Json(static_cast<int>(tidy)) : Json(tidy);
    return SetMember(path, "rotation", value);
}

bool EditorSession::SetMember(const std::string& path, const std::string& key, const Json& value) {
    if (!document_ || playing_) return false;
    const bool edited = document_->SetNodeMember(path, key, value);
    Changed(edited);
    return edited;
}

bool EditorSession::SetField(const std::string& path, const std::string& type,
                             const std::string& field, const Json& value) {
    if (!document_ || playing_) return false;
    const bool edited = document_->SetComponentField(path, type, field, value);
    Changed(edited);
    return edited;
}

bool EditorSession::Rename(const std::string& path, const std::string& name) {
    if (!document_ || playing_) return false;
    const bool edited = document_->RenameNode(path, name);
    // The selected path ends in the old name, so it is corrected before Changed() rebuilds and
    // looks it up: "Room/Door" renamed to "Gate" becomes "Room/Gate".
    if (edited && selected_ && *selected_ == path) {
        const auto parts = SplitNodePath(path);
        std::string renamed;
        for (size_t i = 0; i + 1 < parts.size(); ++i) renamed = JoinPath(renamed, parts[i]);
        selected_ = JoinPath(renamed, name);
    }
    Changed(edited);
    return edited;
}

bool EditorSession::AddNode(const std::string& parent, Json node) {
    if (!document_ || playing_ || !node.is_object()) return false;
    const nlohmann::json* under = ExpandedNode(parent);
    const std::string base = node.value("name", "Node");
    std::string name = base;
    // Looks in the expanded tree, so names that come from kit pieces count as taken too. Paths
    // find nodes by name, and a second child of the same name could not be reached.
    auto taken = [&](const std::string& candidate) {
        if (!under || !under->contains("children")) return false;
        for (const auto& child : (*under)["children"])
            if (child.is_object() && child.value("name", "") == candidate) return true;
        return false;
    };
    // Numbering starts at 2: with "Box" and "Box 2" present, a new "Box" is named "Box 3".
    for (int n = 2; taken(name); ++n) name = base + " " + std::to_string(n);
    node["name"] = name;
    const bool edited = document_->AddChild(parent, node);
    if (edited) selected_ = JoinPath(parent, name);
    Changed(edited);
    return edited;
}

bool EditorSession::Duplicate(const std::string& path) {
    if (!document_ || playing_) return false;
    const auto copy = document_->DuplicateNode(path);
    // The copy becomes the selection, by the path the document gave it.
    if (copy) selected_ = *copy;
    Changed(copy.has_value());
    return copy.has_value();
}

bool EditorSession::Delete(const std::string& path) {
    if (!document_ || playing_) return false;
    const bool edited = document_->RemoveNode(path);
    // The selection also goes when it lies beneath the deleted node. The added "/" keeps a sibling
    // out of it: deleting "Room" clears "Room/Door" but not "Room 2".
    if (edited && selected_ && (*selected_ == path || selected_->rfind(path + "/", 0) == 0))
        selected_.reset();
    Changed(edited);
    return edited;
}

bool EditorSession::Reorder(const std::string& path, int step) {
    if (!document_ || playing_ || !view_) return false;
    engine::Node* node = view_->Find(path);
    if (!node || node == view_.Get()) return false;
    // The target is an index among the siblings as built. One before the first is refused here;
    // one past the last is left to the document to judge.
    const int to = node->SiblingIndex() + step;
    if (to < 0) return false;
    const bool edited = document_->ReorderNode(path, static_cast<size_t>(to));
    Changed(edited);
    return edited;
}

bool EditorSession::ToggleShown(const std::string& path) {
    const nlohmann::json* node = ExpandedNode(path);
    if (!node) return false;
    // A missing "active" counts as shown, so the first toggle of such a node writes false.
    const bool active = !node->contains("active") || (*node)["active"] != false;
    return SetMember(path, "active", !active);
}

// The selection is not part of the undo history; it stays as it is unless the rebuild finds its
// node gone.
bool EditorSession::Undo() {
    if (!document_ || playing_) return false;
    const bool done = document_->Undo();
    Changed(done);
    return done;
}

bool EditorSession::Redo() {
    if (!document_ || playing_) return false;
    const bool done = document_->Redo();
    Changed(done);
    return done;
}

// Unlike the edits, saving is allowed during play.
bool EditorSession::Save(std::string& error) {
    if (!document_) {
        error = "nothing open";
        return false;
    }
    if (!document_->Save(error)) return false;
    engine::Log::Info("Editor: saved " + target_.file.string());
    // The game's cache holds the file as it was read; the next load reads it again.
    if (!target_.resourcePath.empty()) world_.GetResources().Forget(target_.resourcePath);
    return true;
}

bool EditorSession::Play(std::string& why) {
    if (playing_) return true;
    GameplayControl* gameplay = GameplayControl::Ins;
    if (!document_ || !gameplay) {
        why = "no level controller in the editor's scene";
        return false;
    }
    // Parsed before anything is changed, so a document that does not load leaves the edited level
    // on screen.
    auto level = Parse(why);
    if (!level) return false;
    int number = target_.levelNumber;
    if (number == 0) {
        // A file outside the order plays after every level of it.
        gameplay->NoSexyLevelOrder.push_back(0);
        gameplay->SexyLevelOrder = gameplay->NoSexyLevelOrder;
        // The number is remembered in the target, so a second Play() does not append again: with
        // 30 levels in the order, this one becomes and stays 31.
        number = target_.levelNumber = static_cast<int>(gameplay->NoSexyLevelOrder.size());
    }
    // Puts the parsed document under the path the game loads the level by, which is how unsaved
    // edits get played.
    world_.GetResources().Preload(target_.resourcePath, level);
    // Has to be set before Rebuild(), which would otherwise build the edited level again beside
    // the played one. The failure path below clears it first for the opposite reason.
    playing_ = true;
    Rebuild();  // takes the edited level away
    gameplay->levelParent = &area_;
    if (!gameplay->CreateLevel(number, target_.mode)) {
        why = "the game would not start it (see the log)";
        playing_ = false;
        Rebuild();
        return false;
    }
    engine::Log::Info("Editor: playing");
    return true;
}

void EditorSession::Stop() {
    if (!playing_) return;
    // Cleared first, because Rebuild() at the end builds nothing while it is set.
    playing_ = false;
    if (GameplayControl* gameplay = GameplayControl::Ins) {
        if (BaseLevelControl* level = gameplay->LiveLevel()) {
            engine::Node& node = level->GetNode();
            engine::Tween::Kill(&node);
            node.SetActive(false);
            node.Destroy();
            // The node is being destroyed, so the controller must not go on pointing at its level.
            gameplay->curLevel = nullptr;
        }
        // A win left standing would make AutoPlayer take its next run as won before the first
        // touch.
        gameplay->IsWin = false;
    }
    if (UserControl* input = UserControl::Ins) {
        // Ends what the player's input had under way in the level just removed.
        input->OnEndLevel();
        input->ClearErasePicture();
    }
    engine::Log::Info("Editor: back to editing");
    Rebuild();
    if (onChanged) onChanged();
}

}  // namespace editor
