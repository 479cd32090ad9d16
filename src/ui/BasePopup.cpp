/*
 * Moves a popup's box in and out under one flag, IsAnimRuning. OpenAnimated and CloseAnimated
 * raise it, OnOpened and the closing callback lower it, and AcceptTap turns taps away in between.
 * Both callbacks reach the popup through a Ref, so an animation that outlives it does nothing.
 */
#include "ui/BasePopup.h"

#include <string>
#include <utility>

#include "common/SoundManager.h"
#include "engine/core/Log.h"
#include "engine/render/Graphic.h"
#include "engine/scene/Node.h"

void BasePopup::OpenAnimated(std::string_view noAnimWarning) {
    IsAnimRuning = true;
    if (!Anim) {
        if (!noAnimWarning.empty()) engine::Log::Warning(std::string(noAnimWarning));
        OnOpened();
        return;
    }
    // The popup may be destroyed while its box still grows (a scene change, say).
    engine::Ref<BasePopup> self(this);
    Anim->Open([self] {
        if (BasePopup* popup = self.Get()) popup->OnOpened();
    });
}

// An override has to call this or lower the flag itself, or AcceptTap refuses every later tap.
void BasePopup::OnOpened() {
    IsAnimRuning = false;
}

bool BasePopup::AcceptTap() {
    if (IsAnimRuning) return false;
    if (SoundManager::Ins) SoundManager::Ins->PlayButtonSFX();
    return true;
}

void BasePopup::CloseAnimated(std::function<void()> then) {
    IsAnimRuning = true;
    engine::Ref<BasePopup> self(this);
    auto closed = [self, then = std::move(then)] {
        BasePopup* popup = self.Get();
        if (!popup) return;
        popup->Close();
        // Lowered before `then` runs, so a `then` that reopens this popup keeps the guard it has
        // just raised.
        popup->IsAnimRuning = false;
        if (then) then();
    };
    if (Anim)
        Anim->Close(std::move(closed));
    else
        closed();
}

void BasePopup::ShowButtonFace(engine::Button* button, const std::vector<std::string>& sprites,
                               const std::vector<engine::Color>& colors, size_t index) {
    if (!button) return;
    engine::Node* lipNode = button->GetNode().Find("Lip");
    for (engine::Image* image : {dynamic_cast<engine::Image*>(button->targetGraphic),
                                 lipNode ? lipNode->GetComponent<engine::Image>() : nullptr}) {
        if (!image) continue;
        // With two sprites and one colour, index 1 changes the picture and keeps the tint.
        if (index < sprites.size()) image->SetSprite(sprites[index]);
        if (index < colors.size()) image->SetColor(colors[index]);
    }
}
