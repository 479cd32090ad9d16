/*
 * Turns UTF-8 text into pieces for one of two fonts, then packs those pieces into lines. SplitRuns
 * decodes characters, groups the ones that must stay together and picks a font for each group.
 * BreakLines cuts such runs into words and hands them to a LineBuilder, which holds the line being
 * filled and its width so far. Widths come from the caller's measuring function, and both stages
 * step through characters with NextCodePoint.
 */
#include "engine/render/internal/TextLayout.h"

#include <algorithm>

namespace engine::textlayout {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kEmojiStyle = 0xFE0F;

// Characters that only change the one before them: text/emoji style selectors, the keycap
// frame, skin tones and the tag letters of subdivision flags.
bool ModifiesPrevious(char32_t c) {
    return c == 0xFE0E || c == kEmojiStyle || c == 0x20E3 || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F);
}

bool IsRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Controls and joiners are not glyphs a font is expected to have.
bool NeedsNoGlyph(char32_t c) {
    return c < 0x20 || c == 0x7F || c == kZeroWidthJoiner || ModifiesPrevious(c);
}

// Emoji neighbours merge here too, so a run in a finished line may hold several sequences.
void Append(std::vector<Run>& runs, const Run& run) {
    if (!runs.empty() && runs.back().emoji == run.emoji)
        runs.back().utf8 += run.utf8;
    else
        runs.push_back(run);
}

// Builds lines piece by piece; `wrap` 0 never breaks.
class LineBuilder {
  public:
    // The measuring function is held by reference and must outlive the builder.
    LineBuilder(int wrap, const MeasureRun& measure) : wrap_(wrap), measure_(measure) {}

    // A word and the spaces before it.
    void Place(const std::vector<Run>& word, const std::string& spaces) {
        if (word.empty()) return;
        const int spaceWidth = spaces.empty() ? 0 : measure_({spaces, false});
        int wordWidth = 0;
        for (const Run& piece : word) wordWidth += measure_(piece);
        // With wrap 100, a line at 60 and a space of 5, a word of 35 still fits; one of 36 starts
        // the next line and its spaces are dropped.
        if (wrap_ <= 0 || width_ + spaceWidth + wordWidth <= wrap_) {
            if (!spaces.empty()) Add({spaces, false}, spaceWidth);
            for (const Run& piece : word) Add(piece, measure_(piece));
            return;
        }
        // An empty line is not ended, or a first word that is too wide would leave a blank line
        // above it.
        if (!current_.empty()) EndLine();
        if (wordWidth <= wrap_) {
            for (const Run& piece : word) Add(piece, measure_(piece));
            return;
        }
        for (const Run& piece : word) PlaceByCharacter(piece);
    }

    void EndLine() {
        lines_.push_back({std::move(current_), 0});
        current_.clear();
        width_ = 0;
    }

    std::vector<Line> Finish() {
        // Runs even when nothing is pending, so empty text gives one line and a final '\n' gives
        // an empty last line.
        EndLine();
        // Widths are taken from the merged runs, not from the sum of pieces used while wrapping.
        for (Line& line : lines_)
            for (const Run& run : line.runs) line.width += measure_(run);
        return std::move(lines_);
    }

  private:
    void Add(const Run& run, int width) {
        Append(current_, run);
        width_ += width;
    }

    // A word too long for any line: as much as fits on each, an emoji sequence staying whole.
    void PlaceByCharacter(const Run& piece) {
        std::vector<Run> units;
        if (piece.emoji) {
            units.push_back(piece);
        } else {
            for (size_t at = 0; at < piece.utf8.size();) {
                const size_t start = at;
                NextCodePoint(piece.utf8, at);
                units.push_back({piece.utf8.substr(start, at - start), false});
            }
        }
        for (const Run& unit : units) {
            const int w = measure_(unit);
            // A unit wider than the wrap width still goes on an empty line, so each unit is
            // placed.
            if (!current_.empty() && width_ + w > wrap_) EndLine();
            Add(unit, w);
        }
    }

    int wrap_;
    const MeasureRun& measure_;
    std::vector<Line> lines_;
    std::vector<Run> current_;
    int width_ = 0;
};

}  // namespace

// `at` must be below the size of `s`. It moves at least one byte on each call, so loops over a
// text end.
char32_t NextCodePoint(std::string_view s, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t c = 0;
    // Leads 0xC0 and 0xC1 could only spell characters below 0x80, so refusing them here leaves no
    // overlong two-byte form to check later.
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        c = lead & 0x07;
    } else {
        ++at;
        return kReplacement;
    }
    // A sequence that is cut short or broken gives up only its lead byte; the bytes after it are
    // decoded afresh.
    if (at + length > s.size()) {
        ++at;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        // Six bits per following byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
        c = (c << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return c;
}

bool Runs::HasEmoji() const {
    return std::any_of(runs.begin(), runs.end(), [](const Run& r) { return r.emoji; });
}

// Clusters are built first and merged afterwards, because a later style selector can still turn a
// text cluster into emoji.
Runs SplitRuns(std::string_view utf8, const FontCoverage& fonts) {
    Runs out;
    std::vector<Run> clusters;
    char32_t base = 0;      // first character of the last cluster
    bool lone = false;      // the last cluster is its base alone
    bool joining = false;   // the last cluster ends in a zero-width joiner
    bool halfFlag = false;  // the last cluster is one regional indicator letter
    for (size_t at = 0; at < utf8.size();) {
        const size_t start = at;
        const char32_t c = NextCodePoint(utf8, at);
        const std::string_view bytes = utf8.substr(start, at - start);
        Run* last = clusters.empty() ? nullptr : &clusters.back();
        // Two regional letters make one flag, and joining clears `halfFlag`, so four in a row give
        // two flags.
        const bool joins =
            last && ((ModifiesPrevious(c)) || (last->emoji && c == kZeroWidthJoiner) ||
                     (joining && fonts.emoji(c)) || (halfFlag && IsRegionalIndicator(c)));
        if (joins) {
            // Only a selector directly after its base changes the font, hence `lone`.
            if (c == kEmojiStyle && lone && !last->emoji && fonts.emoji(base)) last->emoji = true;
            last->utf8 += bytes;
            joining = c == kZeroWidthJoiner;
            lone = halfFlag = false;
            continue;
        }
        // The text font wins when both fonts have the character.
        const bool inText = fonts.text(c) || NeedsNoGlyph(c);
        const bool emoji = !inText && fonts.emoji(c);
        if (!inText && !emoji &&
            std::find(out.missing.begin(), out.missing.end(), c) == out.missing.end())
            out.missing.push_back(c);
        clusters.push_back({std::string(bytes), emoji});
        base = c;
        lone = true;
        joining = false;
        halfFlag = emoji && IsRegionalIndicator(c);
    }
    for (Run& cluster : clusters) {
        if (!cluster.emoji && !out.runs.empty() && !out.runs.back().emoji)
            out.runs.back().utf8 += cluster.utf8;
        else
            out.runs.push_back(std::move(cluster));
    }
    return out;
}

std::vector<Line> BreakLines(const std::vector<Run>& runs, int wrapWidth,
                             const MeasureRun& measure) {
    LineBuilder lines(wrapWidth, measure);
    std::vector<Run> word;
    std::string spaces;
    // Spaces are kept while no word has followed them, so a run of several reaches the next word
    // whole.
    const auto endWord = [&] {
        lines.Place(word, spaces);
        if (!word.empty()) spaces.clear();
        word.clear();
    };
    for (const Run& run : runs) {
        if (run.emoji) {
            word.push_back(run);  // kept apart: a long word may break between two sequences
            continue;
        }
        // Going byte by byte is sound because no byte of a multi-byte UTF-8 character equals a
        // space or '\n'.
        for (const char ch : run.utf8) {
            if (ch == ' ' || ch == '\n') {
                endWord();
                if (ch == ' ') {
                    spaces += ' ';
                } else {
                    spaces.clear();
                    lines.EndLine();
                }
            } else if (word.empty() || word.back().emoji) {
                // Text touching an emoji stays in the same word as a separate piece, so no line
                // break is preferred between them.
                word.push_back({std::string(1, ch), false});
            } else {
                word.back().utf8 += ch;
            }
        }
    }
    // Places the last word; spaces at the end of the text have no word after them and are dropped.
    endWord();
    return lines.Finish();
}

}  // namespace engine::textlayout
