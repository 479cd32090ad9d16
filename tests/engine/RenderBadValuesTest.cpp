// Values no sane template holds (NaN and endless sizes, radii below zero, runaway polygons and
// texts) reach the renderer: each frame still draws what can be drawn, says so once, and costs
// no more than the screen.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using engine::Color;
using engine::Image;
using engine::Node;
using engine::PixelImage;
using engine::Vec2;

namespace {

// NaN compares false with every number under <, > and ==, so a limit written as one plain
// comparison can let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const Color kRedTint{1, 0, 0, 1};

using testing_support::kCream;
using testing_support::Rgb;
// kRedTint as eight-bit channels; the checks compare it exactly, so red must arrive neither
// blended nor shaded.
constexpr Rgb kRed{255, 0, 0};

// Each test builds nodes under one canvas, draws them through the same renderer and reads pixels
// back. Points are in canvas units from the middle of the screen with y upwards, four units to a
// pixel, so the screen ends at about 540 sideways and 960 up and down.
class RenderBadValuesTest : public ::testing::Test {
  public:  // the case tables build through these
    void SetUp() override { canvas = testing_support::AddTestCanvas(*tw); }
    // The bare node has a size but no graphic; Picture and Label add theirs, and the mask case
    // uses it as it is.
    Node* Box(Vec2 size) {
        Node* n = tw->CreateNode("Box", canvas);
        n->Layout().sizeDelta = size;
        return n;
    }
    // The tint starts red, so a case that needs the picture's own colours must set white
    // afterwards.
    Image* Picture(Vec2 size, std::string sprite) {
        auto* image = Box(size)->AddComponent<Image>();
        image->color = kRedTint;
        image->sprite = std::move(sprite);
        return image;
    }
    // The text is black because InkShare finds ink by darkness.
    engine::Text* Label(Vec2 size, std::string text) {
        auto* label = Box(size)->AddComponent<engine::Text>();
        label->text = std::move(text);
        label->color = {0, 0, 0, 1};
        return label;
    }
    PixelImage Frame() { return testing_support::RenderFrame(*tw, out); }
    static Rgb At(const PixelImage& image, Vec2 canvasPoint) {
        return testing_support::PixelAt(image, canvasPoint);
    }
    // Gives a share from 0 to 1 of the pixels whose red channel is below 0x80. Black text counts,
    // while a kRed shape does not, since its red is 255.
    static double InkShare(const PixelImage& image) {
        int ink = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) ink += image.At(x, y)[0] < 0x80 ? 1 : 0;
        return static_cast<double>(ink) / (image.width * image.height);
    }
    static bool HasInk(const PixelImage& image) { return InkShare(image) > 0; }

    testing_support::TestWorld tw;
    Node* canvas = nullptr;
    // A quarter of the canvas each way: 270 by 480 pixels make 129600, so a single inked pixel is
    // enough for HasInk.
    engine::OffscreenRenderer out{270, 480};
};

TEST_F(RenderBadValuesTest, ShapesOfOutlandishSizeDrawOnlyWhatTheScreenShows) {
    // The builder takes the fixture as an argument, so the table's lambdas need no capture; the
    // probe is one point in canvas units.
    struct Case {
        const char* name;
        std::function<void(RenderBadValuesTest&)> build;
        Vec2 probe;
        Rgb expected;
    };
    const Case cases[] = {
        {"rectangle far larger than the screen covers it",
         [](RenderBadValuesTest& t) {
             // 2.5e8 pixels a side still fits an int, but the area, 6.25e16, does not.
             t.Picture({1e9f, 1e9f}, "");
         },
         {500, 900},
         kRed},
        {"rectangle beyond the range of an int covers the screen",
         [](RenderBadValuesTest& t) {
             // Finite as a float, yet far past 2147483647. Converting such a float to int is
             // undefined in C++, so the limit has to be applied before the conversion.
             t.Picture({1e30f, 1e30f}, "shape:rect");
         },
         {-500, -900},
         kRed},
        {"endless circle covers the screen",
         [](RenderBadValuesTest& t) {
             t.Picture({1e9f, 1e9f}, "shape:circle");
         },
         {0, 0},
         kRed},
        {"rectangle of NaN size draws nothing",
         [](RenderBadValuesTest& t) {
             t.Picture({kNaN, kNaN}, "");
         },
         {0, 0},
         kCream},
        {"rectangle of endless size draws nothing",
         [](RenderBadValuesTest& t) {
             // Only the width is endless: one bad side must be enough to drop the whole shape,
             // though a height of 100 alone would cover the probe.
             t.Picture({std::numeric_limits<float>::infinity(), 100}, "");
         },
         {0, 0},
         kCream},
        {"ring of NaN width draws nothing",
         [](RenderBadValuesTest& t) {
             t.Picture({kNaN, 400}, "shape:ring");
         },
         {0, 0},
         kCream},
        {"sector of NaN sweep draws nothing",
         [](RenderBadValuesTest& t) {
             t.Picture({400, 400}, "shape:sector")->sectorSweep = kNaN;
         },
         {0, 0},
         kCream},
        {"NaN colour draws nothing",
         [](RenderBadValuesTest& t) {
             t.Picture({400, 400}, "")->color = {kNaN, 0, 0, kNaN};
         },
         {0, 0},
         kCream},
        {"corner radius below zero is a plain rectangle",
         [](RenderBadValuesTest& t) {
             // The probe lies 10 units inside both edges. A real radius of 50 would cut it away:
             // the arc's centre is at (150, 150), and the probe is about 56.6 from it. Red there
             // means a square corner.
             t.Picture({400, 400}, "shape:roundrect")->cornerRadius = -50;
         },
         {190, 190},
         kRed},
        {"fill amount below zero shows nothing",
         [](RenderBadValuesTest& t) {
             auto* image = t.Picture({400, 400}, "shape:circle");
             image->type = engine::ImageType::Filled;
             // Has to act as 0, not as a fill running the other way.
             image->fillAmount = -1;
         },
         {0, 0},
         kCream},
        {"fill amount above one shows everything",
         [](RenderBadValuesTest& t) {
             auto* image = t.Picture({400, 400}, "shape:rect");
             image->type = engine::ImageType::Filled;
             // Has to act as 1: the probe is 10 units short of the right edge at 200, so the fill
             // must reach nearly all the way.
             image->fillAmount = 7;
         },
         {190, 0},
         kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting down keeps the remaining indexes valid even if Destroy shortens the list at
        // once. The test comes before the decrement, so the unsigned index stops at 0 and an empty
        // canvas is skipped.
        for (size_t i = canvas->ChildCount(); i-- > 0;) canvas->Child(i)->Destroy();
        tw.Step();
        c.build(*this);
        // A failed EXPECT lets the loop go on, so one run reports every broken case, each under
        // its traced name.
        EXPECT_EQ(At(Frame(), c.probe), c.expected);
    }
}

// Far off but finite: the sizes and places a runaway tween or template can reach. Every one is
// clipped to the screen before any work per pixel or row, and no value overflows an int.
TEST_F(RenderBadValuesTest, HugeButFiniteGeometryIsClippedToTheScreen) {
    struct Case {
        const char* name;
        std::function<void(RenderBadValuesTest&)> build;
        Vec2 probe;
        Rgb expected;
    };
    const auto far = [](RenderBadValuesTest& t, const char* sprite, float degrees) {
        Image* image = t.Picture({400, 400}, sprite);
        // Near 1e13 neighbouring floats are 1048576 apart, so adding the half height of 200 in
        // float changes nothing: top and bottom edge can fall together.
        image->GetNode().SetAnchoredPosition({0, -1e13f});
        image->GetNode().SetLocalEuler({0, 0, degrees});
    };
    // Stays centred on the screen, so turning it by any angle still leaves the screen deep inside
    // a rectangle.
    const auto huge = [](RenderBadValuesTest& t, const char* sprite, float degrees) {
        Image* image = t.Picture({1e12f, 1e12f}, sprite);
        image->GetNode().SetLocalEuler({0, 0, degrees});
    };
    const Case cases[] = {
        {"rectangle far below the screen",
         [&](RenderBadValuesTest& t) { far(t, "", 0); },
         {0, 0},
         kCream},
        {"rectangle far above the screen",
         [&](RenderBadValuesTest& t) {
             far(t, "", 0);
             // Replaces the place that far has just set. Child(0) is the new picture only because
             // the loop emptied the canvas first.
             t.canvas->Child(0)->SetAnchoredPosition({0, 1e13f});
         },
         {0, 0},
         kCream},
        {"rounded card far below the screen",
         [&](RenderBadValuesTest& t) { far(t, "shape:roundrect", 0); },
         {0, 0},
         kCream},
        {"turned card far below the screen",
         [&](RenderBadValuesTest& t) { far(t, "shape:roundrect", 30); },
         {0, 0},
         kCream},
        {"turned sector far below the screen",
         [&](RenderBadValuesTest& t) { far(t, "shape:sector", 30); },
         {0, 0},
         kCream},
        {"turned rectangle far larger than the screen covers it",
         [&](RenderBadValuesTest& t) { huge(t, "", 30); },
         {300, -500},
         kRed},
        {"turned card far larger than the screen covers it",
         [&](RenderBadValuesTest& t) { huge(t, "shape:roundrect", 30); },
         {-300, 500},
         kRed},
        {"ring far larger than the screen shows its inside",
         [&](RenderBadValuesTest& t) { huge(t, "shape:ring", 0); },
         {0, 0},
         kCream},
        {"sector far larger than the screen covers its part",
         [&](RenderBadValuesTest& t) { huge(t, "shape:sector", 0); },
         {400, 100},
         kRed},
        {"turned picture far larger than the screen covers it",
         [&](RenderBadValuesTest& t) {
             // The tint becomes white below, so the picture shows its own colours and no exact
             // pixel can be named.
             Image* image = t.Picture({1e12f, 1e12f}, "emoji:✅");
             image->color = {1, 1, 1, 1};
             image->GetNode().SetLocalEuler({0, 0, 30});
         },
         {0, 0},
         Rgb{0, 0, 0}},  // not cream: see below
        // A mask whose rectangle runs from the top of the screen to far below it clips nothing
        // on screen away.
        {"mask reaching far below the screen",
         [&](RenderBadValuesTest& t) {
             // In pixels this is 2^34, whose low 32 bits are all zero: a height cut down to 32
             // bits would read as empty and hide everything inside.
             Node* mask = t.Box({400, 68719476736.0f});  // 2^36 units
             // The pivot on the top edge puts that edge at 1000, just above the screen's top at
             // 960, and lets the whole height run downwards.
             mask->Layout().pivot = {0.5f, 1};
             mask->SetAnchoredPosition({0, 1000});
             mask->AddComponent<engine::RectMask2D>();
             Node* inside = t.tw->CreateNode("Inside", mask);
             inside->Layout().sizeDelta = {200, 200};
             inside->Layout().pivot = {0.5f, 1};
             inside->AddComponent<Image>()->color = kRedTint;
         },
         {0, 900},
         kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = canvas->ChildCount(); i-- > 0;) canvas->Child(i)->Destroy();
        tw.Step();
        c.build(*this);
        const Rgb seen = At(Frame(), c.probe);
        // Black is a marker here, not a colour to find: such a case passes on anything but the
        // background. A case that really expects black cannot be written in this table.
        if (c.expected == Rgb{0, 0, 0})
            EXPECT_NE(seen, kCream);
        else
            EXPECT_EQ(seen, c.expected);
    }
}

// Turning or mirroring a picture makes the software renderer scale it to its whole destination
// first, and a text is made as a picture at its size: scaled far past the screen, each costs a
// few screens of pixels, not its whole size, and still shows.
TEST_F(RenderBadValuesTest, PicturesAndTextsScaledPastTheScreenCostAFewScreens) {
    struct Case {
        const char* name;
        std::function<void(RenderBadValuesTest&)> build;
    };
    const auto giant = [](RenderBadValuesTest& t, Vec2 scale, float degrees) {
        // 6000 units are 1500 pixels of this output: past its clip, short of the guard band.
        Image* image = t.Picture({6000, 6000}, "emoji:✅");
        image->color = {1, 1, 1, 1};
        image->GetNode().SetLocalScale({scale.x, scale.y, 1});
        image->GetNode().SetLocalEuler({0, 0, degrees});
    };
    const auto tallCanvas = [](RenderBadValuesTest& t, engine::Text* label) {
        // The whole canvas stretched thirty times upwards, as a broken template may have it.
        const engine::Vec3 scale = t.canvas->LocalScale();
        // Only y is stretched, from the scale in force, so letters of 60 units become 1800 units
        // tall, or 450 pixels, nearly the height of the screen.
        t.canvas->SetLocalScale({scale.x, 30 * scale.y, 1});
        label->fontSize = 60;
        label->alignment = engine::TextAnchor::MiddleCenter;
    };
    const Case cases[] = {
        {"mirrored picture",
         [&](RenderBadValuesTest& t) {
             giant(t, {-1, 1}, 0);
         }},
        {"upside-down picture",
         [&](RenderBadValuesTest& t) {
             giant(t, {1, -1}, 0);
         }},
        {"turned picture",
         [&](RenderBadValuesTest& t) {
             giant(t, {1, 1}, 30);
         }},
        {"word in a canvas scaled thirty times tall",
         [&](RenderBadValuesTest& t) {
             // Whole, this box would be 250000 by 2250 pixels, over 560 million.
             tallCanvas(t, t.Label({1e6f, 300}, "?"));
         }},
        {"outlined words in a canvas scaled thirty times tall",
         [&](RenderBadValuesTest& t) {
             engine::Text* label = t.Label({1e6f, 300}, "Back to the lamp");
             label->outlineWidth = 6;
             tallCanvas(t, label);
         }},
    };
    const double screen = 270.0 * 480.0;  // the output's pixels
    // Taken before any case runs, since tallCanvas changes the canvas itself and not a child that
    // the loop destroys.
    const engine::Vec3 canvasScale = canvas->LocalScale();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = canvas->ChildCount(); i-- > 0;) canvas->Child(i)->Destroy();
        // Without this the second text case would stretch an already stretched canvas, 900 times
        // instead of thirty.
        canvas->SetLocalScale(canvasScale);
        tw.Step();
        c.build(*this);
        const PixelImage image = Frame();
        // The limit is 1036800 pixels. The giant picture made whole would be 1500 by 1500, or
        // 2250000, more than 17 screens, and would fail.
        EXPECT_LE(out.GetRenderer()->LargestPicturePixels(), 8 * screen);
        // Either sign will do: text leaves dark ink but may miss the middle, while a light picture
        // has no ink but changes the middle pixel.
        EXPECT_TRUE(HasInk(image) || At(image, {0, 0}) != kCream) << "nothing shows";
    }
}

// An upright picture reaching past the screen is copied from the part of it that shows: what
// shows is the same as for the whole picture, mirrored too.
TEST_F(RenderBadValuesTest, APictureCutToTheScreenShowsWhatTheWholeOneWould) {
    const auto draw = [this](float scaleX, float size) {
        for (size_t i = canvas->ChildCount(); i-- > 0;) canvas->Child(i)->Destroy();
        tw.Step();
        Image* image = Picture({size, size / 2}, "pictures/switch_on.png");
        image->color = {1, 1, 1, 1};
        image->GetNode().SetLocalScale({scaleX, 1, 1});
        // Both sizes end up at 200. The 1000 wide picture spans -300 to 700 and is cut on the
        // right only; the 4000 wide one spans -1800 to 2200 and is cut on every side.
        image->GetNode().SetAnchoredPosition({std::min(size / 4, 200.0f), 0});
        return Frame();
    };
    for (const float size : {1000.0f, 4000.0f}) {
        SCOPED_TRACE("size " + std::to_string(size));
        const PixelImage upright = draw(1, size);
        const PixelImage mirrored = draw(-1, size);
        // The mirrored one, turned back about the picture's centre, is the upright one.
        const float centre = std::min(size / 4, 200.0f);
        const auto apart = [](Rgb a, Rgb b) {
            // The three channel differences are summed, so 8 in each, 24 in all, still counts as
            // equal; this leaves room for small differences in sampling.
            return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
        };
        int compared = 0, differ = 0, changed = 0;
        for (float x = -500; x <= 500; x += 20)
            for (float y = -900; y <= 900; y += 20) {
                // Compares the same place in both frames. A symmetric part would pass the mirror
                // check even if mirroring were ignored, so some points have to change.
                changed += apart(At(upright, {x, y}), At(mirrored, {x, y}));
                // With the centre at 200, x = -100 is compared with 500. From x = -140 on, the
                // partner is at 540 or beyond, on the screen's edge, and is skipped.
                const Vec2 back{2 * centre - x, y};
                if (std::abs(back.x) > 530) continue;
                ++compared;
                differ += apart(At(upright, {x, y}), At(mirrored, back));
            }
        // Guards the next check, which would pass with nothing compared. Here 32 columns of 91
        // points give 2912, of which 58 may differ.
        EXPECT_GT(compared, 100);
        EXPECT_LE(differ, compared / 50) << differ << " of " << compared << " points differ";
        EXPECT_GT(changed, 0) << "mirroring changed nothing: not a lopsided part of the picture";
    }
}

TEST_F(RenderBadValuesTest, TextInAnEndlesslyWideBoxStaysOnOneLine) {
    // Just under the largest float, about 3.4e38: still finite, but doubling it gives infinity.
    Label({3e38f, 400}, "Lamp lamp lamp");
    const PixelImage image = Frame();
    // One line of 52-unit letters: no ink far above or below the box's middle.
    int inkFarFromTheLine = 0, ink = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y)[0] >= 0x80) continue;
            ++ink;
            // 20 pixels are 80 units either side of the middle, ample for one line of 13 pixels.
            if (std::abs(y - image.height / 2) > 20) ++inkFarFromTheLine;
        }
    // An empty frame has no stray ink either, so the text must be seen first.
    EXPECT_GT(ink, 0);
    EXPECT_EQ(inkFarFromTheLine, 0);
}

TEST_F(RenderBadValuesTest, PolygonWithThousandsOfCornersIsFannedAndSaysSoOnce) {
    engine::LogCapture log;
    auto* image = Picture({100, 100}, "shape:polygon");
    constexpr int kCorners = 20000;
    for (int k = 0; k < kCorners; ++k) {
        const float a = static_cast<float>(k) * 6.2831853f / kCorners;
        // The corners run round a circle of radius 300, beyond the node's own 100 by 100; k = 5000
        // is a quarter turn, at (0, 300). Neighbours are about 0.09 units apart, far less than a
        // pixel.
        image->points.push_back({300 * std::cos(a), 300 * std::sin(a)});
    }
    // Drawn only so that the second frame has a chance to repeat the message.
    Frame();
    const PixelImage second = Frame();
    EXPECT_EQ(At(second, {0, 0}), kRed);
    // 100 units outside the circle, so a fan that strays past its corners would show.
    EXPECT_EQ(At(second, {0, 400}), kCream);
    EXPECT_EQ(log.CountContaining("Polygon of 20000 corners"), 1) << log.Text();
}

TEST_F(RenderBadValuesTest, RunawayTextsAreCutOrRefusedOnceNotEveryFrame) {
    struct Case {
        const char* name;
        std::function<void(RenderBadValuesTest&)> build;
        // Null where no message is checked.
        const char* says;
        bool inkShows;
    };
    const Case cases[] = {
        {"a line no picture can hold",
         [](RenderBadValuesTest& t) {
             t.Label({1000, 100}, std::string(300000, 'W'))->wrap = false;
         },
         "Text of 300000 bytes is cut", true},
        {"a book in a label shows its start",
         [](RenderBadValuesTest& t) {
             std::string book;
             while (book.size() < 300000) book += "lamp ";
             t.Label({1000, 1800}, book);
         },
         "Text of 300000 bytes is cut", true},
        {"a text outline thicker than the screen",
         [](RenderBadValuesTest& t) {
             // 2.5e11 pixels thick: the letters must still show, and the limit on ink below keeps
             // the outline from flooding the screen.
             t.Label({1000, 200}, "Lamp ⭐")->outlineWidth = 1e12f;
         },
         nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = canvas->ChildCount(); i-- > 0;) canvas->Child(i)->Destroy();
        tw.Step();
        c.build(*this);
        // A fresh capture for each case, held over all three frames: two cases expect the same
        // words, and a shared one would count both.
        engine::LogCapture log;
        PixelImage last;
        for (int frame = 0; frame < 3; ++frame) last = Frame();
        EXPECT_EQ(HasInk(last), c.inkShows);
        if (c.says) {
            EXPECT_EQ(log.CountContaining(c.says), 1) << log.Text();
        }
        EXPECT_LT(InkShare(last), 0.5) << "the text fills the screen";
    }
}

}  // namespace
