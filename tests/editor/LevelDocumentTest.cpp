/*
 * Checks edits to a level addressed by node paths such as "Umbrella/Handle", where "" is the root.
 * An edit to a node written in the file changes it there, while an edit to a node that comes from
 * a template is recorded on the node that uses the template. The tests follow a document from text
 * or disk through edits, undo and redo to a save, comparing Text(), Value() and Dirty() on the
 * way. Refused edits must leave both the text and the undo history alone.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "editor/LevelDocument.h"
#include "support/TestWorld.h"

using editor::LevelDocument;
using Json = nlohmann::ordered_json;
using testing_support::TempDir;

namespace {

// A level as people write them: comments, a kit piece with an override, references by path.
constexpr const char* kLevel = R"({
  "_comment": "Move: the umbrella goes over the cat.",
  "name": "Level6",
  "rect": "stretch",
  "components": [
    {"type": "MoveLevelControl", "levelType": "Move", "WinPoint": "Room/Cat", "Items": ["Umbrella", "Umbrella/Handle"]}
  ],
  "children": [
    {"name": "Room", "template": "Kit/Rooms/LivingRoom",
     "children": [{"name": "Sofa", "active": false}]},
    {
      "name": "Umbrella",
      // the answer
      "rect": {"anchoredPosition": [300, -200], "sizeDelta": [240, 240]},
      "children": [{"name": "Handle"}]
    }
  ]
})";

// The part of `after` that is not in `before` (between their common start and end).
std::string Changed(const std::string& before, const std::string& after) {
    size_t start = 0;
    while (start < before.size() && start < after.size() && before[start] == after[start]) ++start;
    size_t end = 0;
    // The back scan may not enter what the front scan has taken, so repeated characters are not
    // counted twice and the length below cannot wrap below zero.
    while (end < before.size() - start && end < after.size() - start &&
           before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    return after.substr(start, after.size() - start - end);
}

LevelDocument Open(const std::string& text = kLevel) {
    std::string error;
    auto document = LevelDocument::FromText(text, "Level6.json", error);
    EXPECT_TRUE(document) << error;
    return *document;
}

TEST(LevelDocumentTest, EditsLandWhereAPersonWouldMakeThem) {
    struct Case {
        const char* what;
        bool (*edit)(LevelDocument&);
        const char* pointer;  // where the result lies
        // Braces make an object only when each element is a pair that starts with a string,
        // otherwise a list: {"Brolly", "Brolly/Handle"} is a list of two names. An empty list has
        // to be spelled Json::array(), since {} alone would be null.
        Json expected;
    };
    // Room is the one node here with a template, and the file itself holds only its Sofa override.
    // An edit to Room/Lamp therefore lands as a new entry after Sofa, at index 1. Its name is the
    // path inside the piece, which is why the deeper case expects "Shelf/Books" as a single name
    // and not two nested nodes.
    const Case cases[] = {
        {"move a node of the file",
         [](LevelDocument& d) {
             // The whole rect is handed over, with the size it already had; the pointer below then
             // looks at the position alone.
             return d.SetNodeMember("Umbrella", "rect",
                                    {{"anchoredPosition", {320, -180}}, {"sizeDelta", {240, 240}}});
         },
         "/children/1/rect/anchoredPosition",
         {320, -180}},
        {"a node of a kit piece gets an override on the piece's user",
         [](LevelDocument& d) { return d.SetNodeMember("Room/Lamp", "scale", 0.5); },
         "/children/0/children/1",
         {{"name", "Lamp"}, {"scale", 0.5}}},
        {"an existing override is changed in place",
         [](LevelDocument& d) { return d.SetNodeMember("Room/Sofa", "active", true); },
         "/children/0/children/0",
         {{"name", "Sofa"}, {"active", true}}},
        {"a path deep inside the piece",
         [](LevelDocument& d) { return d.SetNodeMember("Room/Shelf/Books", "active", false); },
         "/children/0/children/1",
         {{"name", "Shelf/Books"}, {"active", false}}},
        {"a component field",
         [](LevelDocument& d) {
             // The empty path is the root, and the component is found there by its type.
             return d.SetComponentField("", "MoveLevelControl", "levelComment", "Keep it dry");
         },
         "/components/0/levelComment", "Keep it dry"},
        {"a component the node lacks is added",
         [](LevelDocument& d) {
             // Handle starts with no components list at all, so the edit has to create the list as
             // well as the Image in it.
             return d.SetComponentField("Umbrella/Handle", "Image", "sprite", "emoji:🌂");
         },
         "/children/1/children/0/components",
         Json::array({{{"type", "Image"}, {"sprite", "emoji:🌂"}}})},
        {"removing a piece's node tells the piece's user",
         [](LevelDocument& d) { return d.RemoveNode("Room/Sofa"); },
         "/children/0",
         {{"name", "Room"},
          {"template", "Kit/Rooms/LivingRoom"},
          {"children", Json::array()},
          {"remove", {"Sofa"}}}},
        {"renaming follows every reference",
         [](LevelDocument& d) { return d.RenameNode("Umbrella", "Brolly"); },
         "/components/0/Items",
         {"Brolly", "Brolly/Handle"}},
    };
    for (const Case& c : cases) {
        LevelDocument document = Open();
        ASSERT_TRUE(c.edit(document)) << c.what;
        EXPECT_EQ(document.Value().at(Json::json_pointer(c.pointer)), c.expected)
            << c.what << "\n"
            << document.Text();
        // This comment stands inside Umbrella, right above its rect, so it is at risk in the cases
        // that replace the rect or rename the node, and has to outlive them.
        EXPECT_NE(document.Text().find("// the answer"), std::string::npos) << c.what;
        EXPECT_TRUE(document.Dirty());
    }
}

TEST(LevelDocumentTest, OneMoveChangesThatFieldAloneInTheSavedFile) {
    TempDir dir;
    const auto file = dir.path / "Level6.json";
    // The unnamed stream closes at the end of this statement, so the text is fully on disk before
    // the document is opened.
    std::ofstream(file) << kLevel;
    std::string error;
    auto document = LevelDocument::Open(file, error);
    ASSERT_TRUE(document) << error;
    ASSERT_TRUE(document->SetNodeMember(
        "Umbrella", "rect", {{"anchoredPosition", {310, -200}}, {"sizeDelta", {240, 240}}}));
    ASSERT_TRUE(document->Save(error)) << error;
    EXPECT_FALSE(document->Dirty());
    std::ifstream in(file);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    // Both texts share everything up to the 3 and everything from the last 0 of the number on, so
    // one digit is left. The sizeDelta passed above equals the old one and must not show up as a
    // change.
    EXPECT_EQ(Changed(kLevel, saved), "1") << saved;  // 300 became 310
    // No file of this name may stay beside the level once the save has succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "Level6.json.saving"));
}

TEST(LevelDocumentTest, UndoAndRedoWalkEveryEdit) {
    LevelDocument document = Open();
    const std::string start = document.Text();
    ASSERT_TRUE(document.SetNodeMember("Umbrella", "active", false));
    const std::string afterOne = document.Text();
    ASSERT_TRUE(document.AddChild("", {{"name", "Cloud"}}));
    // The result is the path of the copy, which needs a name of its own because siblings are told
    // apart by name.
    auto copy = document.DuplicateNode("Cloud");
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, "Cloud 2");
    ASSERT_TRUE(document.ReorderNode("Cloud 2", 0));
    EXPECT_EQ(document.Value()["children"][0]["name"], "Cloud 2");

    // Three steps back cover the reorder, the duplicate and the added child, one step for each
    // edit, which leaves only the first edit in place.
    ASSERT_TRUE(document.Undo());
    ASSERT_TRUE(document.Undo());
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Text(), afterOne);
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(document.Text(), start);
    EXPECT_FALSE(document.Undo());
    // Undoing back to the opening text also clears the dirty state, though nothing was saved.
    EXPECT_FALSE(document.Dirty());
    ASSERT_TRUE(document.Redo());
    EXPECT_EQ(document.Text(), afterOne);
    // A new edit after undoing drops what could have been redone.
    ASSERT_TRUE(document.SetNodeMember("Umbrella", "scale", 2));
    EXPECT_FALSE(document.CanRedo());
}

TEST(LevelDocumentTest, EditsThatWouldBreakTheLevelAreRefusedAndChangeNothing) {
    LevelDocument document = Open();
    const std::string start = document.Text();
    EXPECT_FALSE(document.SetNodeMember("Nowhere", "active", false));
    EXPECT_FALSE(document.RemoveNode(""));                    // the root
    EXPECT_FALSE(document.RenameNode("Room/Sofa", "Couch"));  // a piece's own name
    EXPECT_FALSE(document.RenameNode("Umbrella", "Room"));    // a sibling has it
    EXPECT_FALSE(document.RenameNode("Umbrella", "A/B"));
    // The children list and a component's type are closed to the general setters, even when the
    // value given is valid JSON.
    EXPECT_FALSE(document.SetNodeMember("Umbrella", "children", Json::array()));
    EXPECT_FALSE(document.SetComponentField("", "MoveLevelControl", "type", "Other"));
    EXPECT_FALSE(document.ReorderNode("Umbrella", 5));
    EXPECT_EQ(document.Text(), start);
    // A refused edit must not leave an undo step either, or the next undo would appear to do
    // nothing.
    EXPECT_FALSE(document.CanUndo());
    std::string error;
    // This parses as JSON, but a level has to be an object at the top.
    EXPECT_FALSE(LevelDocument::FromText("[1, 2]", "x.json", error));
    EXPECT_FALSE(LevelDocument::Open("/nonexistent/x.json", error));
}

}  // namespace
