#pragma once
// The game's sound effects, by their place in the start scene's `sfxClips` list. This is the one
// table of effect numbers: a new effect is a new entry here and a clip at the same place in the
// list (a test checks that every entry has its clip).

enum class SoundEffect : int {
    Click = 0,
    Drawing = 1,  // loops while a line is drawn
    Erasing = 2,  // loops while the eraser rubs
    Success = 3,  // a level won, an item found
    Lamp = 4,     // lamps added to the balance
    Unused = 5,   // an empty slot kept so that the numbers after it stay where saved data expects
    WheelSpin = 6,
    NotThis = 7,  // an attempt that does not count
    Count
};

// The effects that must have a sound (every entry but the empty slot).
constexpr bool SoundEffectHasClip(SoundEffect effect) {
    return effect != SoundEffect::Unused;
}
