#pragma once
// The level editor in the game window (`lamplit --edit N`): the level in the middle at the
// game's own scale, its node tree on the left, the selected node's fields on the right, the
// tools above it and what happened below it. Opened on the scene "Scenes/Editor", which holds the
// game's controllers so that the play switch plays the level exactly as the game does.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/AutoPlayer.h"
#include "editor/EditorSession.h"
#include "editor/EditorWidgets.h"
#include "editor/LevelTools.h"
#include "engine/scene/Component.h"

namespace engine {
class Button;
class GizmoLayer;
class InputField;
class Text;
class World;
}  // namespace engine

class TutorialControl;

namespace editor {

// The canvas view of the editor: three portrait canvases across.
inline constexpr float kEditorViewWidth = 3240;
// The window it opens in: that view at half size.
inline constexpr int kEditorWindowWidth = 1620;
inline constexpr int kEditorWindowHeight = 960;

class LevelEditor : public engine::Component {
  public:
    enum class Action {
        Play,
        Solve,
        WrongTries,
        Undo,
        Redo,
        Save,
        Colliders,
        Hand,
        AddEmoji,
        AddShape,
        AddKit,
        Duplicate,
        Delete,
        Up,
        Down,
        Shown
    };

    // Loads "Scenes/Editor" into `world`, widens the canvas view and opens the target in it.
    // Null after a log line when the scene does not load; a level file that does not load still
    // opens, showing why.
    static LevelEditor* Open(engine::World& world, const EditTarget& target);
    // The editor of a world, or null.
    static LevelEditor* Find(engine::World& world);

    EditorSession& Session() { return *session_; }
    LevelTools& Tools() { return *tools_; }
    AutoPlayer& Player() { return *player_; }
    void Do(Action action);
    // Selects a node of the level by path ("" is the root), as a click in the tree does.
    void Select(std::optional<std::string> path);
    // The button of an action (for tests that click it), or null.
    engine::Button* ButtonFor(Action action) const;
    // The field that edits `key` of the selected node ("name", "anchoredPosition", ...) or
    // `type`.`key` of one of its components; null when the panel shows none.
    engine::InputField* FieldFor(const std::string& key, const std::string& type = "") const;
    // The last thing the editor said (saved, refused, played, ...).
    const std::string& Status() const { return status_; }
    bool ShowColliders() const { return showColliders_; }
    // The rows of the node tree as shown: paths of the level's nodes, in order.
    std::vector<std::string> TreeRows() const;
    // The kit pieces that "+ Kit piece" offers.
    const std::vector<std::string>& KitPieces() const { return kitPieces_; }
    // Adds the kit piece under the selected node (or the root).
    bool AddKitPiece(const std::string& piece);

  protected:
    void OnFrame() override;
    void OnDestroyed() override;

  private:
    struct TreeRow {
        std::string path, name;
        int depth = 0;
        bool shown = true, hasChildren = false, open = false;
    };
    struct FieldRow {
        std::string type, key;
        engine::InputField* field = nullptr;
    };
    struct RowView {
        engine::Image* highlight = nullptr;
        engine::Text* toggle = nullptr;
        engine::Text* name = nullptr;
        engine::Text* eye = nullptr;
    };

    void Build(const EditTarget& target);
    void BuildToolbar(engine::Node* canvas);
    void BuildTreePanel(engine::Node* canvas);
    void BuildFieldsPanel(engine::Node* canvas);
    void BuildStatus(engine::Node* canvas);
    void AddButton(Action action, engine::Node* parent, engine::Vec2 at, engine::Vec2 size,
                   const std::string& text, engine::Color face, engine::Color lip);

    void Say(std::string message);
    // After any change of the document or the selection: the panels show it again.
    void Refresh();
    void RefreshTree();
    void ShowTreeRows();
    void RefreshFields();
    void RefreshToolbar();
    void RefreshStatus();
    void OnTreeClick(int row, float x);
    void Commit(const std::string& type, const std::string& key, const std::string& text);
    void StartPicking(const std::string& type, const std::string& key);
    void StopPicking();
    void TogglePlay();
    void StartHand();
    void PutHandAway();

    std::unique_ptr<EditorSession> session_;
    std::unique_ptr<LevelTools> tools_;
    std::unique_ptr<AutoPlayer> player_;
    engine::GizmoLayer* gizmos_ = nullptr;
    engine::Node* surface_ = nullptr;
    engine::Node* levelArea_ = nullptr;
    TutorialControl* hand_ = nullptr;
    engine::Node* handHome_ = nullptr;

    std::vector<std::pair<Action, widgets::ButtonParts>> buttons_;
    engine::Text* title_ = nullptr;
    engine::Text* riddle_ = nullptr;
    engine::Text* statusText_ = nullptr;
    engine::Text* reportText_ = nullptr;
    engine::Text* errorText_ = nullptr;
    engine::Node* errorCard_ = nullptr;
    engine::Text* fieldsTitle_ = nullptr;

    widgets::RowList* tree_ = nullptr;
    std::vector<RowView> rowViews_;
    std::vector<TreeRow> rows_;
    std::set<std::string> open_;
    bool pickingKit_ = false;
    std::vector<std::string> kitPieces_;

    engine::Node* fieldsContent_ = nullptr;
    engine::Node* fieldsViewport_ = nullptr;
    float fieldsScroll_ = 0;
    float fieldsHeight_ = 0;
    std::vector<FieldRow> fieldRows_;
    std::optional<std::pair<std::string, std::string>> picking_;  // component type, field

    std::string status_;
    bool showColliders_ = true;
    bool handOn_ = false;
    bool wasPlayingSolver_ = false;
    int fieldsGeneration_ = 0;
};

}  // namespace editor
