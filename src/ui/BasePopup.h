#pragma once
// What every popup does around its box's grow-in and shrink-away: a guard that its buttons obey
// while the box moves, raised before the movement and lowered when it ends. A closing button
// that gets through hides the popup at the end of the shrink and only then goes on with its own
// action, so nothing of the popup can be tapped twice on the way out. Also the two chores every
// popup has with its buttons: wiring them to its handlers, and showing a state on their faces.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/Button.h"
#include "engine/scene/Fields.h"
#include "ui/BaseUIMenu.h"
#include "ui/PopupAnimControl.h"

class BasePopup : public BaseUIMenu {
  public:
    // The box's grow-in and shrink-away; a value of the popup's template.
    PopupAnimControl* Anim = nullptr;
    // Set while the box grows in or shrinks away; the buttons ignore taps meanwhile.
    bool IsAnimRuning = false;

    template <class Self>
    static void Describe(engine::FieldList<Self>& f) {
        BaseUIMenu::Describe(f);
        f.Field("Anim", &BasePopup::Anim);
    }

  protected:
    // Raises the guard and grows the box in; OnOpened runs once it has grown. A template without
    // Anim shows the popup as it is and OnOpened runs at once, after `noAnimWarning` is logged
    // when one is given.
    void OpenAnimated(std::string_view noAnimWarning = {});
    // What the end of the grow-in does. The base lowers the guard.
    virtual void OnOpened();
    // False while the guard is up. Otherwise plays the click, when there is a sound manager, and
    // lets the tap through.
    bool AcceptTap();
    // Raises the guard and shrinks the box away; at the end the popup is hidden, the guard
    // lowered and `then` run. Without Anim all of that happens at once.
    void CloseAnimated(std::function<void()> then = {});

    // Calls `handler` on this popup at each click of `button` for as long as the popup lives.
    // False, and nothing wired, for a button the template left out.
    template <class Self>
    bool WireButton(engine::Button* button, void (Self::*handler)()) {
        if (!button) return false;
        button->onClick.Subscribe(static_cast<Self*>(this), handler);
        return true;
    }
    // A button's face is its target graphic; its lip, a child "Lip" beneath the face, takes the
    // same picture and tint (a shade on the lip darkens it). An index past either list leaves
    // that part as it is.
    static void ShowButtonFace(engine::Button* button, const std::vector<std::string>& sprites,
                               const std::vector<engine::Color>& colors, size_t index);
};
