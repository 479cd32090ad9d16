/*
 * Drives a text field the way a user does: taps, typed text and key presses go into the input
 * service, and a world step after them lets the field react. The fixture builds a canvas holding
 * one field whose label and hint are child nodes, and the text of a finished edit is appended to a
 * list that the tests compare. Typing counts only once a tap has given the field focus.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputField.h"
#include "engine/render/Graphic.h"
#include "support/TestWorld.h"

using engine::InputField;
using engine::Key;
using engine::Node;
using engine::Vec2;
using testing_support::TestWorld;

namespace {

class InputFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Node* canvas = tw->CreateNode("Canvas");
        canvas->Layout().sizeDelta = {1080, 1920};
        Node* node = canvas->CreateChild("Field");
        node->Layout().sizeDelta = {600, 120};
        label = node->CreateChild("Text")->AddComponent<engine::Text>();
        hint = node->CreateChild("Placeholder")->AddComponent<engine::Text>();
        field = node->AddComponent<InputField>();
        field->textComponent = label;
        field->placeholder = hint;
        field->characterLimit = 5;
        field->onEndEdit += [this](std::string text) { ended.push_back(text); };
        field->SetText("");
        tw.Step();
    }
    engine::Input& In() { return tw->Service<engine::Input>(); }
    // Press and release are stepped separately, so the field sees them in two frames. The field is
    // 600 by 120 around the canvas centre: {0, 0} hits it, while {500, 900} lies past its half
    // sizes of 300 and 60.
    void Tap(Vec2 p) {
        In().PointerDown(0, p);
        tw.Step();
        In().PointerUp(0, p);
        tw.Step();
    }
    void Type(const std::string& text) {
        In().TextEntered(text);
        tw.Step();
    }
    void Press(Key key) {
        In().KeyPressed(key);
        tw.Step();
    }

    // Declared before the world: the field ends its edit (and writes here) as the world goes.
    std::vector<std::string> ended;
    TestWorld tw;
    engine::Text* label = nullptr;
    engine::Text* hint = nullptr;
    InputField* field = nullptr;
};

TEST_F(InputFieldTest, TypingNeedsFocusFromATap) {
    EXPECT_TRUE(hint->GetNode().ActiveSelf());
    Type("ab");
    EXPECT_EQ(field->GetText(), "");
    Tap({0, 0});
    ASSERT_TRUE(field->IsFocused());
    EXPECT_FALSE(hint->GetNode().ActiveSelf());
    Type("ab");
    Type("c\r");  // control characters never enter the field
    EXPECT_EQ(field->GetText(), "abc");
    // The trailing bar belongs to the label alone and goes away with focus; GetText never contains
    // it here.
    EXPECT_EQ(label->GetText(), "abc|");
    Press(Key::Enter);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(label->GetText(), "abc");
    EXPECT_EQ(ended, (std::vector<std::string>{"abc"}));
}

TEST_F(InputFieldTest, BackspaceRemovesWholeCharactersAndTheLimitCountsCharacters) {
    Tap({0, 0});
    Type("añ🙂xyz");
    // The limit is 5 characters: a, ñ, the emoji, x and y fill it and z is dropped. In UTF-8 these
    // five take 9 bytes, so a limit counted in bytes would cut earlier.
    EXPECT_EQ(field->GetText(), "añ🙂xy");
    Press(Key::Backspace);
    Press(Key::Backspace);
    Press(Key::Backspace);
    EXPECT_EQ(field->GetText(), "añ");
    Press(Key::Backspace);
    Press(Key::Backspace);
    Press(Key::Backspace);  // on an empty text: nothing happens
    EXPECT_EQ(field->GetText(), "");
}

TEST_F(InputFieldTest, ATapElsewhereEndsTheEdit) {
    Tap({0, 0});
    Type("hi");
    Tap({0, 0});  // on the field itself: still editing
    EXPECT_TRUE(field->IsFocused());
    Tap({500, 900});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"hi"}));
    Type("more");
    EXPECT_EQ(field->GetText(), "hi");
}

}  // namespace
