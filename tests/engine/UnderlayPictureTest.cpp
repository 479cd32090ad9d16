// What a screen draws first kept as one picture while it holds still, under a popup's backdrop
// or with no popup up: kept once it does, drawn again the very frame anything in it changes. Each
// frame is checked against a renderer that keeps nothing, on both ways of drawing (straight into
// the pixels, and through SDL with a render target).

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/Graphic.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "support/RenderRig.h"
#include "support/TestWorld.h"

using engine::Image;
using engine::Node;

namespace {

void Stretch(Node& node) {
    node.Layout().anchorMin = {0, 0};
    node.Layout().anchorMax = {1, 1};
    node.SetOffsetMin({0, 0});
    node.SetOffsetMax({0, 0});
}

// Pixels whose colour differs at all.
int DifferentPixels(const engine::PixelImage& a, const engine::PixelImage& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int different = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ++different;
        }
    return different;
}

// A screen (its own opaque background, a card, a text, a bar) under a popup: a backdrop and a
// box.
class UnderlayRig {
  public:
    explicit UnderlayRig(bool blendOnCpu) : out_(540, 960, blendOnCpu), blendOnCpu_(blendOnCpu) {
        Node* canvas = testing_support::AddTestCanvas(*tw);
        screen = tw->CreateNode("Screen", canvas);
        Stretch(*screen);
        background = screen->AddComponent<Image>();
        background->color = {0.9f, 0.85f, 0.7f, 1};
        card = tw->CreateNode("Card", screen);
        card->Layout().sizeDelta = {500, 300};
        card->Layout().anchoredPosition = {0, 400};
        cardImage = card->AddComponent<Image>();
        cardImage->sprite = "shape:roundrect";
        cardImage->color = {0.2f, 0.5f, 0.9f, 1};
        Node* label = tw->CreateNode("Label", screen);
        label->Layout().sizeDelta = {800, 120};
        label->Layout().anchoredPosition = {0, -200};
        group = label->AddComponent<engine::CanvasGroup>();
        text = label->AddComponent<engine::Text>();
        text->text = "Lamps 12";
        text->color = {0.1f, 0.1f, 0.2f, 1};
        bar = tw->CreateNode("Bar", screen);
        bar->Layout().sizeDelta = {300, 60};
        bar->Layout().anchoredPosition = {0, -500};
        bar->AddComponent<Image>()->color = {0.8f, 0.2f, 0.2f, 1};

        popup = tw->CreateNode("Popup", canvas);
        Stretch(*popup);
        Node* backdrop = tw->CreateNode("Backdrop", popup);
        Stretch(*backdrop);
        backdrop->AddComponent<Image>()->color = {0, 0, 0, 0x8C / 255.0f};
        Node* box = tw->CreateNode("Box", popup);
        box->Layout().sizeDelta = {700, 700};
        boxImage = box->AddComponent<Image>();
        boxImage->sprite = "shape:roundrect";
        boxImage->color = {1, 1, 1, 1};
        wheel = tw->CreateNode("Wheel", box);
        wheel->Layout().sizeDelta = {400, 400};
        auto* face = wheel->AddComponent<Image>();
        face->sprite = "shape:sector";
        face->color = {0.9f, 0.3f, 0.5f, 1};
        Node* caption = tw->CreateNode("Caption", box);
        caption->Layout().sizeDelta = {600, 100};
        caption->Layout().anchoredPosition = {0, -280};
        boxText = caption->AddComponent<engine::Text>();
        boxText->text = "Spin!";
        boxText->color = {0.1f, 0.1f, 0.2f, 1};
    }

    bool Ok() const { return out_.Ok(); }
    engine::PixelImage Frame() {
        tw.Step();
        out_.Render(*tw);
        return out_.Capture();
    }
    // The same world drawn by a renderer that has kept nothing.
    engine::PixelImage Fresh() {
        engine::OffscreenRenderer fresh(540, 960, blendOnCpu_);
        fresh.Render(*tw);
        return fresh.Capture();
    }
    size_t KeptBytes() const { return out_.GetRenderer()->KeptUnderlayBytes(); }
    size_t ShapePictures() const { return out_.GetRenderer()->CachedShapePictures(); }

    testing_support::TestWorld tw;
    Node* screen = nullptr;
    engine::CanvasGroup* group = nullptr;
    Image* background = nullptr;
    Node* card = nullptr;
    Image* cardImage = nullptr;
    engine::Text* text = nullptr;
    Node* bar = nullptr;
    Node* popup = nullptr;
    Image* boxImage = nullptr;
    Node* wheel = nullptr;  // on the popup's box, before its caption
    engine::Text* boxText = nullptr;

  private:
    engine::OffscreenRenderer out_;
    bool blendOnCpu_;
};

const char* WayOfDrawing(bool blendOnCpu) {
    return blendOnCpu ? "drawn into the pixels" : "drawn through SDL";
}

TEST(UnderlayPictureTest, AChangeBeneathIsDrawnTheVeryFrameItHappens) {
    struct Case {
        const char* name;
        std::function<void(UnderlayRig&)> change;
        // Beneath the backdrop: the whole picture goes. Over it, what lies before the change
        // stays kept.
        bool beneath = true;
    };
    const Case cases[] = {
        {"a card moved",
         [](UnderlayRig& r) {
             r.card->Layout().anchoredPosition = {60, 300};
         }},
        {"a card recoloured",
         [](UnderlayRig& r) {
             r.cardImage->color = {0.9f, 0.6f, 0.1f, 1};
         }},
        {"a text changed", [](UnderlayRig& r) { r.text->text = "Lamps 13"; }},
        {"a bar resized",
         [](UnderlayRig& r) {
             r.bar->Layout().sizeDelta = {420, 60};
         }},
        {"the ground recoloured",
         [](UnderlayRig& r) {
             r.background->color = {0.7f, 0.9f, 0.8f, 1};
         }},
        {"a card hidden", [](UnderlayRig& r) { r.card->SetActive(false); }},
        {"a text faded by its group", [](UnderlayRig& r) { r.group->alpha = 0.6f; }},
        // What the popup shows over its backdrop is kept too while it holds still.
        {"the popup's box recoloured",
         [](UnderlayRig& r) {
             r.boxImage->color = {0.95f, 0.9f, 0.6f, 1};
         },
         false},
        {"the popup's wheel turned",
         [](UnderlayRig& r) {
             r.wheel->SetLocalEuler({0, 0, 25});
         },
         false},
        {"the popup's caption changed", [](UnderlayRig& r) { r.boxText->text = "Spun"; }, false},
    };
    for (const bool blendOnCpu : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + WayOfDrawing(blendOnCpu));
            UnderlayRig rig(blendOnCpu);
            ASSERT_TRUE(rig.Ok());
            for (int i = 0; i < 4; ++i) rig.Frame();
            ASSERT_GT(rig.KeptBytes(), 0u) << "kept once it held still";
            EXPECT_EQ(DifferentPixels(rig.Frame(), rig.Fresh()), 0) << "the kept picture";

            c.change(rig);
            const engine::PixelImage changed = rig.Frame();
            if (c.beneath) {
                EXPECT_EQ(rig.KeptBytes(), 0u) << "the old picture is dropped";
            }
            EXPECT_EQ(DifferentPixels(changed, rig.Fresh()), 0) << "the frame of the change";
            for (int i = 0; i < 3; ++i) rig.Frame();
            EXPECT_GT(rig.KeptBytes(), 0u) << "kept again once it holds still";
            EXPECT_EQ(DifferentPixels(rig.Frame(), rig.Fresh()), 0) << "the picture kept again";
        }
}

// Two more still pieces between the text and the bar, so that the screen draws, after its
// ground, four pieces before its bar: as many as a screen with no popup must hold still to be
// kept.
void AddBadges(UnderlayRig& rig) {
    for (const float x : {-300.0f, 300.0f}) {
        Node* badge = rig.tw->CreateNode("Badge", rig.screen);
        badge->Layout().sizeDelta = {120, 120};
        badge->Layout().anchoredPosition = {x, -700};
        badge->AddComponent<Image>()->color = {0.3f, 0.7f, 0.3f, 1};
    }
    rig.bar->SetSiblingIndex(static_cast<int>(rig.screen->ChildCount()) - 1);
}

// With no popup up, a still screen is kept too; a popup opening over it or going is drawn the
// very frame it does, and the screen is kept again once it holds still.
TEST(UnderlayPictureTest, AStillScreenIsKeptWithOrWithoutAPopup) {
    for (const bool blendOnCpu : {true, false}) {
        SCOPED_TRACE(WayOfDrawing(blendOnCpu));
        UnderlayRig rig(blendOnCpu);
        ASSERT_TRUE(rig.Ok());
        rig.popup->SetActive(false);
        AddBadges(rig);
        for (int i = 0; i < 4; ++i) rig.Frame();
        EXPECT_GT(rig.KeptBytes(), 0u) << "a still screen, no popup";
        EXPECT_EQ(DifferentPixels(rig.Frame(), rig.Fresh()), 0) << "the kept screen";

        rig.popup->SetActive(true);
        EXPECT_EQ(DifferentPixels(rig.Frame(), rig.Fresh()), 0) << "the frame the popup opens";
        for (int i = 0; i < 4; ++i) rig.Frame();
        EXPECT_GT(rig.KeptBytes(), 0u) << "under the popup";

        rig.popup->SetActive(false);
        EXPECT_EQ(DifferentPixels(rig.Frame(), rig.Fresh()), 0) << "the frame the popup goes";
        for (int i = 0; i < 4; ++i) rig.Frame();
        EXPECT_GT(rig.KeptBytes(), 0u) << "kept again";
        EXPECT_EQ(DifferentPixels(rig.Frame(), rig.Fresh()), 0) << "the screen kept again";
    }
}

// With no popup up, only what holds still before the first moving piece is kept, and only when
// it is more than the first few pieces: a screen whose ground changes keeps nothing.
TEST(UnderlayPictureTest, WithNoPopupOnlyTheStillPiecesBeforeTheFirstMovingOneAreKept) {
    struct Case {
        const char* name;
        std::function<void(UnderlayRig&, int)> move;
        bool kept;
    };
    const Case cases[] = {
        {"the last piece moves",
         [](UnderlayRig& r, int i) {
             r.bar->Layout().anchoredPosition = {static_cast<float>(10 * i), -500};
         },
         true},
        {"the ground changes",
         [](UnderlayRig& r, int i) {
             r.background->color = {0.5f + 0.05f * static_cast<float>(i), 0.85f, 0.7f, 1};
         },
         false},
        {"the second piece moves",
         [](UnderlayRig& r, int i) {
             r.card->Layout().anchoredPosition = {static_cast<float>(10 * i), 400};
         },
         false},
    };
    for (const bool blendOnCpu : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + WayOfDrawing(blendOnCpu));
            UnderlayRig rig(blendOnCpu);
            ASSERT_TRUE(rig.Ok());
            rig.popup->SetActive(false);
            AddBadges(rig);
            for (int i = 0; i < 8; ++i) {
                c.move(rig, i);
                const engine::PixelImage frame = rig.Frame();
                if (i >= 4) {
                    EXPECT_EQ(rig.KeptBytes() > 0, c.kept) << "frame " << i;
                }
                EXPECT_EQ(DifferentPixels(frame, rig.Fresh()), 0) << "frame " << i;
            }
        }
}

// While the popup is up for long, the pictures of the shapes beneath are kept: the frame it
// goes in makes none of them again.
TEST(UnderlayPictureTest, WhatLiesBeneathIsStillAtHandWhenTheLongShownPopupGoes) {
    UnderlayRig rig(true);
    ASSERT_TRUE(rig.Ok());
    for (int i = 0; i < 4; ++i) rig.Frame();
    ASSERT_GT(rig.KeptBytes(), 0u);
    const size_t shapes = rig.ShapePictures();
    for (int i = 0; i < 200; ++i) rig.Frame();
    EXPECT_EQ(rig.ShapePictures(), shapes);
    rig.popup->SetActive(false);
    rig.Frame();
    EXPECT_EQ(rig.ShapePictures(), shapes) << "the card's picture was at hand";
}

// A wheel turning on the popup: what lies beneath, the backdrop and the box stay kept, and the
// wheel and the caption after it are drawn over them every frame.
TEST(UnderlayPictureTest, AWheelTurningOnThePopupLeavesWhatLiesBeneathKept) {
    for (const bool blendOnCpu : {true, false}) {
        SCOPED_TRACE(WayOfDrawing(blendOnCpu));
        UnderlayRig rig(blendOnCpu);
        ASSERT_TRUE(rig.Ok());
        for (int i = 0; i < 8; ++i) {
            rig.wheel->SetLocalEuler({0, 0, 7.0f * static_cast<float>(i)});
            if (i == 6) rig.boxText->text = "Spinning";
            const engine::PixelImage frame = rig.Frame();
            if (i >= 3) {
                EXPECT_GT(rig.KeptBytes(), 0u) << "frame " << i;
            }
            EXPECT_EQ(DifferentPixels(frame, rig.Fresh()), 0) << "frame " << i;
        }
    }
}

TEST(UnderlayPictureTest, AScreenThatKeepsMovingBeneathIsDrawnEveryFrame) {
    UnderlayRig rig(true);
    ASSERT_TRUE(rig.Ok());
    for (int i = 0; i < 8; ++i) {
        rig.card->Layout().anchoredPosition = {static_cast<float>(10 * i), 400};
        const engine::PixelImage frame = rig.Frame();
        EXPECT_EQ(rig.KeptBytes(), 0u);
        EXPECT_EQ(DifferentPixels(frame, rig.Fresh()), 0) << "frame " << i;
    }
}

}  // namespace
