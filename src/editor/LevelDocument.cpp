/*
 * Edits a tree of JSON nodes that are addressed by slash-separated name paths, with undo, redo and
 * saving. Locate turns a path into a place in the file, and WritablePointer turns that into a JSON
 * pointer, adding an override entry when the node lies inside a used template. The changes run
 * within Edit, which takes back a failed change as a whole and records the earlier text of a
 * successful one. Since each source_ edit replaces the parsed value, pointers and references into
 * it must be fetched again afterwards.
 */
#include "editor/LevelDocument.h"

#include <algorithm>

namespace editor {
namespace {

using Json = nlohmann::ordered_json;

// A node without a string "name" goes by "Node", so it can still be reached by path.
std::string NameOf(const Json& node) {
    auto it = node.find("name");
    return it != node.end() && it->is_string() ? it->get<std::string>() : "Node";
}

// Returns null when the pointer leads nowhere. The result points into the parsed value and is good
// only until the next edit.
const Json* At(const Json& root, const std::string& pointer) {
    try {
        return &root.at(Json::json_pointer(pointer));
    } catch (const Json::exception&) {
        return nullptr;
    }
}

// Joins the parts from `from` up to but not including `to`: "a", "b", "c" with 1 and 3 give "b/c".
// An empty range gives an empty string.
std::string JoinPath(const std::vector<std::string>& parts, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to && i < parts.size(); ++i)
        out += (out.empty() ? "" : "/") + parts[i];
    return out;
}

// Rewrites every string in `value` that is `from` or a path below it.
bool RenamePaths(Json& value, const std::string& from, const std::string& to) {
    bool changed = false;
    if (value.is_string()) {
        const std::string s = value.get<std::string>();
        // The added slash keeps the match to whole names: renaming "Menu/Play" changes
        // "Menu/Play/Icon" but not "Menu/Player".
        if (s == from || s.rfind(from + "/", 0) == 0) {
            value = to + s.substr(from.size());
            changed = true;
        }
    } else if (value.is_structured()) {
        // The call stands before the || so that it runs for every item; the other way round, the
        // first change would end the renaming.
        for (auto& item : value) changed = RenamePaths(item, from, to) || changed;
    }
    return changed;
}

// The list that holds the node at `pointer` and the node's place in it.
std::pair<std::string, size_t> ListAndIndex(const std::string& pointer) {
    // Splits "/children/2/children/0" into "/children/2/children" and 0. The root's empty pointer
    // has no index to read, so callers must rule it out first.
    const size_t slash = pointer.rfind('/');
    return {pointer.substr(0, slash), std::stoul(pointer.substr(slash + 1))};
}

}  // namespace

// Empty parts and "." are dropped, so "a//b/./c" equals "a/b/c", and both "" and "." name the
// root.
std::vector<std::string> SplitNodePath(std::string_view path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < path.size()) {
        const size_t slash = path.find('/', at);
        const std::string_view part =
            path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        if (slash == std::string_view::npos) break;
        at = slash + 1;
    }
    return parts;
}

// The saved text is read from the member, since the parameter has been moved from by then. This
// needs source_ to be declared before savedText_.
LevelDocument::LevelDocument(std::filesystem::path file, JsonSource source)
    : file_(std::move(file)), source_(std::move(source)), savedText_(source_.Text()) {}

std::optional<LevelDocument> LevelDocument::Open(const std::filesystem::path& file,
                                                 std::string& error) {
    auto source = JsonSource::FromFile(file, error);
    if (!source) return std::nullopt;
    // Going through FromText applies the check for a node object to files as well.
    return FromText(source->Text(), file, error);
}

std::optional<LevelDocument> LevelDocument::FromText(std::string text, std::filesystem::path file,
                                                     std::string& error) {
    auto source = JsonSource::FromText(std::move(text), error);
    if (!source) return std::nullopt;
    if (!source->Value().is_object()) {
        error = "a template is one node object";
        return std::nullopt;
    }
    return LevelDocument(std::move(file), std::move(*source));
}

std::optional<LevelDocument::Place> LevelDocument::Locate(std::string_view nodePath) const {
    const std::vector<std::string> parts = SplitNodePath(nodePath);
    std::string pointer;
    const Json* node = &Value();
    for (size_t i = 0; i < parts.size(); ++i) {
        // The nodes below a "template" user are not in this file, so the walk stops there and
        // hands back the rest of the path. If "Play" at /children/1 uses a template,
        // "Play/Panel/Icon" gives that pointer and "Panel/Icon". The rest is not checked for
        // existence. A path ending at the user itself has no rest and names an ordinary node.
        if (node->contains("template")) return Place{pointer, JoinPath(parts, i, parts.size())};
        const auto children = node->find("children");
        if (children == node->end() || !children->is_array()) return std::nullopt;
        const Json* next = nullptr;
        for (size_t c = 0; c < children->size(); ++c) {
            // The first child of that name wins, so a later sibling with the same name cannot be
            // reached.
            if ((*children)[c].is_object() && NameOf((*children)[c]) == parts[i]) {
                next = &(*children)[c];
                pointer += "/children/" + std::to_string(c);
                break;
            }
        }
        if (!next) return std::nullopt;
        node = next;
    }
    return Place{pointer, ""};
}

// May itself add a "children" list and an override entry, so it is called within Edit, which takes
// these back if the later step fails.
std::optional<std::string> LevelDocument::WritablePointer(const Place& place) {
    if (place.insidePiece.empty()) return place.pointer;
    const Json* user = At(Value(), place.pointer);
    if (!user) return std::nullopt;
    if (!user->contains("children") && !source_.SetMember(place.pointer, "children", Json::array()))
        return std::nullopt;
    // Fetched only after the list may have been added, because that edit replaces the parsed
    // value.
    const Json& overrides = *At(Value(), place.pointer + "/children");
    for (size_t i = 0; i < overrides.size(); ++i)
        if (overrides[i].is_object() && NameOf(overrides[i]) == place.insidePiece)
            return place.pointer + "/children/" + std::to_string(i);
    // The index is kept because `overrides` no longer holds once the insertion has replaced the
    // parsed value.
    const size_t index = overrides.size();
    if (!source_.InsertItem(place.pointer + "/children", index, Json{{"name", place.insidePiece}}))
        return std::nullopt;
    return place.pointer + "/children/" + std::to_string(index);
}

template <typename Change>
bool LevelDocument::Edit(Change&& change) {
    // A change may consist of several source_ edits. The full copy lets a failure in a later one
    // undo the earlier ones too.
    const JsonSource before = source_;
    // A change that leaves the text as it was also returns false and makes no undo step.
    if (!change() || source_.Text() == before.Text()) {
        source_ = before;
        return false;
    }
    undo_.push_back(before.Text());
    // A new edit starts a new line of history, so the undone texts no longer follow from the
    // present one.
    redo_.clear();
    return true;
}

bool LevelDocument::SetNodeMember(std::string_view nodePath, std::string_view key,
                                  const Json& value) {
    // These members make up the tree's structure and are not set as plain values.
    if (key == "children" || key == "components" || key == "template" || key == "remove")
        return false;
    // Names take the way through RenameNode, so that references to the node are changed with them.
    if (key == "name") return value.is_string() && RenameNode(nodePath, value.get<std::string>());
    const auto place = Locate(nodePath);
    if (!place) return false;
    return Edit([&] {
        const auto pointer = WritablePointer(*place);
        return pointer && source_.SetMember(*pointer, key, value);
    });
}

bool LevelDocument::SetRectValue(std::string_view nodePath, std::string_view key, const Json& value,
                                 const Json& whole) {
    const auto place = Locate(nodePath);
    if (!place) return false;
    return Edit([&] {
        const auto pointer = WritablePointer(*place);
        if (!pointer) return false;
        const Json* rect = At(Value(), *pointer + "/rect");
        // An existing rect gets just the one key. Without a rect object `whole` is written and
        // `value` is not used, so `whole` must already contain the new value.
        if (rect && rect->is_object()) return source_.SetMember(*pointer + "/rect", key, value);
        return source_.SetMember(*pointer, "rect", whole);
    });
}

bool LevelDocument::SetComponentField(std::string_view nodePath, std::string_view type,
                                      std::string_view field, const Json& value) {
    // "type" is what the component is found by, so it cannot be changed as a field.
    if (field == "type" || type.empty()) return false;
    const auto place = Locate(nodePath);
    if (!place) return false;
    return Edit([&] {
        const auto pointer = WritablePointer(*place);
        if (!pointer) return false;
        if (!At(Value(), *pointer)->contains("components") &&
            !source_.SetMember(*pointer, "components", Json::array()))
            return false;
        const Json& components = *At(Value(), *pointer + "/components");
        if (!components.is_array()) return false;
        // The first component of the type takes the field. If there is none, as in a fresh
        // override, a new one is added holding just its type and this field.
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i].is_object() && components[i].value("type", "") == type)
                return source_.SetMember(*pointer + "/components/" + std::to_string(i), field,
                                         value);
        return source_.InsertItem(*pointer + "/components", components.size(),
                                  Json{{"type", std::string(type)}, {std::string(field), value}});
    });
}

bool LevelDocument::AddChild(std::string_view parentPath, const Json& node, size_t index) {
    if (!node.is_object()) return false;
    const auto place = Locate(parentPath);
    if (!place) return false;
    return Edit([&] {
        const auto pointer = WritablePointer(*place);
        if (!pointer) return false;
        if (!At(Value(), *pointer)->contains("children") &&
            !source_.SetMember(*pointer, "children", Json::array()))
            return false;
        const size_t count = At(Value(), *pointer + "/children")->size();
        // An index past the end is brought back to the end, so a caller can append with a very
        // large number. The count is read after the list may have been created.
        return source_.InsertItem(*pointer + "/children", std::min(index, count), node);
    });
}

bool LevelDocument::RemoveNode(std::string_view nodePath) {
    const auto place = Locate(nodePath);
    if (!place || (place->pointer.empty() && place->insidePiece.empty())) return false;  // root
    return Edit([&] {
        if (place->insidePiece.empty()) {
            // A node written in this file is simply taken out of its parent's list.
            const auto [list, index] = ListAndIndex(place->pointer);
            return source_.RemoveItem(list, index);
        }
        // Inside a piece: its overrides go, and the piece's user leaves the node out.
        const Json& user = *At(Value(), place->pointer);
        if (auto children = user.find("children"); children != user.end()) {
            for (size_t i = children->size(); i-- > 0;) {
                const std::string name = NameOf((*children)[i]);
                if (name == place->insidePiece || name.rfind(place->insidePiece + "/", 0) == 0)
                    source_.RemoveItem(place->pointer + "/children", i);
            }
        }
        if (!At(Value(), place->pointer)->contains("remove") &&
            !source_.SetMember(place->pointer, "remove", Json::array()))
            return false;
        const size_t count = At(Value(), place->pointer + "/remove")->size();
        // The piece's own nodes are not in this file, so the removal is recorded as a path in the
        // user's "remove" list.
        return source_.InsertItem(place->pointer + "/remove", count, place->insidePiece);
    });
}

std::optional<std::string> LevelDocument::DuplicateNode(std::string_view nodePath) {
    const auto place = Locate(nodePath);
    // Only nodes written in this file can be copied, and the root has no list to put a copy in.
    if (!place || !place->insidePiece.empty() || place->pointer.empty()) return std::nullopt;
    // Plain names rather than a structured binding: clang 14 lets no lambda capture one.
    const auto located = ListAndIndex(place->pointer);
    const std::string& list = located.first;
    const size_t index = located.second;
    const Json& siblings = *At(Value(), list);
    Json copy = siblings[index];
    const std::string base = NameOf(copy);
    std::string name;
    // Numbers start at 2 and go up until no sibling has the name: "Coin" gives "Coin 2", or "Coin
    // 3" if that is taken. Copying "Coin 2" gives "Coin 2 2".
    for (int n = 2;; ++n) {
        name = base + " " + std::to_string(n);
        if (std::none_of(siblings.begin(), siblings.end(),
                         [&](const Json& s) { return NameOf(s) == name; }))
            break;
    }
    copy["name"] = name;
    // The copy goes directly behind its original.
    if (!Edit([&] { return source_.InsertItem(list, index + 1, copy); })) return std::nullopt;
    const std::vector<std::string> parts = SplitNodePath(nodePath);
    const std::string parent = JoinPath(parts, 0, parts.size() - 1);
    return parent.empty() ? name : parent + "/" + name;
}

bool LevelDocument::ReorderNode(std::string_view nodePath, size_t index) {
    const auto place = Locate(nodePath);
    if (!place || !place->insidePiece.empty() || place->pointer.empty()) return false;
    const auto located = ListAndIndex(place->pointer);  // no structured binding: see above
    const std::string& list = located.first;
    const size_t from = located.second;
    // A copy of the node, since it must outlast its removal from the list.
    const Json node = *At(Value(), place->pointer);
    if (index >= At(Value(), list)->size() || index == from) return false;
    // `index` is the place after the move: taking A from [A, B, C] to 2 leaves [B, C], and
    // inserting at 2 gives [B, C, A]. Both steps share one Edit, so a single undo reverts the
    // move.
    return Edit(
        [&] { return source_.RemoveItem(list, from) && source_.InsertItem(list, index, node); });
}

bool LevelDocument::RenameNode(std::string_view nodePath, std::string_view newName) {
    // A slash in a name would be read as two steps of a path.
    if (newName.empty() || newName.find('/') != std::string_view::npos) return false;
    const auto place = Locate(nodePath);
    // A piece's nodes keep the names the piece gives them: levels refer to them by those.
    if (!place || !place->insidePiece.empty()) return false;
    std::vector<std::string> parts = SplitNodePath(nodePath);
    if (parts.empty()) return false;  // the root's name is no part of any path
    const std::string from = JoinPath(parts, 0, parts.size());
    parts.back() = std::string(newName);
    const std::string to = JoinPath(parts, 0, parts.size());
    const Json* parentList = At(Value(), ListAndIndex(place->pointer).first);
    // The list includes the node itself, so its present name is refused as well.
    if (parentList && std::any_of(parentList->begin(), parentList->end(),
                                  [&](const Json& s) { return NameOf(s) == newName; }))
        return false;  // two siblings of one name could not be told apart by path
    return Edit([&] {
        if (!source_.SetMember(place->pointer, "name", std::string(newName))) return false;
        // References are fields of components anywhere in the file, given from the root.
        std::vector<std::string> pending{""};
        // Walks the whole tree with a stack of pointers instead of recursion, starting at the
        // root's empty pointer.
        while (!pending.empty()) {
            const std::string pointer = pending.back();
            pending.pop_back();
            // A copy, because SetMember below replaces the parsed value while the loops are still
            // going through this node.
            const Json node = *At(Value(), pointer);
            if (auto components = node.find("components");
                components != node.end() && components->is_array()) {
                for (size_t c = 0; c < components->size(); ++c) {
                    if (!(*components)[c].is_object()) continue;
                    for (const auto& [key, value] : (*components)[c].items()) {
                        // The type and members such as "_comment" are not references and stay as
                        // they are.
                        if (key == "type" || key.front() == '_') continue;
                        Json renamed = value;
                        // A member is written back only if a string in it changed, so the others
                        // keep their formatting.
                        if (RenamePaths(renamed, from, to) &&
                            !source_.SetMember(pointer + "/components/" + std::to_string(c), key,
                                               renamed))
                            return false;
                    }
                }
            }
            if (auto children = node.find("children");
                children != node.end() && children->is_array())
                for (size_t i = 0; i < children->size(); ++i)
                    pending.push_back(pointer + "/children/" + std::to_string(i));
        }
        return true;
    });
}

// Moves one step between the two histories: the top of `from` becomes the document, and the
// present text goes onto `to`. Undo and Redo differ only in the order of the stacks.
bool LevelDocument::Restore(std::vector<std::string>& from, std::vector<std::string>& to) {
    if (from.empty()) return false;
    std::string error;
    // Parsed before either stack is touched, so a failure leaves the document and its history as
    // they were.
    auto restored = JsonSource::FromText(from.back(), error);
    if (!restored) return false;
    to.push_back(source_.Text());
    from.pop_back();
    source_ = std::move(*restored);
    return true;
}

bool LevelDocument::Undo() {
    return Restore(undo_, redo_);
}

bool LevelDocument::Redo() {
    return Restore(redo_, undo_);
}

bool LevelDocument::Save(std::string& error) {
    if (!source_.WriteTo(file_, error)) return false;
    // Updated only after a successful write, so a failed save still leaves the last saved text
    // here. The undo history is kept across a save.
    savedText_ = Text();
    return true;
}

}  // namespace editor
