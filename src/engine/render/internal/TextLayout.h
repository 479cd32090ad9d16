#pragma once
// Lays out a text that mixes the text font with colour emoji: which pieces come from which font,
// and where the lines break. Knows nothing of pixels; the renderer says which font has a
// character and how wide a piece is, so the rules can be checked without drawing.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::textlayout {

// A piece of text drawn from one font. Emoji runs hold one emoji sequence each (a base with its
// variation selectors, skin tones and zero-width-joined partners, or a flag's pair of letters).
struct Run {
    std::string utf8;
    bool emoji = false;
    bool operator==(const Run&) const = default;
};

struct FontCoverage {
    std::function<bool(char32_t)> text;   // the text font draws this character
    std::function<bool(char32_t)> emoji;  // the colour emoji font draws it
};

struct Runs {
    std::vector<Run> runs;
    std::vector<char32_t> missing;  // characters neither font draws, each once, in order
    bool HasEmoji() const;
};

// Characters the text font lacks go to the emoji font when it has them; so does a character
// followed by U+FE0F (asked for in emoji style) when the emoji font has it. Anything else stays
// in the text font, which draws what it can. Neighbouring text pieces are merged.
Runs SplitRuns(std::string_view utf8, const FontCoverage& fonts);

// Width in pixels of a run as it will be drawn.
using MeasureRun = std::function<int(const Run&)>;

struct Line {
    std::vector<Run> runs;  // neighbours of the same kind are merged
    int width = 0;
};

// Lines no wider than `wrapWidth` pixels (0: break only at '\n'). Lines break at spaces, which
// are dropped there; a word longer than a whole line is broken between characters, never
// inside an emoji sequence. Always at least one line.
std::vector<Line> BreakLines(const std::vector<Run>& runs, int wrapWidth,
                             const MeasureRun& measure);

// The next code point of `utf8` from `at`, which moves past it. Bytes that are not UTF-8 come
// back one at a time as U+FFFD.
char32_t NextCodePoint(std::string_view utf8, size_t& at);

}  // namespace engine::textlayout
