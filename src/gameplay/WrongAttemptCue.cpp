/*
 * Plays the wrong-attempt sound and swings a level's root node sideways with a tween. The
 * component is added to the level on first use and reused afterwards, so one rest position and one
 * tween handle serve each repeat.
 */
#include "gameplay/WrongAttemptCue.h"

#include <cmath>

#include "common/SoundManager.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

void WrongAttemptCue::Play(engine::Node& level) {
    if (SoundManager::Ins) SoundManager::Ins->PlaySFX(SoundEffect::NotThis, false);
    auto* cue = level.GetComponent<WrongAttemptCue>();
    if (!cue) cue = level.AddComponent<WrongAttemptCue>();
    cue->Shake();
}

void WrongAttemptCue::Shake() {
    engine::Node& node = GetNode();
    if (shake_.IsActive())
        Settle();  // back to rest first, so the new shake swings around the same place
    else
        rest_ = node.AnchoredPosition();
    shake_ = engine::Tween::Float(
                 GetWorld(), 0, 1, kShakeSeconds,
                 [this](float t) {
                     // Three sine swings under a linear fade: at t = 1/12 the sine peaks and the
                     // offset is 22 * 11/12, about 20 units; at t = 1 it is zero.
                     const float swing = std::sin(t * 2 * 3.14159265f * kSwings) * (1 - t);
                     GetNode().SetAnchoredPosition({rest_.x + swing * kShakeWidth, rest_.y});
                 })
                 .SetEase(engine::Ease::Linear)
                 .SetTarget(this)
                 .OnComplete([this] { GetNode().SetAnchoredPosition(rest_); });
}

void WrongAttemptCue::Settle() {
    shake_.Kill();
    shake_ = {};
    GetNode().SetAnchoredPosition(rest_);
}

// Hidden in mid-shake, the level would otherwise keep its sideways offset.
void WrongAttemptCue::OnHidden() {
    if (shake_.IsActive()) Settle();
}

// The tween's callbacks capture this component, so they must not outlive it.
void WrongAttemptCue::OnDestroyed() {
    shake_.Kill();
}
