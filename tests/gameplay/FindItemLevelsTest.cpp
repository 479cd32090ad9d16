// The shipped find-item levels are fair to look at: each thing to find stands on the bar as the
// very picture to look for, is no smaller than the smallest picture of the look, and has its ring
// on its place (a hint points at it); no other picture of the scene is the same as a thing to
// find, since a tap on that twin would fail for no reason a player can see. Look-alikes are
// other pictures. From level 3 on, no picture of the level is below the smallest size at all.
// The bar holds its slots well: each slot lies inside the bar's card, none covers another, and
// each slot's picture lies inside its slot, however many things a level asks for.

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/DevLevelFrame.h"
#include "app/GameComponents.h"
#include "engine/render/Graphic.h"
#include "gameplay/FindItemControl.h"
#include "gameplay/FindItemLevelControl.h"
#include "gameplay/FindItemTickAnimControl.h"
#include "gameplay/GameplayControl.h"
#include "support/LevelTotals.h"
#include "support/TestWorld.h"

using testing_support::TestWorld;

namespace {

constexpr float kSmallestPicture = 90;  // level units, the look's smallest emoji
constexpr float kRingOffPlace = 20;     // how far a ring's middle may stand from its thing
constexpr int kFirstLevelOfTheKit = 3;  // levels 1 and 2 came before the rule of sizes

bool IsEmoji(const engine::Image& image) {
    return image.Sprite().rfind("emoji:", 0) == 0;
}

class OpenFindLevel {
  public:
    explicit OpenFindLevel(int number) {
        RegisterGameComponents();
        LoadLevelFrame(*tw_, number, GameplayType::FindItem);
        tw_.Step();
        level_ = GameplayControl::Ins
                     ? dynamic_cast<FindItemLevelControl*>(GameplayControl::Ins->curLevel)
                     : nullptr;
    }
    FindItemLevelControl* Level() const { return level_; }

    // Where a node stands and how large it is drawn, in the level's own units.
    engine::Vec2 PlaceOf(const engine::Node& node) const {
        return Root().WorldToLocal().Apply(node.WorldPosition().xy());
    }
    // The rectangle a node is drawn in, in the level's own units (for nodes that are not turned).
    struct Box {
        engine::Vec2 middle, half;
        bool Inside(const Box& outer) const {
            return std::abs(middle.x - outer.middle.x) + half.x <= outer.half.x + kSlack &&
                   std::abs(middle.y - outer.middle.y) + half.y <= outer.half.y + kSlack;
        }
        bool Overlaps(const Box& other) const {
            return std::abs(middle.x - other.middle.x) < half.x + other.half.x - kSlack &&
                   std::abs(middle.y - other.middle.y) < half.y + other.half.y - kSlack;
        }
        static constexpr float kSlack = 0.5f;
    };
    Box BoxOf(const engine::Node& node) const {
        const engine::Vec2 world = node.WorldScale(), root = Root().WorldScale();
        const engine::Vec2 size = node.RectSize();
        return {PlaceOf(node),
                {std::abs(size.x * world.x / root.x) / 2, std::abs(size.y * world.y / root.y) / 2}};
    }
    // A marker's own scale belongs to its pop-in: its size is measured without it.
    float SizeOf(const engine::Node& node, bool marker = false) const {
        const engine::Node& scaled = marker && node.Parent() ? *node.Parent() : node;
        const engine::Vec2 world = scaled.WorldScale(), root = Root().WorldScale();
        const engine::Vec2 size = node.RectSize();
        return std::min(std::abs(size.x * world.x / root.x), std::abs(size.y * world.y / root.y));
    }

  private:
    const engine::Node& Root() const { return level_->GetNode(); }
    TestWorld tw_;
    FindItemLevelControl* level_ = nullptr;
};

void Walk(engine::Node& node, const std::function<bool(engine::Node&)>& visit) {
    if (!visit(node)) return;
    for (const auto& child : node.Children()) Walk(*child, visit);
}

bool Holds(engine::Node& node, const std::string& sprite) {
    bool found = false;
    Walk(node, [&](engine::Node& n) {
        if (auto* image = n.GetComponent<engine::Image>(); image && image->Sprite() == sprite)
            found = true;
        return !found;
    });
    return found;
}

TEST(FindItemLevelsTest, EveryThingToFindIsFairToLookFor) {
    const auto numbers = testing_support::LevelTemplateNumbers(LAMPLIT_ASSET_DIR, "FindItemLevels");
    ASSERT_FALSE(numbers.empty());
    for (const int number : numbers) {
        SCOPED_TRACE("FindItemLevels/Level" + std::to_string(number));
        OpenFindLevel open(number);
        FindItemLevelControl* level = open.Level();
        ASSERT_NE(level, nullptr);
        ASSERT_EQ(level->Tick.size(), level->FindItem.size());
        ASSERT_EQ(level->FindCircle.size(), level->FindItem.size());

        // Nodes that may show a thing's picture: the thing, its slot on the bar, the solved
        // picture.
        std::set<const engine::Node*> allowed{level->Win};
        std::set<std::string> sprites;
        std::vector<const engine::Node*> slots;
        for (size_t i = 0; i < level->FindItem.size(); ++i) {
            engine::Node& item = level->FindItem[i]->GetNode();
            SCOPED_TRACE(item.Name());
            auto* image = item.GetComponent<engine::Image>();
            ASSERT_NE(image, nullptr) << "a thing to find shows no picture";
            sprites.insert(image->Sprite());
            allowed.insert(&item);
            EXPECT_GE(open.SizeOf(item), kSmallestPicture) << image->Sprite() << " is too small";

            engine::Node* tick = level->Tick[i];
            engine::Node* slot = tick ? tick->Parent() : nullptr;
            ASSERT_NE(slot, nullptr);
            EXPECT_TRUE(Holds(*slot, image->Sprite()))
                << "the bar's slot " << slot->Name() << " does not show " << image->Sprite();
            allowed.insert(slot);
            slots.push_back(slot);
            Walk(*slot, [&](engine::Node& n) {
                if (auto* shown = n.GetComponent<engine::Image>();
                    shown && shown->Sprite() == image->Sprite()) {
                    EXPECT_TRUE(open.BoxOf(n).Inside(open.BoxOf(*slot)))
                        << "the picture of " << slot->Name() << " sticks out of its slot";
                }
                return true;
            });

            ASSERT_NE(level->FindCircle[i], nullptr);
            engine::Node& ring = level->FindCircle[i]->GetNode();
            const engine::Vec2 off = open.PlaceOf(ring) - open.PlaceOf(item);
            EXPECT_LE(std::hypot(off.x, off.y), kRingOffPlace)
                << ring.Name() << " is off its place";
            EXPECT_GE(open.SizeOf(ring, true), open.SizeOf(item))
                << ring.Name() << " is inside its thing";
        }

        for (size_t i = 0; i < slots.size(); ++i) {
            const engine::Node* bar = slots[i]->Parent();
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(open.BoxOf(*slots[i]).Inside(open.BoxOf(*bar)))
                << slots[i]->Name() << " sticks out of the bar " << bar->Name();
            for (size_t j = i + 1; j < slots.size(); ++j)
                EXPECT_FALSE(open.BoxOf(*slots[i]).Overlaps(open.BoxOf(*slots[j])))
                    << slots[i]->Name() << " and " << slots[j]->Name() << " lie over each other";
        }

        Walk(level->GetNode(), [&](engine::Node& node) {
            if (allowed.contains(&node)) return false;
            auto* image = node.GetComponent<engine::Image>();
            if (!image || !IsEmoji(*image)) return true;
            EXPECT_FALSE(sprites.contains(image->Sprite()))
                << node.Name() << " shows " << image->Sprite() << ", a thing to find, again";
            const bool marker = node.GetComponent<FindItemTickAnimControl>() != nullptr;
            if (number >= kFirstLevelOfTheKit && !marker) {
                EXPECT_GE(open.SizeOf(node), kSmallestPicture)
                    << node.Name() << " (" << image->Sprite() << ") is too small";
            }
            return true;
        });
    }
}

}  // namespace
