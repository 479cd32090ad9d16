/*
 * Checks that edits made through JSON Pointer paths rewrite only the touched part of a
 * hand-written text. Each test loads its own source from the same sample, edits it, then looks at
 * the result from two sides: Text() for comments and layout, Value() for the data. Edits report
 * success as a bool, and a refused one must leave the text exactly as it was.
 */
#include <string>

#include <gtest/gtest.h>

#include "editor/JsonSource.h"

using editor::JsonSource;
using Json = nlohmann::ordered_json;

namespace {

// A file as people write them: comments, a mix of one-line and several-line members.
constexpr const char* kFile = R"({
  "_comment": "Erase: the giraffe hides behind the wall.",
  "name": "Level2",
  // the wall is the cover
  "rect": "stretch",
  "components": [
    {"type": "EraseLevelControl", "levelComment": "Who is tallest?", "Point": ["A", "B"]}
  ],
  "children": [
    {
      "name": "Wall",
      "rect": {"anchoredPosition": [0, 120], "sizeDelta": [900, 400]},
      "components": [{"type": "Image", "sprite": "emoji:🧱"}]
    },
    {"name": "Sun", "template": "Kit/Props/Sun"}
  ]
})";

JsonSource Load(const char* text = kFile) {
    std::string error;
    auto source = JsonSource::FromText(text, error);
    EXPECT_TRUE(source) << error;
    return *source;
}

// What changed between two texts: the part of `after` that differs, between the common start
// and the common end.
std::string Changed(const std::string& before, const std::string& after) {
    // The scan from the front goes first and takes all it can. For 900 edited to 905.5 it stops
    // after "90", the scan from the back takes everything from ", 400" on, and "5.5" is left.
    size_t start = 0;
    while (start < before.size() && start < after.size() && before[start] == after[start]) ++start;
    size_t end = 0;
    // Subtracting start keeps the two ends from overlapping: from "aa" to "aaa" the front takes
    // two characters, the back may take none, and the result is "a".
    while (end < before.size() - start && end < after.size() - start &&
           before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    return after.substr(start, after.size() - start - end);
}

TEST(JsonSourceTest, AnEditChangesThatValueAloneAndKeepsCommentsAndLayout) {
    struct Case {
        const char* what;
        bool (*edit)(JsonSource&);
        const char* changed;  // the text that the edit put in, all else untouched
    };
    const Case cases[] = {
        {"move",
         [](JsonSource& s) {
             // The pointer names the whole list, yet only 0 becoming 40 may show: the back scan
             // matches the old 0 with the last digit of 40, which leaves "4".
             return s.Replace("/children/0/rect/anchoredPosition", Json::array({40, 120}));
         },
         "4"},
        {"retitle",
         [](JsonSource& s) {
             return s.SetMember("/components/0", "levelComment", "Who is tallest here?");
         },
         " here"},
        {"new member on a one-line object",
         [](JsonSource& s) { return s.SetMember("/children/1", "active", false); },
         ", \"active\": false"},
        {"new member on an object of several lines",
         [](JsonSource& s) { return s.SetMember("/children/0", "scale", 0.5); },
         ",\n      \"scale\": 0.5"},
        {"list item", [](JsonSource& s) { return s.InsertItem("/components/0/Point", 2, "C"); },
         ", \"C\""},
        {"float written short",
         [](JsonSource& s) { return s.Replace("/children/0/rect/sizeDelta/0", 905.5); }, "5.5"},
    };
    for (const Case& c : cases) {
        JsonSource source = Load();
        ASSERT_TRUE(c.edit(source)) << c.what;
        EXPECT_EQ(Changed(kFile, source.Text()), c.changed) << c.what << "\n" << source.Text();
        EXPECT_NE(source.Text().find("// the wall is the cover"), std::string::npos);
    }
}

TEST(JsonSourceTest, RemovingTakesTheSeparatorWithIt) {
    JsonSource source = Load();
    ASSERT_TRUE(source.RemoveItem("/children", 0));
    EXPECT_EQ(source.Value()["children"].size(), 1u);
    EXPECT_EQ(source.Value()["children"][0]["name"], "Sun");
    // With the wall gone the sun has moved from index 1 to 0, so this pointer starts with
    // /children/0.
    ASSERT_TRUE(source.RemoveMember("/children/0", "template"));
    EXPECT_EQ(source.Value()["children"][0], Json({{"name", "Sun"}}));
    // Taking the last item first means the comma before it must go; the second removal has no
    // comma to take and must leave empty brackets.
    ASSERT_TRUE(source.RemoveItem("/components/0/Point", 1));
    ASSERT_TRUE(source.RemoveItem("/components/0/Point", 0));
    EXPECT_NE(source.Text().find("\"Point\": []"), std::string::npos) << source.Text();
    ASSERT_TRUE(source.RemoveMember("", "_comment"));
    EXPECT_EQ(source.Text().find("giraffe"), std::string::npos);
    // The removed member was the first, so the comma after it must go as well. An empty line left
    // in its place would show here as a second line break.
    EXPECT_EQ(source.Text().substr(0, 4), "{\n  ") << source.Text();
}

TEST(JsonSourceTest, ANewNodeIsWrittenOnLinesOfItsOwnAndReadsBack) {
    JsonSource source = Load();
    const Json node = {
        {"name", "Cloud"},
        {"rect", {{"anchoredPosition", {-300, 420}}, {"sizeDelta", {200, 200}}}},
        {"components", Json::array({{{"type", "Image"}, {"sprite", "emoji:☁️"}}})}};
    ASSERT_TRUE(source.InsertItem("/children", 1, node));
    EXPECT_EQ(source.Value()["children"][1], node);
    EXPECT_EQ(source.Value()["children"][2]["name"], "Sun");
    // Items of this list sit four spaces in, so the members of the new node belong at six.
    EXPECT_NE(source.Text().find("\n    {\n      \"name\": \"Cloud\""), std::string::npos)
        << source.Text();
}

TEST(JsonSourceTest, EditsThatNameNothingChangeNothing) {
    JsonSource source = Load();
    const std::string before = source.Text();
    EXPECT_FALSE(source.Replace("/children/7/rect", 1));
    EXPECT_FALSE(source.Replace("/nope", 1));
    EXPECT_FALSE(source.SetMember("/name", "x", 1));  // not an object
    EXPECT_FALSE(source.InsertItem("/children", 9, 1));
    // The value of rect is a string here, so there is no list to remove from.
    EXPECT_FALSE(source.RemoveItem("/rect", 0));
    EXPECT_FALSE(source.RemoveMember("", "missing"));
    EXPECT_EQ(source.Text(), before);
    std::string error;
    EXPECT_FALSE(JsonSource::FromText("{\"name\": ", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
