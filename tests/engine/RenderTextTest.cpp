// Texts that mix words with colour emoji: how they are split between the two fonts, where their
// lines break, and what the renderer puts on the screen for them.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/EmojiAtlasPrefetch.h"
#include "engine/render/Graphic.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "engine/render/internal/TextLayout.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using engine::PixelImage;
using engine::Vec2;
using TextRun = engine::textlayout::Run;

namespace {

// --- splitting and breaking, with made-up fonts ---------------------------------------------

// The text font has ASCII, é, the plain heart and the joiners; the emoji font has a few emoji,
// the heart, and the digit 1 (for keycaps).
bool MadeUpTextFont(char32_t c) {
    return (c >= 0x20 && c < 0x7F) || c == 0xE9 || c == 0x2764 || c == 0xFE0F || c == 0x200D;
}
bool MadeUpEmojiFont(char32_t c) {
    const char32_t has[] = {0x1F4A1, 0x2764, 0x1F468, 0x1F469, 0x1F467, 0x1F1EB,
                            0x1F1F7, '1',    0x1F44D, 0x1F3FD, 0x20E3};
    return std::find(std::begin(has), std::end(has), c) != std::end(has);
}
engine::textlayout::Runs Split(const std::string& text) {
    return engine::textlayout::SplitRuns(text, {MadeUpTextFont, MadeUpEmojiFont});
}

TEST(TextLayoutTest, CharactersGoToTheFontThatHasThem) {
    struct Case {
        const char* text;
        std::vector<TextRun> runs;
        std::vector<char32_t> missing;
    };
    const Case cases[] = {
        {"Lamp 20 café", {{"Lamp 20 café", false}}, {}},
        {"💡 20", {{"💡", true}, {" 20", false}}, {}},
        {"a💡💡b", {{"a", false}, {"💡", true}, {"💡", true}, {"b", false}}, {}},
        // The plain heart stays in the text font unless emoji style is asked for.
        {"❤ 3", {{"❤ 3", false}}, {}},
        {"❤️ 3", {{"❤️", true}, {" 3", false}}, {}},
        {"1️⃣ and 1", {{"1️⃣", true}, {" and 1", false}}, {}},
        {"👨‍👩‍👧!", {{"👨‍👩‍👧", true}, {"!", false}}, {}},
        {"👍🏽ok", {{"👍🏽", true}, {"ok", false}}, {}},
        {"🇫🇷🇫🇷", {{"🇫🇷", true}, {"🇫🇷", true}}, {}},
        // A joiner after a letter glues nothing to it.
        {"x\u200D💡", {{"x\u200D", false}, {"💡", true}}, {}},
        {"Key 𓂀 𓂀 ☃", {{"Key 𓂀 𓂀 ☃", false}}, {0x13080, 0x2603}},
        {"💡\n20", {{"💡", true}, {"\n20", false}}, {}},
        {"bad \xFF byte", {{"bad \xFF byte", false}}, {0xFFFD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto split = Split(c.text);
        EXPECT_EQ(split.runs, c.runs);
        EXPECT_EQ(split.missing, c.missing);
        EXPECT_EQ(split.HasEmoji(), std::any_of(c.runs.begin(), c.runs.end(),
                                                [](const TextRun& r) { return r.emoji; }));
    }
}

TEST(TextLayoutTest, BadUtf8ComesBackOneByteAtATime) {
    struct Case {
        const char* bytes;
        char32_t first;
        size_t length;
    };
    const Case cases[] = {
        {"A", 'A', 1},
        {"é", 0xE9, 2},
        {"💡", 0x1F4A1, 4},
        {"\xFF", 0xFFFD, 1},
        {"\xE2\x82", 0xFFFD, 1},          // cut short
        {"\xC0\x80", 0xFFFD, 1},          // overlong
        {"\xE0\x80\xAF", 0xFFFD, 1},      // overlong
        {"\xED\xA0\x80", 0xFFFD, 1},      // a surrogate half
        {"\xF4\x90\x80\x80", 0xFFFD, 1},  // past U+10FFFF
        {"\xE2(x", 0xFFFD, 1},
    };
    for (const Case& c : cases) {
        size_t at = 0;
        EXPECT_EQ(engine::textlayout::NextCodePoint(c.bytes, at), c.first) << c.bytes;
        EXPECT_EQ(at, c.length) << c.bytes;
    }
}

// Ten pixels a letter, fifteen an emoji: lines written with '|' between them.
std::string Broken(const std::string& text, int wrap, std::vector<int>* widths = nullptr) {
    const auto measure = [](const TextRun& run) {
        int n = 0;
        for (size_t at = 0; at < run.utf8.size(); ++n)
            engine::textlayout::NextCodePoint(run.utf8, at);
        return (run.emoji ? 15 : 10) * n;
    };
    std::string out;
    const auto lines = engine::textlayout::BreakLines(Split(text).runs, wrap, measure);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '|';
        for (const TextRun& run : lines[i].runs) out += run.utf8;
        if (widths) widths->push_back(lines[i].width);
    }
    return out;
}

TEST(TextLayoutTest, LinesBreakAtSpacesAndLongWordsBetweenCharacters) {
    struct Case {
        const char* text;
        int wrap;
        const char* lines;
    };
    const Case cases[] = {
        {"ab cd", 0, "ab cd"},
        {"ab cd", 50, "ab cd"},  // exactly full
        {"ab cd", 40, "ab|cd"},
        {"ab   cd", 40, "ab|cd"},  // the spaces at a break are dropped
        {"  ab", 0, "  ab"},
        {"💡 ab cd", 45, "💡 ab|cd"},
        {"ab💡 cd", 35, "ab💡|cd"},  // a word keeps its emoji
        {"abcdefgh", 30, "abc|def|gh"},
        {"💡💡💡", 35, "💡💡|💡"},
        {"👨‍👩‍👧👨‍👩‍👧", 20,
         "👨‍👩‍👧|👨‍👩‍👧"},  // never inside a sequence
        {"ab\ncd", 0, "ab|cd"},
        {"ab\n\ncd", 0, "ab||cd"},
        {"ab \ncd", 100, "ab|cd"},
        {"\ncd", 0, "|cd"},
    };
    for (const Case& c : cases) EXPECT_EQ(Broken(c.text, c.wrap), c.lines) << c.text;

    std::vector<int> widths;
    EXPECT_EQ(Broken("💡 ab cd", 45, &widths), "💡 ab|cd");
    EXPECT_EQ(widths, (std::vector<int>{45, 20}));
    widths.clear();
    EXPECT_EQ(Broken("", 0, &widths), "");
    EXPECT_EQ(widths, (std::vector<int>{0}));
}

// --- what the renderer draws ----------------------------------------------------------------

using testing_support::kCream;

bool IsYellow(const uint8_t* p) {
    return p[0] > 200 && p[1] > 160 && p[2] < 100;
}
bool IsRed(const uint8_t* p) {
    return p[0] > 180 && p[1] < 90 && p[2] < 90;
}
bool IsInk(const uint8_t* p) {
    return p[0] < 110 && p[1] < 110 && p[2] < 140;
}
bool IsBackground(const uint8_t* p) {
    return std::abs(p[0] - kCream.r) + std::abs(p[1] - kCream.g) + std::abs(p[2] - kCream.b) < 40;
}

// Where the pixels of one kind lie, in canvas units (y up).
struct Ink {
    int count = 0;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    float sumX = 0, sumY = 0;
    float CentreX() const { return sumX / static_cast<float>(count); }
    float CentreY() const { return sumY / static_cast<float>(count); }
};

// Only pixels right of `fromX` count.
Ink Find(const PixelImage& image, const std::function<bool(const uint8_t*)>& kind,
         float fromX = -1e9f) {
    const auto viewport = engine::Letterbox(image.width, image.height);
    Ink ink;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (!kind(image.At(x, y))) continue;
            const Vec2 p = viewport.ToCanvas({static_cast<float>(x), static_cast<float>(y)});
            if (p.x < fromX) continue;
            ++ink.count;
            ink.sumX += p.x;
            ink.sumY += p.y;
            ink.minX = std::min(ink.minX, p.x);
            ink.maxX = std::max(ink.maxX, p.x);
            ink.minY = std::min(ink.minY, p.y);
            ink.maxY = std::max(ink.maxY, p.y);
        }
    return ink;
}

class RenderTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Node* canvas = testing_support::AddTestCanvas(*tw);
        engine::Node* node = tw->CreateNode("Label", canvas);
        node->Layout().sizeDelta = {800, 400};
        text = node->AddComponent<engine::Text>();
        text->fontSize = 64;
        text->color = {0.176f, 0.165f, 0.290f, 1};  // ink
    }
    PixelImage Frame() { return testing_support::RenderFrame(*tw, out); }

    testing_support::TestWorld tw;
    engine::Text* text = nullptr;
    engine::OffscreenRenderer out{540, 960};  // half size: a pixel is two canvas units
};

TEST_F(RenderTextTest, EmojiInATextKeepTheirColoursBesideTheWords) {
    struct Case {
        const char* text;
        engine::Color color;
        bool (*emojiColour)(const uint8_t*);
        bool (*textColour)(const uint8_t*);
        bool emojiFirst;
    };
    const engine::Color ink{0.176f, 0.165f, 0.290f, 1};
    const Case cases[] = {
        {"💡 20", ink, IsYellow, IsInk, true},
        {"Hint 💡", ink, IsYellow, IsInk, false},
        {"🔒 Locked", ink, IsYellow, IsInk, true},
        {"❤️ 3", ink, IsRed, IsInk, true},
        // The tint colours the words only.
        {"💡 20", {1, 0, 0, 1}, IsYellow, IsRed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        text->text = c.text;
        text->color = c.color;
        const PixelImage image = Frame();
        const Ink emoji = Find(image, c.emojiColour);
        // 64 units are 32 pixels here: an emoji of about 37 × 35, half of it in its colour.
        EXPECT_GT(emoji.count, 250);
        EXPECT_LT(emoji.maxX - emoji.minX, 90);
        const Ink words = Find(image, c.textColour);
        ASSERT_GT(words.count, 30);
        EXPECT_EQ(words.CentreX() > emoji.CentreX(), c.emojiFirst);
        // Both sit on one line.
        EXPECT_NEAR(words.CentreY(), emoji.CentreY(), 20);
    }
}

// The window decodes the atlas on a worker before its first frame: the emoji drawn from that
// decode are the ones the renderer would have decoded itself, and a decode started for other
// assets is never taken.
TEST_F(RenderTextTest, AnAtlasDecodedAheadDrawsTheSameEmoji) {
    text->text = "💡 20 ❤️";
    const PixelImage decodedByTheRenderer = Frame();

    testing_support::TestWorld ahead;
    auto& prefetch = ahead->Service<engine::EmojiAtlasPrefetch>();
    prefetch.Start(ahead->GetResources().ReaderHandle());
    EXPECT_TRUE(prefetch.For(ahead->GetResources().ReaderHandle().get()).valid());
    EXPECT_FALSE(prefetch.For(tw->GetResources().ReaderHandle().get()).valid())
        << "another world's assets";
    engine::Node* canvas = testing_support::AddTestCanvas(*ahead);
    engine::Node* node = ahead->CreateNode("Label", canvas);
    node->Layout().sizeDelta = {800, 400};
    auto* label = node->AddComponent<engine::Text>();
    label->fontSize = text->fontSize;
    label->color = text->color;
    label->text = text->text;
    engine::OffscreenRenderer aheadOut{540, 960};
    const PixelImage decodedAhead = testing_support::RenderFrame(*ahead, aheadOut);

    ASSERT_EQ(decodedAhead.width, decodedByTheRenderer.width);
    ASSERT_EQ(decodedAhead.height, decodedByTheRenderer.height);
    EXPECT_TRUE(decodedAhead.rgba == decodedByTheRenderer.rgba);
    EXPECT_GT(Find(decodedAhead, IsYellow).count, 250) << "the bulb is drawn";
}

TEST_F(RenderTextTest, MixedTextSitsWhereItsAnchorSays) {
    text->text = "💡 20";
    for (int anchor = 0; anchor < 9; ++anchor) {
        text->alignment = static_cast<engine::TextAnchor>(anchor);
        const PixelImage image = Frame();
        const Ink all = Find(image, [](const uint8_t* p) { return !IsBackground(p); });
        ASSERT_GT(all.count, 0) << anchor;
        const float wantX[3] = {-400, 0, 400}, wantY[3] = {200, 0, -200};
        // The ink's edge (or middle) against the box's, within a few units of font bearing.
        const float x = anchor % 3 == 0   ? all.minX
                        : anchor % 3 == 1 ? (all.minX + all.maxX) / 2
                                          : all.maxX;
        const float y = anchor / 3 == 0   ? all.maxY
                        : anchor / 3 == 1 ? (all.minY + all.maxY) / 2
                                          : all.minY;
        EXPECT_NEAR(x, wantX[anchor % 3], 24) << "anchor " << anchor;
        EXPECT_NEAR(y, wantY[anchor / 3], 24) << "anchor " << anchor;
        EXPECT_GT(Find(image, IsYellow).count, 250) << anchor;
    }
}

TEST_F(RenderTextTest, LinesOfAMixedTextAlignWithEachOther) {
    struct Case {
        engine::TextAnchor anchor;
        float lampX;  // centre of the short first line
    };
    const Case cases[] = {
        {engine::TextAnchor::UpperLeft, -380},
        {engine::TextAnchor::MiddleCenter, 0},
        {engine::TextAnchor::LowerRight, 380},
    };
    text->text = "💡\nA longer line below";
    for (const Case& c : cases) {
        text->alignment = c.anchor;
        const Ink lamp = Find(Frame(), IsYellow);
        ASSERT_GT(lamp.count, 250) << static_cast<int>(c.anchor);
        EXPECT_NEAR(lamp.CentreX(), c.lampX, 20) << static_cast<int>(c.anchor);
    }
}

TEST_F(RenderTextTest, MixedLineWrapsInsideItsBox) {
    struct Case {
        bool wrap;
        bool insideBox;
        bool severalLines;
    };
    const Case cases[] = {{true, true, true}, {false, false, false}};
    text->text = "💡 Find the hidden key 💡";
    text->GetNode().SetSizeDelta({300, 600});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrap ? "wrapped" : "one line");
        text->wrap = c.wrap;
        const PixelImage image = Frame();
        const Ink all = Find(image, [](const uint8_t* p) { return !IsBackground(p); });
        const Ink yellow = Find(image, IsYellow);
        EXPECT_EQ(all.minX >= -150 && all.maxX <= 150, c.insideBox) << all.minX << ".." << all.maxX;
        // Each of the two lamps on its own line when wrapped: yellow far apart vertically.
        EXPECT_EQ(yellow.maxY - yellow.minY > 100, c.severalLines);
        EXPECT_EQ(all.maxY - all.minY > 150, c.severalLines);
        EXPECT_GT(Find(image, IsInk).count, 300);
    }
}

TEST_F(RenderTextTest, OutlineGoesAroundTheWordsNotTheEmoji) {
    text->text = "💡 HINT";
    text->bold = true;
    text->color = engine::Color::White();
    text->outlineColor = {1, 0, 0, 1};
    text->outlineWidth = 6;
    const PixelImage image = Frame();
    const Ink yellow = Find(image, IsYellow);
    const Ink red = Find(image, IsRed);
    ASSERT_GT(yellow.count, 250);
    ASSERT_GT(red.count, 200);
    EXPECT_GT(red.minX, yellow.maxX) << "no rim around the lamp";
    // The white letters lie over their rim, which shows on every side of them (the lamp's
    // own white shine is left of them).
    const Ink white = Find(
        image, [](const uint8_t* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; },
        yellow.maxX);
    ASSERT_GT(white.count, 200);
    // Six units of outline; a rim shifted off the letters shows on one side only.
    EXPECT_LT(red.minX, white.minX - 4);
    EXPECT_GT(red.maxX, white.maxX + 4);
    EXPECT_LT(red.minY, white.minY - 4);
    EXPECT_GT(red.maxY, white.maxY + 4);
}

TEST_F(RenderTextTest, NewStringsRedrawAndAlphaFadesTheEmoji) {
    text->text = "💡 1";
    const PixelImage one = Frame();
    text->text = "💡 7";
    const PixelImage seven = Frame();
    EXPECT_GT(engine::Compare(one, seven).differingShare, 0.0001);
    text->color.a = 0.5f;
    const PixelImage faded = Frame();
    EXPECT_EQ(Find(faded, IsYellow).count, 0) << "half yellow over cream is pale";
    EXPECT_GT(
        Find(faded, [](const uint8_t* p) { return p[0] > 230 && p[1] > 190 && p[2] < 150; }).count,
        100);
    text->color.a = 1;
    text->text = "💡 1";
    EXPECT_EQ(engine::Compare(Frame(), one).differingShare, 0);
}

TEST_F(RenderTextTest, MissingGlyphsWarnOncePerText) {
    struct Case {
        const char* text;
        int warnings;
    };
    const Case cases[] = {
        {"Key 𓂀", 1},
        {"💡 𓂀", 1},
        {"Café ❤ 💡", 0},
        {"Plain", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::LogCapture log;
        text->text = c.text;
        text->fontSize = 64;
        const PixelImage first = Frame();
        Frame();
        text->fontSize = 80;  // drawn anew at another size
        Frame();
        EXPECT_EQ(log.CountContaining("no font draws"), c.warnings) << log.Text();
        if (c.warnings > 0) {
            EXPECT_TRUE(log.HasContaining("U+13080")) << log.Text();
        }
        EXPECT_GT(Find(first, [](const uint8_t* p) { return !IsBackground(p); }).count, 100);
    }
}

}  // namespace

namespace {

// Screens are checked for texts that do not fit their boxes: a word too long for a narrow box,
// or more wrapped lines than the box is high, is reported with the node's name; a text that fits
// is not, and each frame reports afresh.
TEST(TextOverflowTest, TextsLargerThanTheirBoxesAreReported) {
    testing_support::TestWorld tw;
    engine::Node* canvas = testing_support::AddTestCanvas(*tw);
    auto add = [&](const char* name, const char* text, Vec2 size, bool wrap) {
        engine::Node* node = tw->CreateNode(name, canvas);
        node->Layout().sizeDelta = size;
        auto* t = node->AddComponent<engine::Text>();
        t->text = text;
        t->fontSize = 52;
        t->wrap = wrap;
        return t;
    };
    add("Fits", "PLAY", {400, 80}, false);
    engine::Text* wide = add("TooWide", "A LONG BUTTON LABEL", {200, 80}, false);
    add("TooTall", "one two three four five six seven eight", {240, 70}, true);
    engine::OffscreenRenderer out(540, 960);
    ASSERT_TRUE(out.Ok());
    testing_support::RenderFrame(*tw, out);
    std::vector<std::string> names;
    for (const auto& o : out.GetRenderer()->TextOverflows()) names.push_back(o.node);
    EXPECT_EQ(names, (std::vector<std::string>{"TooWide", "TooTall"}));

    wide->text = "OK";
    tw->Find("Canvas/TooTall")->SetActive(false);
    testing_support::RenderFrame(*tw, out);
    EXPECT_TRUE(out.GetRenderer()->TextOverflows().empty());
}

}  // namespace
