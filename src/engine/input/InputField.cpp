/*
 * Edits a line of UTF-8 text while focused. Focus subscribes to the press notice of Input, and
 * each frame then applies that frame's Backspace and typed bytes to a copy, which goes through
 * SetText for the limit, the display and the change notice. Edits end through EndEdit, which
 * raises onEndEdit once per focus.
 */
#include "engine/input/InputField.h"

#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace engine {
namespace {
bool IsContinuation(unsigned char c) {
    // Continuation bytes have the top bits 10: 0xA9 masks to 0x80 and matches, while the lead byte
    // 0xC3 masks to 0xC0.
    return (c & 0xC0) == 0x80;
}
}  // namespace

size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += IsContinuation(c) ? 0 : 1;
    return n;
}

void Utf8PopBack(std::string& s) {
    while (!s.empty() && IsContinuation(static_cast<unsigned char>(s.back()))) s.pop_back();
    // The loop removed the trailing bytes; this removes the lead byte, or a plain ASCII character.
    if (!s.empty()) s.pop_back();
}

void Utf8Truncate(std::string& s, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(s[i]))) continue;
        // Cuts only where a code point starts: bytes 61 C3 A9 62 with a count of 2 are cut at
        // index 3.
        if (seen++ == count) {
            s.resize(i);
            return;
        }
    }
}

void InputField::Describe(FieldList<InputField>& f) {
    f.Field("text", &InputField::text);
    f.Field("textComponent", &InputField::textComponent);
    f.Field("placeholder", &InputField::placeholder);
    f.Field("characterLimit", &InputField::characterLimit);
    f.Field("interactable", &InputField::interactable);
}

void InputField::OnCreated() {
    if (characterLimit < 0) characterLimit = 0;
    if (characterLimit > 0) Utf8Truncate(text, static_cast<size_t>(characterLimit));
    Refresh();
}

void InputField::SetText(std::string value) {
    if (characterLimit > 0) Utf8Truncate(value, static_cast<size_t>(characterLimit));
    // Compared after the cut, so typing at the limit raises no change, and OnFrame can call this
    // every frame.
    if (value == text) return;
    text = std::move(value);
    Refresh();
    onValueChanged.Raise(text);
}

void InputField::OnPointerClick(Vec2) {
    if (interactable) ActivateInputField();
}

void InputField::ActivateInputField() {
    if (focused_ || !IsActiveAndEnabled()) return;
    focused_ = true;
    // A press on anything else ends the edit.
    pressHandler_ = GetWorld().Service<Input>().PointerPressed.Subscribe(
        this, [](InputField& field, Component* on) {
            if (on != &field) field.EndEdit();
        });
    Refresh();
}

void InputField::DeactivateInputField() {
    EndEdit();
}

void InputField::EndEdit() {
    if (!focused_) return;
    // Cleared before the notice, so a listener that hides the field does not end the edit twice.
    focused_ = false;
    Unsubscribe();
    Refresh();
    onEndEdit.Raise(text);
}

void InputField::Unsubscribe() {
    if (!pressHandler_) return;
    if (auto* input = GetWorld().FindService<Input>()) input->PointerPressed -= pressHandler_;
    pressHandler_ = 0;
}

void InputField::OnFrame() {
    if (!focused_) return;
    const Input& input = GetWorld().Service<Input>();
    std::string value = text;
    // Backspace applies before this frame's typed text, whatever order they arrived in.
    if (input.GetKeyDown(Key::Backspace)) Utf8PopBack(value);
    bool finish = input.GetKeyDown(Key::Enter) || input.GetKeyDown(Key::Escape);
    for (char c : input.TextThisFrame()) {
        if (c == '\n') finish = true;
        // Control characters never belong in a one-line field.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) value += c;
    }
    // Stored before ending, so onEndEdit carries the final text.
    SetText(std::move(value));
    if (finish) EndEdit();
}

void InputField::OnHidden() {
    EndEdit();
}

void InputField::OnDestroyed() {
    Unsubscribe();
}

void InputField::Refresh() {
    // The caret is only in the displayed string, never in `text`.
    if (textComponent) textComponent->SetText(focused_ ? text + "|" : text);
    if (placeholder) placeholder->GetNode().SetActive(text.empty() && !focused_);
}

}  // namespace engine
