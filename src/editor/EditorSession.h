#pragma once
// One level open in the editor: its document, the level built from it under the editor's level
// area, the selected node, and every change a designer makes, each one step of undo. The level
// is built again from the document after every change, so what is shown is always what would be
// saved; a document that does not build keeps its load error for the editor to show. Playing
// hands the document, unsaved or not, to the game's own level controller, and stopping brings
// the edited level back as it was.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/LevelDocument.h"
#include "engine/core/Math.h"
#include "engine/scene/Node.h"
#include "gameplay/LevelType.h"

namespace engine {
class Template;
class World;
}  // namespace engine

namespace editor {

// What the editor opens: a level file, and how the game reaches it.
struct EditTarget {
    std::filesystem::path file;
    // The resource path the game loads it by ("Levels/Level7"), or "" for a file elsewhere.
    std::string resourcePath;
    // The level number that plays it (through the order list), or 0 when none does.
    int levelNumber = 0;
    GameplayType mode = GameplayType::Endless;
};

// Finds the file and numbers of `--edit N` (a level number of the mode) or `--edit PATH`, from
// the asset folder's start scene. Empty, with the reason in `error`, when there is none.
std::optional<EditTarget> ResolveEditTarget(engine::World& world, const std::string& what,
                                            GameplayType mode, std::string& error);

class EditorSession {
  public:
    using Json = nlohmann::ordered_json;

    EditorSession(engine::World& world, engine::Node& levelArea, EditTarget target);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // Reads the file. False when it cannot be read as JSON at all (LoadError() says why).
    bool Open();
    const EditTarget& Target() const { return target_; }
    LevelDocument* Document() { return document_ ? &*document_ : nullptr; }
    const LevelDocument* Document() const { return document_ ? &*document_ : nullptr; }
    // Why the level does not load as it stands ("" when it does).
    const std::string& LoadError() const { return loadError_; }
    // The root of the level as built (null while it does not load, and while playing).
    engine::Node* LevelRoot() const { return view_.Get(); }
    // The node tree with kit pieces in place, as the level is built (null while it does not load).
    const nlohmann::json* Expanded() const;
    // The expanded node at a path ("" is the root).
    const nlohmann::json* ExpandedNode(const std::string& path) const;
    // Raised after every rebuild (an edit, undo, redo, stopping play).
    std::function<void()> onChanged;

    // --- selection --------------------------------------------------------------------------
    const std::optional<std::string>& Selected() const { return selected_; }
    engine::Node* SelectedNode() const;
    void Select(std::optional<std::string> path);
    // The path of a node of the built level ("" for its root); none for a node outside it.
    std::optional<std::string> PathOf(const engine::Node& node) const;
    // The node drawn top-most at a canvas point; clicking the same place again takes the next one
    // beneath it. None when nothing of the level is there.
    std::optional<std::string> NodeAt(engine::Vec2 canvasPos);

    // --- changes (each one step of undo; false when refused or nothing changed) ------------
    bool SetRect(const std::string& path, std::optional<engine::Vec2> anchoredPosition,
                 std::optional<engine::Vec2> sizeDelta);
    bool SetRotation(const std::string& path, float degrees);
    bool SetMember(const std::string& path, const std::string& key, const Json& value);
    bool SetField(const std::string& path, const std::string& type, const std::string& field,
                  const Json& value);
    bool Rename(const std::string& path, const std::string& name);
    // Adds a node under `parent` (a new name of its own when taken); selects it.
    bool AddNode(const std::string& parent, Json node);
    bool Duplicate(const std::string& path);
    bool Delete(const std::string& path);
    // One place earlier (-1) or later (+1) among its siblings.
    bool Reorder(const std::string& path, int step);
    bool ToggleShown(const std::string& path);
    bool Undo();
    bool Redo();
    // After changes made on Document() directly: the level is built again from it.
    void Refresh() { Changed(true); }
    bool Save(std::string& error);

    // --- play -------------------------------------------------------------------------------
    // Plays the document as it stands through the game's level controller (touches, checks,
    // win); false, with the reason in `why`, when it cannot (no level number, does not load).
    bool Play(std::string& why);
    // Ends play; the edited level comes back as it was before.
    void Stop();
    bool Playing() const { return playing_; }

  private:
    // Builds the level again from the document (the old one is hidden and freed).
    void Rebuild();
    std::shared_ptr<const engine::Template> Parse(std::string& error) const;
    void Changed(bool edited);
    // The rectangle of a node as the expanded tree gives it, as an object.
    Json WholeRect(const std::string& path) const;

    engine::World& world_;
    engine::Node& area_;
    EditTarget target_;
    std::optional<LevelDocument> document_;
    std::shared_ptr<const engine::Template> built_;
    engine::Ref<engine::Node> view_;
    std::string loadError_;
    std::optional<std::string> selected_;
    bool playing_ = false;
    // The last click's place and what it picked, for clicking through.
    engine::Vec2 lastClick_{1e9f, 1e9f};
    size_t clickDepth_ = 0;
};

}  // namespace editor
