#pragma once
// A one-line text entry box. A tap focuses it; while focused it takes typed text and Backspace;
// Enter, Escape or a tap elsewhere ends the edit and raises onEndEdit with the text. The
// placeholder shows while the text is empty.

#include <string>

#include "engine/core/Notice.h"
#include "engine/input/PointerTarget.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class InputField : public Component, public PointerTarget {
  public:
    std::string text;
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    // Most characters (code points) the text may hold; 0 for no limit.
    int characterLimit = 0;
    bool interactable = true;

    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    const std::string& GetText() const { return text; }
    // Sets the text (cut to the limit) without raising onEndEdit.
    void SetText(std::string value);
    bool IsFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    static void Describe(FieldList<InputField>& f);

    void OnPointerClick(Vec2 canvasPos) override;

  protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnHidden() override;
    void OnDestroyed() override;

  private:
    void Refresh();
    void EndEdit();
    void Unsubscribe();

    bool focused_ = false;
    int pressHandler_ = 0;
};

// UTF-8 helpers for text entry.
size_t Utf8Length(const std::string& s);
void Utf8PopBack(std::string& s);
// Keeps the first `count` code points.
void Utf8Truncate(std::string& s, size_t count);

}  // namespace engine
