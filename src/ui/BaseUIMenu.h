#pragma once
// Bases of the game's UI components: every screen and popup derives from BaseUIMenu.

#include <string>

#include "common/BaseUIComp.h"
#include "engine/core/Args.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"
#include "ui/UIConfig.h"

class BaseUIMenu : public BaseUIComp {
  public:
    // The layer the screen belongs to; a value of its template.
    ::UILayer UILayer = ::UILayer::Menu;
    // The screen's name, written by the screen manager when it first creates the screen.
    std::string UIID;

    // Called by the screen manager every time the screen is opened.
    virtual void Init(const engine::Args& initParams);
    // Hides the screen. Screens call it at the end of their closing animation.
    virtual void Close();
    // The back key while this is the top screen (see CanvasManager::TopScreen). The base does
    // nothing; popups close as their close button does.
    virtual void OnBackClick();

    template <class Self>
    static void Describe(engine::FieldList<Self>& f) {
        f.Field("UILayer", &BaseUIMenu::UILayer);
    }
};
