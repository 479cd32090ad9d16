#pragma once
// A level template open for editing: changes are made by node path, as the level names its
// nodes ("Room/Sofa"), and land in the file as the person who wrote it would have made them.
// A node that a kit piece brings is changed through an override on the node that uses the
// piece, so the piece stays shared. Every change can be undone and redone; saving replaces the
// file in one step, so a crash mid-save leaves the old file whole.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/JsonSource.h"

namespace editor {

class LevelDocument {
  public:
    using Json = nlohmann::ordered_json;

    static std::optional<LevelDocument> Open(const std::filesystem::path& file, std::string& error);
    static std::optional<LevelDocument> FromText(std::string text, std::filesystem::path file,
                                                 std::string& error);

    const std::filesystem::path& File() const { return file_; }
    const std::string& Text() const { return source_.Text(); }
    const Json& Value() const { return source_.Value(); }
    bool Dirty() const { return source_.Text() != savedText_; }

    // A member of the node itself: "name", "active", "rect", "position", "rotation", "scale".
    bool SetNodeMember(std::string_view nodePath, std::string_view key, const Json& value);
    // One value of the node's rectangle ("anchoredPosition", "sizeDelta", ...): only that value
    // changes where the node writes its rectangle as an object; otherwise (a kit piece's node,
    // "stretch", no rectangle yet) the rectangle is written whole as `whole`, which holds it.
    bool SetRectValue(std::string_view nodePath, std::string_view key, const Json& value,
                      const Json& whole);
    // One field of the node's first component of `type`; adds the component when it has none.
    bool SetComponentField(std::string_view nodePath, std::string_view type, std::string_view field,
                           const Json& value);
    // Adds `node` as a child of the node at `parentPath` ("" is the root), before `index`
    // (at the end when past the last child).
    bool AddChild(std::string_view parentPath, const Json& node, size_t index = SIZE_MAX);
    // Removes the node; paths that pointed into it from the level's fields are left as they
    // are, and the template check names them when the level is loaded.
    bool RemoveNode(std::string_view nodePath);
    // A copy of the node just after it, under a name of its own ("Apple 2"); the copy's path.
    std::optional<std::string> DuplicateNode(std::string_view nodePath);
    // Moves the node to place `index` among its siblings.
    bool ReorderNode(std::string_view nodePath, size_t index);
    // Renames the node and every field that refers to it or below it by path.
    bool RenameNode(std::string_view nodePath, std::string_view newName);

    // Runs several edits as one step of undo; false (and nothing kept) when one of them fails.
    template <typename Edits>
    bool AsOneStep(Edits&& edits) {
        const size_t mark = undo_.size();
        if (!edits()) {
            if (undo_.size() > mark) {
                while (undo_.size() > mark) Undo();
                redo_.clear();
            }
            return false;
        }
        if (undo_.size() > mark + 1) undo_.resize(mark + 1);
        return undo_.size() > mark;
    }

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    bool Undo();
    bool Redo();

    // Writes the file (a temporary file beside it, then renamed over it).
    bool Save(std::string& error);

  private:
    // Where a level node lies in the file: the pointer of the nearest node written in it, and
    // the rest of the path when the node is inside a kit piece used there.
    struct Place {
        std::string pointer;
        std::string insidePiece;
    };
    std::optional<Place> Locate(std::string_view nodePath) const;
    // The pointer of the override entry for `place` (made when missing), or of the node itself.
    std::optional<std::string> WritablePointer(const Place& place);
    // Applies `change` to a copy; keeps it (with an undo step) only when it succeeded.
    template <typename Change>
    bool Edit(Change&& change);
    // Undo and redo: the text on top of `from` comes back, the current one goes onto `to`.
    bool Restore(std::vector<std::string>& from, std::vector<std::string>& to);
    LevelDocument(std::filesystem::path file, JsonSource source);

    std::filesystem::path file_;
    JsonSource source_;
    std::string savedText_;
    std::vector<std::string> undo_;
    std::vector<std::string> redo_;
};

// The child names of a node path ("Room/Sofa" -> {"Room", "Sofa"}).
std::vector<std::string> SplitNodePath(std::string_view path);

}  // namespace editor
