/*
 * Drives tweens through a test world in fixed steps of a sixtieth of a second and reads back what
 * they wrote to nodes, graphics and captured variables. The easing functions and keyed curves are
 * checked on their own first, without a world. After that the tests make a tween, set it up
 * through its chained handle, run the world and compare the result with a value worked out from
 * the elapsed time, often with a linear ease so that the sum stays simple. Later tests turn to
 * lifetime: handles, destroyed targets, callbacks that start or end tweens, and the reuse of slots
 * in the table shared by the world's tweens.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Graphic.h"
#include "engine/tween/Tween.h"
#include "engine/tween/internal/Tweens.h"
#include "support/TestWorld.h"

using engine::Ease;
using engine::LoopType;
using engine::Node;
using engine::Tween;
using engine::TweenHandle;
using engine::Vec3;
using testing_support::TestWorld;

namespace {

struct EaseCase {
    Ease ease;
    float mid;  // value at 0.5
};

class EaseTest : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseTest, StartsAtZeroEndsAtOneAndPassesItsMidpoint) {
    const EaseCase c = GetParam();
    EXPECT_FLOAT_EQ(engine::Evaluate(c.ease, 0), 0);
    EXPECT_FLOAT_EQ(engine::Evaluate(c.ease, 1), 1);
    // The midpoint tells apart curves that share their ends. InBack is below 0 here and OutBack
    // above 1, so the result must not be clamped to that range.
    EXPECT_NEAR(engine::Evaluate(c.ease, 0.5f), c.mid, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Curves, EaseTest,
    ::testing::Values(EaseCase{Ease::Linear, 0.5f}, EaseCase{Ease::InBack, -0.0876975f},
                      EaseCase{Ease::OutBack, 1.0876975f}, EaseCase{Ease::OutCirc, 0.8660254f},
                      EaseCase{Ease::OutBounce, 0.765625f}, EaseCase{Ease::InOutSine, 0.5f},
                      EaseCase{Ease::OutQuad, 0.75f}),
    [](const ::testing::TestParamInfo<EaseCase>& param) {
        // GoogleTest accepts only letters, digits and underscores in these suffixes and needs them
        // unique, so an ease may be listed only once. The enum's value serves as the index into
        // its names.
        return std::string(engine::EnumNames<Ease>::names[static_cast<size_t>(param.param.ease)]);
    });

TEST(EaseCurveTest, ReadsKeysFromATemplateAndRejectsBadOnes) {
    struct Case {
        const char* json;
        bool ok;
    };
    // A key is either a pair of numbers or an object that needs both time and value. An unknown
    // field such as speed is refused rather than ignored, so a misspelt tangent gets reported.
    const Case cases[] = {
        {R"([[0, 0], [1, 1]])", true},
        {R"([{"time": 0, "value": 0, "outTangent": 2}, {"time": 1, "value": 1}])", true},
        {R"([])", false},
        {R"([[0, 0], [0, 1]])", false},  // times must rise
        {R"([[0, 0, 1]])", false},
        {R"([{"time": 0}])", false},
        {R"([{"time": 0, "value": 1, "speed": 2}])", false},
        {R"("OutBack")", false},
    };
    // The check wants a context that can answer questions about a template's nodes. A curve refers
    // to none, so always answering no is enough.
    struct NoNodes : engine::TemplateCheck {
        bool HasNode(std::string_view) const override { return false; }
    } check;
    // Check returns the complaint as text, and an empty one means the curve is accepted.
    for (const Case& c : cases)
        EXPECT_EQ(engine::FieldCodec<engine::EaseCurve>::Check(engine::Json::parse(c.json), check)
                      .empty(),
                  c.ok)
            << c.json;
}

TEST(EaseCurveTest, BareKeysAreStraightLinesAndTangentsBend) {
    // Rises to 1 at half time and falls back. A quarter and three quarters are each halfway along
    // a segment, and times outside the keys hold the nearest end key.
    engine::EaseCurve line{{{0, 0}, {0.5f, 1}, {1, 0}}};
    EXPECT_FLOAT_EQ(line.Evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(line.Evaluate(0.75f), 0.5f);
    EXPECT_FLOAT_EQ(line.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(line.Evaluate(2), 0);
    EXPECT_FLOAT_EQ(line.Evaluate(std::nanf("")), 0);  // held at the first key, like below it
    // The final true makes the tangents count. With both flat the curve is 3t² - 2t³, which gives
    // 0.028 at 0.1, well under the straight line's 0.1.
    engine::EaseCurve flat{{{0, 0, 0, 0, true}, {1, 1, 0, 0, true}}};
    EXPECT_FLOAT_EQ(flat.Evaluate(0.5f), 0.5f);  // smoothstep's middle
    EXPECT_LT(flat.Evaluate(0.1f), 0.1f);
}

// Gives each test a fresh world, a log capture and one recorded value, so no tween carries over
// from one test to the next.
class TweenTest : public ::testing::Test {
  protected:
    // A linear 0 -> 1 value tween over `duration`, recorded in `value`.
    TweenHandle Ramp(float duration = 1) {
        return Tween::Float(*tw, 0, 1, duration, [this](float v) { value = v; })
            .SetEase(Ease::Linear);
    }
    TestWorld tw;
    engine::LogCapture log;
    // A ramp stays within 0 and 1, so -1 means that nothing has been written yet.
    float value = -1;
};

TEST_F(TweenTest, CompletesOnTheFrameItsDurationEndsCallingEachCallbackOnce) {
    int starts = 0, updates = 0, completes = 0;
    double completedAt = -1;
    Node* box = tw->CreateNode("Box");
    Tween::Scale(box, 2.0f, 0.5f)
        .OnStart([&] { ++starts; })
        .OnUpdate([&] { ++updates; })
        .OnComplete([&] {
            ++completes;
            completedAt = tw->GetClock().Time();
        });
    // Half a second is 30 frames, so after 29 the tween must still be short of its end.
    tw.Step(29);
    EXPECT_EQ(completes, 0);
    EXPECT_LT(box->LocalScale().x, 2.0f);
    tw.Step(1);
    EXPECT_EQ(completes, 1);
    EXPECT_NEAR(completedAt, 0.5, 1e-9);
    EXPECT_EQ(box->LocalScale(), (Vec3{2, 2, 2}));
    // Runs well past the end to show that no callback fires again. The 30 updates include the one
    // on the finishing frame.
    tw.Step(30);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(updates, 30);
    EXPECT_EQ(tw->Service<engine::Tweens>().ActiveCount(), 0u);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    Node* n = tw->CreateNode("N");
    Tween::LocalMove(n, {10, 0, 0}, 1);
    tw.Run(0.5);
    // OutQuad at half time is 1 - 0.5² = 0.75 of the way to 10.
    EXPECT_NEAR(n->LocalPosition().x, 7.5f, 1e-3);
}

TEST_F(TweenTest, DelayHoldsTheStartAndStartValuesAreReadWhenItBegins) {
    Node* n = tw->CreateNode("N");
    Tween::LocalMove(n, {10, 0, 0}, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    n->SetLocalPosition({4, 0, 0});  // set after the tween was made, before it starts
    tw.Run(0.5);
    EXPECT_FLOAT_EQ(n->LocalPosition().x, 4);
    tw.Run(0.5);
    // Half of the move is done from the 4 read after the delay: 4 + (10 - 4) * 0.5 = 7. Reading
    // the start when the tween was made would give 5.
    EXPECT_NEAR(n->LocalPosition().x, 7, 1e-3);
}

TEST_F(TweenTest, LoopsRestartOrGoBackAndForth) {
    struct Case {
        LoopType type;
        int loops;
        double at;
        float expected;
    };
    // Each cycle lasts one second. At 1.25 a restart is at 0.25 again, while a yoyo is on its way
    // back at 1 - 0.25 = 0.75. Once finished, a yoyo of two cycles rests at 0 and a restart at 1;
    // a count of -1 goes on forever.
    const Case cases[] = {
        {LoopType::Restart, 3, 1.25, 0.25f},   {LoopType::Yoyo, 3, 1.25, 0.75f},
        {LoopType::Yoyo, 3, 2.25, 0.25f},      {LoopType::Restart, 2, 5.0, 1.0f},
        {LoopType::Yoyo, 2, 5.0, 0.0f},        {LoopType::Yoyo, -1, 10.5, 0.5f},
        {LoopType::Restart, -1, 10.25, 0.25f},
    };
    for (const Case& c : cases) {
        TestWorld w;
        float v = -1;
        int completes = 0;
        Tween::Float(*w, 0, 1, 1, [&](float x) { v = x; })
            .SetEase(Ease::Linear)
            .SetLoops(c.loops, c.type)
            .OnComplete([&] { ++completes; });
        w.Run(c.at);
        EXPECT_NEAR(v, c.expected, 1e-3) << "loops " << c.loops << " at " << c.at;
        // Completion belongs to the whole set of loops, not to each cycle, and an endless tween
        // never gets there.
        EXPECT_EQ(completes, c.loops > 0 && c.at >= c.loops ? 1 : 0);
    }
}

TEST_F(TweenTest, KillLeavesTheValueWhereItStoppedAndCompleteJumpsToTheEnd) {
    int completes = 0;
    TweenHandle h = Ramp().OnComplete([&] { ++completes; });
    tw.Run(0.25);
    h.Kill();
    tw.Run(1);
    EXPECT_NEAR(value, 0.25f, 1e-3);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(h.IsActive());

    TweenHandle g = Ramp().OnComplete([&] { ++completes; });
    tw.Run(0.25);
    // Writes the end value and calls the callback before returning, so no step is needed before
    // the checks.
    g.Complete();
    EXPECT_FLOAT_EQ(value, 1);
    EXPECT_EQ(completes, 1);
    g.Complete();  // a finished handle does nothing
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, KillByNodeStopsTweensOnItAndOnItsComponents) {
    Node* n = tw->CreateNode("N");
    auto* image = n->AddComponent<engine::Image>();
    Node* other = tw->CreateNode("Other");
    Tween::Scale(n, 2.0f, 1);
    Tween::Fade(image, 0.0f, 1);
    Tween::Scale(other, 2.0f, 1);
    tw.Run(0.5);
    const float alpha = image->Alpha();
    // The scale targets the node and the fade targets its image, so stopping by node must look
    // through to the owner of a component. The result is the number of tweens stopped.
    EXPECT_EQ(Tween::Kill(n), 2);
    tw.Run(1);
    EXPECT_FLOAT_EQ(image->Alpha(), alpha);
    EXPECT_LT(n->LocalScale().x, 2);
    EXPECT_FLOAT_EQ(other->LocalScale().x, 2);
}

// A screen's idle motions held while it is covered: its endless loops (a sequence too) stop
// where they are and go on from there; tweens that end, and loops elsewhere, keep running.
TEST_F(TweenTest, HeldLoopsStopWhereTheyAreAndGoOnFromThere) {
    Node* screen = tw->CreateNode("Screen");
    Node* lamp = tw->CreateNode("Lamp", screen);
    Node* button = tw->CreateNode("Button", screen);
    Node* card = tw->CreateNode("Card", screen);
    Node* elsewhere = tw->CreateNode("Elsewhere");
    auto* face = button->AddComponent<engine::Image>();
    Tween::LocalMove(lamp, {10, 0, 0}, 1).SetEase(Ease::Linear).SetLoops(-1);
    // A sequence has no target of its own. Binding it to the button is what puts it under the
    // screen, where HoldLoops can find it.
    Tween::NewSequence(*tw)
        .Append(Tween::Fade(face, 0.0f, 1).SetEase(Ease::Linear))
        .SetLoops(-1, LoopType::Yoyo)
        .SetTarget(button);
    Tween::LocalMove(card, {10, 0, 0}, 2).SetEase(Ease::Linear);
    Tween::LocalMove(elsewhere, {10, 0, 0}, 1).SetEase(Ease::Linear).SetLoops(-1);
    tw.Run(0.25);

    // The two are the lamp's move and the sequence. The fade inside the sequence is not counted
    // separately, and the card's move is passed over because it ends.
    EXPECT_EQ(Tween::HoldLoops(screen, true), 2);
    EXPECT_EQ(Tween::HoldLoops(screen, true), 0) << "held already";
    tw.Run(0.5);
    EXPECT_NEAR(lamp->LocalPosition().x, 2.5f, 1e-3);
    EXPECT_NEAR(face->Alpha(), 0.75f, 1e-3);
    EXPECT_NEAR(card->LocalPosition().x, 3.75f, 1e-3) << "a tween that ends keeps running";
    // This loop lies outside the screen and has run for the full 0.75 seconds.
    EXPECT_NEAR(elsewhere->LocalPosition().x, 7.5f, 1e-3);

    EXPECT_EQ(Tween::HoldLoops(screen, false), 2);
    tw.Run(0.25);
    // The held half second does not count: 0.25 seconds before the hold and 0.25 after make 0.5 of
    // the way to 10.
    EXPECT_NEAR(lamp->LocalPosition().x, 5, 1e-3) << "on from where it was held";
    EXPECT_NEAR(face->Alpha(), 0.5f, 1e-3);
    EXPECT_EQ(Tween::HoldLoops(nullptr, true), 0);
}

TEST_F(TweenTest, UnscaledTweensRunAtTimeScaleZeroAndOthersWait) {
    Node* a = tw->CreateNode("A");
    Node* b = tw->CreateNode("B");
    // This flag puts the tween on unscaled time, so it finishes although the world's clock stands
    // still.
    Tween::Scale(a, 2.0f, 1).SetUpdate(true);
    Tween::Scale(b, 2.0f, 1);
    tw->GetClock().SetTimeScale(0);
    tw.Run(1);
    EXPECT_FLOAT_EQ(a->LocalScale().x, 2);
    EXPECT_FLOAT_EQ(b->LocalScale().x, 1);
}

TEST_F(TweenTest, ATweenOnADestroyedNodeEndsSilently) {
    int completes = 0, updates = 0;
    Node* n = tw->CreateNode("N");
    Tween::Scale(n, 2.0f, 1).OnComplete([&] { ++completes; }).OnUpdate([&] { ++updates; });
    auto seq = Tween::NewSequence(*tw);
    seq.Append(Tween::Rotate(n, {0, 0, 90}, 1)).OnComplete([&] { ++completes; });
    tw.Run(0.2);
    const int updatesBefore = updates;
    // Destruction takes effect at the end of a frame. The scale then ends without completing,
    // while the sequence runs out its time although its only step has lost its node.
    n->Destroy();
    tw.Run(2);
    EXPECT_EQ(completes, 1);  // the sequence, which has no target of its own, still ends
    EXPECT_EQ(updates, updatesBefore + 1);  // the frame of the destroy still runs
    EXPECT_EQ(tw->Service<engine::Tweens>().ActiveCount(), 0u);
}

TEST_F(TweenTest, SetTargetEndsAValueTweenWithItsObject) {
    Node* owner = tw->CreateNode("Owner");
    int completes = 0;
    // A value tween writes through a function and knows no object, so it would outlive the owner
    // if it were not bound to it.
    Ramp().SetTarget(owner).OnComplete([&] { ++completes; });
    tw.Run(0.5);
    owner->Destroy();
    tw.Run(1);
    EXPECT_EQ(completes, 0);
    // At most one more frame runs after the destroy, leaving the value near 0.5 + 1/60.
    EXPECT_LT(value, 0.6f);
}

TEST_F(TweenTest, SequenceStepsStartAtTheirInsertionTimes) {
    Node* n = tw->CreateNode("N");
    std::vector<std::pair<std::string, double>> calls;
    // Builds a callback that notes its name and the time it ran. The name is captured by copy
    // because the parameter is gone by the time the callback is called.
    auto at = [&](std::string what) {
        return [&calls, what, this] { calls.push_back({what, tw->GetClock().Time()}); };
    };
    auto seq = Tween::NewSequence(*tw);
    // Appending moves the end of the sequence along, from 0.5 to 1.0, while inserting places a
    // step at a fixed time. The later AppendCallback therefore still lands at 1.0, unaffected by
    // the Insert before it.
    seq.AppendInterval(0.5f)
        .Append(Tween::LocalMove(n, {10, 0, 0}, 0.5f).SetEase(Ease::Linear))  // 0.5 .. 1.0
        .Insert(0.25f, Tween::Scale(n, 3.0f, 0.5f).SetEase(Ease::Linear))     // 0.25 .. 0.75
        .AppendCallback(at("end"))                                            // 1.0
        .InsertCallback(0.5f, at("half"));
    seq.OnComplete(at("complete"));
    EXPECT_FLOAT_EQ(seq.Duration(), 1);
    tw.Run(0.25);
    // The inserted scale is only due to begin now, so it has not moved yet.
    EXPECT_FLOAT_EQ(n->LocalScale().x, 1);
    tw.Run(0.25);  // 0.5
    EXPECT_NEAR(n->LocalScale().x, 2, 1e-3);
    EXPECT_FLOAT_EQ(n->LocalPosition().x, 0);
    tw.Run(0.25);  // 0.75
    EXPECT_NEAR(n->LocalScale().x, 3, 1e-4);
    EXPECT_NEAR(n->LocalPosition().x, 5, 1e-3);
    tw.Run(0.25);  // 1.0
    EXPECT_NEAR(n->LocalPosition().x, 10, 1e-4);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, "half");
    EXPECT_NEAR(calls[0].second, 0.5, 1e-9);
    // Both this callback and the sequence's own completion fall on the last frame, and the steps
    // must come first.
    EXPECT_EQ(calls[1].first, "end");
    EXPECT_EQ(calls[2].first, "complete");
    EXPECT_NEAR(calls[2].second, 1.0, 1e-9);
}

TEST_F(TweenTest, RestartingSequenceBeginsEachCycleFromItsFirstStepsStart) {
    Node* n = tw->CreateNode("N");
    int cycleEnds = 0;
    auto seq = Tween::NewSequence(*tw);
    seq.Append(Tween::Rotate(n, {0, 0, 10}, 0.5f).SetEase(Ease::Linear))
        .Append(Tween::Rotate(n, {0, 0, -10}, 0.5f).SetEase(Ease::Linear))
        .AppendCallback([&] { ++cycleEnds; })
        .SetLoops(-1);
    tw.Run(0.25);
    EXPECT_NEAR(n->LocalEuler().z, 5, 1e-3);
    tw.Run(1);  // 1.25: a quarter into the second cycle
    // The second cycle must start from 0 again. Starting from the -10 where the first one ended,
    // it would be at 0 by now instead of 5.
    EXPECT_NEAR(n->LocalEuler().z, 5, 1e-3);
    EXPECT_EQ(cycleEnds, 1);
    tw.Run(1);
    EXPECT_EQ(cycleEnds, 2);
    seq.Kill();
    const float z = n->LocalEuler().z;
    tw.Run(1);
    EXPECT_FLOAT_EQ(n->LocalEuler().z, z);
}

TEST_F(TweenTest, RotateTakesTheShortWayAndRotateByAddsFromWhereItBegan) {
    Node* n = tw->CreateNode("N");
    n->SetLocalEuler({0, 0, 350});
    Tween::Rotate(n, {0, 0, 10}, 1).SetEase(Ease::Linear);
    tw.Run(0.5);
    // From 350 the short way to 10 is 20 degrees forward, so halfway is 360. Plain interpolation
    // would pass through 180.
    EXPECT_NEAR(n->LocalEuler().z, 360, 1e-3);
    tw.Run(0.5);
    // The angle is not wrapped when stored and may read 370, hence the remainder.
    EXPECT_NEAR(std::fmod(n->LocalEuler().z, 360.0f), 10, 1e-3);

    Node* wheel = tw->CreateNode("Wheel");
    wheel->SetLocalEuler({0, 0, 30});
    Tween::RotateBy(wheel, {0, 0, -360}, 2).SetEase(Ease::Linear).SetLoops(-1);
    tw.Run(2.5);
    // A full turn takes two seconds, so half a second into the second cycle is a quarter turn back
    // from 30. Each cycle starts at the angle first read.
    EXPECT_NEAR(wheel->LocalEuler().z, 30 - 90, 1e-2);
}

TEST_F(TweenTest, PathPassesThroughItsPointsAndJumpArcsOnce) {
    Node* n = tw->CreateNode("N");
    Tween::Path(n, {{1, 1, 0}, {2, 0, 0}}, 1).SetEase(Ease::Linear);
    double nearest = 1e9;
    // The path is sampled once a frame and need not land on the middle point exactly, so the
    // closest approach is what gets checked.
    for (int i = 0; i < 60; ++i) {
        tw.Step();
        nearest =
            std::min(nearest, static_cast<double>(Vec3::Distance(n->WorldPosition(), {1, 1, 0})));
    }
    EXPECT_LT(nearest, 0.05);
    EXPECT_NEAR(Vec3::Distance(n->WorldPosition(), {2, 0, 0}), 0, 1e-4);

    Node* j = tw->CreateNode("J");
    Tween::Jump(j, {2, 0, 0}, 1, 1).SetEase(Ease::Linear);
    tw.Run(0.5);
    // Halfway through, the jump is midway across and at the top of its arc, one unit up.
    EXPECT_NEAR(j->WorldPosition().x, 1, 1e-3);
    EXPECT_NEAR(j->WorldPosition().y, 1, 1e-3);
    tw.Run(0.5);
    EXPECT_NEAR(j->WorldPosition().y, 0, 1e-4);
}

TEST_F(TweenTest, ShakeMovesAroundTheStartScaleAndEndsOnIt) {
    Node* n = tw->CreateNode("N");
    Tween::ShakeScale(n, 0.5f, 1, 10, 90, true);
    float widest = 0;
    for (int i = 0; i < 30; ++i) {
        tw.Step();
        // Adds up the deviation on both axes, so a shake mostly along one of them still counts.
        widest =
            std::max(widest, std::abs(n->LocalScale().x - 1) + std::abs(n->LocalScale().y - 1));
    }
    EXPECT_GT(widest, 0.3f);
    EXPECT_EQ(n->LocalScale(), (Vec3{1, 1, 1}));
}

// A mistyped shake (a day long, or an absurd vibrato) must not build millions of points when it
// starts: it still shakes and still ends on the start scale.
TEST_F(TweenTest, AbsurdShakesStayBounded) {
    struct Case {
        const char* why;
        float duration;
        int vibrato;
    };
    for (const Case& c : {Case{"a day long", 86400, 10}, Case{"a huge vibrato", 0.5f, 2000000000},
                          Case{"no time at all", 0, 10}}) {
        SCOPED_TRACE(c.why);
        Node* n = tw->CreateNode("N");
        TweenHandle h = Tween::ShakeScale(n, c.duration, 1, c.vibrato, 90, true);
        // A few frames let the shake start and build its points. The one with no duration may have
        // ended by then, and completing a finished handle does nothing.
        tw.Step(3);
        h.Complete();
        EXPECT_EQ(n->LocalScale(), (Vec3{1, 1, 1}));
        n->Destroy();
        tw.Step();
    }
}

TEST_F(TweenTest, UiDataTweensColourFillAndTypeInText) {
    Node* n = tw->CreateNode("N");
    auto* image = n->AddComponent<engine::Image>();
    auto* text = n->AddComponent<engine::Text>();
    Tween::Color(image, {0, 0, 0, 0}, 1).SetEase(Ease::Linear);
    Tween::Fill(image, 0.0f, 1).SetEase(Ease::Linear);
    Tween::Type(text, "a💡cd", 1).SetEase(Ease::Linear);
    tw.Run(0.5);
    EXPECT_NEAR(image->GetColor().r, 0.5f, 1e-3);
    EXPECT_NEAR(image->FillAmount(), 0.5f, 1e-3);
    // Half of four characters is two. Counting bytes would go wrong here, since the lamp alone
    // takes four of the seven in UTF-8.
    EXPECT_EQ(text->GetText(), "a💡");
    tw.Run(0.5);
    EXPECT_EQ(text->GetText(), "a💡cd");
}

TEST_F(TweenTest, NullTargetsGiveEmptyHandlesThatDoNothing) {
    // The setters can still be chained on the empty handle, so a caller need not test for a
    // missing target first. The mistake shows only in the log.
    TweenHandle h = Tween::Scale(nullptr, 2.0f, 1).SetLoops(3).OnComplete([] {});
    EXPECT_FALSE(h.IsActive());
    h.Kill(true);
    EXPECT_TRUE(log.HasContaining("without a target"));
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweensWhileTheyRun) {
    Node* n = tw->CreateNode("N");
    int chained = 0;
    Tween::Scale(n, 2.0f, 0.1f).OnComplete([&] {
        // Stops tweens on the very node whose tween is just completing, then adds a hundred more
        // while the table is being worked through.
        Tween::Kill(n);
        for (int i = 0; i < 100; ++i)
            Tween::Float(*tw, 0, 1, 0.1f, [](float) {}).OnComplete([&] { ++chained; });
    });
    tw.Run(0.5);
    EXPECT_EQ(chained, 100);
}

TEST_F(TweenTest, CompletingFromInsideItsOwnUpdateEndsItOnce) {
    // The update that asks for the end runs again at the end; it must not ask again forever.
    struct Case {
        const char* what;
        bool sequence;
    };
    const Case cases[] = {{"a tween", false}, {"a sequence from one of its steps", true}};
    for (const Case& c : cases) {
        TestWorld w;
        int completes = 0;
        // Declared before the step because the update callback captures it by reference; it
        // receives its handle only afterwards.
        TweenHandle ended;
        float v = 0;
        TweenHandle step =
            Tween::Float(*w, 0, 1, 1, [&](float x) { v = x; }).SetEase(Ease::Linear).OnUpdate([&] {
                // Completing sets v to 1 and runs this update again, where the condition still
                // holds. That second request must be ignored, or the calls would nest without end.
                if (v > 0.5f) ended.Complete();
            });
        if (c.sequence) {
            ended = Tween::NewSequence(*w).Append(step).OnComplete([&] { ++completes; });
        } else {
            ended = step.OnComplete([&] { ++completes; });
        }
        // Runs past the natural end, so a second completion would be counted.
        w.Run(1.5);
        EXPECT_EQ(completes, 1) << c.what;
        EXPECT_FLOAT_EQ(v, 1) << c.what;
        EXPECT_FALSE(ended.IsActive()) << c.what;
    }
}

TEST_F(TweenTest, ATweenWhoseNodeIsGoneNeitherCountsAsActiveNorCompletes) {
    Node* n = tw->CreateNode("N");
    int completes = 0;
    TweenHandle h = Tween::Scale(n, 2.0f, 1).OnComplete([&] { ++completes; });
    tw.Run(0.25);
    n->Destroy();
    tw.Step();  // the node goes at the end of this frame, after the tweens ran
    EXPECT_FALSE(h.IsActive());
    h.Complete();  // must not write to the node that is gone
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(tw->Service<engine::Tweens>().ActiveCount(), 0u);
}

TEST_F(TweenTest, AStartCallbackThatUnloadsTheSceneEndsItsTweenQuietly) {
    Node* n = tw->CreateNode("N");
    int updates = 0, completes = 0;
    Tween::Scale(n, 2.0f, 0.1f)
        .OnStart([this] { tw->UnloadScene(); })  // the node is freed at once
        .OnUpdate([&] { ++updates; })
        .OnComplete([&] { ++completes; });
    tw.Run(0.5);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(tw->Service<engine::Tweens>().ActiveCount(), 0u);
}

TEST_F(TweenTest, KillWithCompleteFinishesWhatRanAndLeavesWhatItsCallbacksStart) {
    Node* n = tw->CreateNode("N");
    // A pulse that starts itself again when it ends.
    int pulses = 0;
    std::function<void()> pulse = [&] {
        ++pulses;
        // The cap keeps a failure finite: if stopping also completed newly started pulses, the
        // count would climb to 1000 rather than loop forever.
        if (pulses < 1000) Tween::Scale(n, 2.0f, 0.5f).OnComplete(pulse);
    };
    Tween::Scale(n, 2.0f, 0.5f).OnComplete(pulse);
    tw.Run(0.25);
    // Counts only the tween that was already running. The one its callback starts is left alone,
    // so the call comes to an end.
    EXPECT_EQ(Tween::Kill(n, true), 1);
    EXPECT_EQ(pulses, 1);
    EXPECT_EQ(tw->Service<engine::Tweens>().ActiveCount(), 1u);  // the pulse begun by the end
    Tween::Kill(n);

    // A sequence on the node whose steps, made before it, also move the node: completing by
    // node lands every step on its end, whatever order the table holds them in.
    TestWorld fresh;
    Node* m = fresh->CreateNode("M");
    TweenHandle grow = Tween::Scale(m, 2.0f, 0.5f);
    TweenHandle turn = Tween::Rotate(m, {0, 0, 90}, 0.5f);
    int completes = 0;
    Tween::NewSequence(*fresh).Append(grow).Append(turn).SetTarget(m).OnComplete(
        [&] { ++completes; });
    // Only half of the first step has run and the turn has not begun, yet completing must still
    // bring the turn to 90.
    fresh.Run(0.25);
    Tween::Kill(m, true);
    EXPECT_EQ(m->LocalScale(), (Vec3{2, 2, 2}));
    EXPECT_NEAR(m->LocalEuler().z, 90, 1e-3);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, KillByNodeReachesValueTweensBoundToItsComponents) {
    Node* n = tw->CreateNode("N");
    auto* image = n->AddComponent<engine::Image>();
    Ramp().SetTarget(image);
    tw.Run(0.25);
    EXPECT_EQ(Tween::Kill(n), 1);
    tw.Run(0.5);
    EXPECT_NEAR(value, 0.25f, 1e-3);
}

TEST_F(TweenTest, TweensChainedFromCallbacksReuseSlotsAndStartOnTheFrameTheyAreMade) {
    // An endless chain, one short tween after the other: the table must not grow with it.
    int links = 0;
    int64_t lastEndFrame = -1;
    bool startedOnTime = true;
    std::function<void()> next = [&] {
        ++links;
        lastEndFrame = tw->GetClock().FrameCount();
        Tween::Float(*tw, 0, 1, 0.1f, [](float) {
        }).OnStart([&] {
              // Compares the frame in which a link starts with the one in which its predecessor
              // ended. A single late start turns the flag false for good.
              startedOnTime &= tw->GetClock().FrameCount() == lastEndFrame;
          }).OnComplete(next);
    };
    Tween::Float(*tw, 0, 1, 0.1f, [](float) {}).OnComplete(next);
    Node* n = tw->CreateNode("N");
    Tween::Scale(n, 2.0f, 100).SetEase(Ease::Linear);  // a long one beside the chain
    tw.Run(60);
    // A link takes six frames, so 3600 frames hold 600. Losing one frame at each start would leave
    // only about 514.
    EXPECT_NEAR(links, 600, 1);
    EXPECT_TRUE(startedOnTime);
    // Two tweens are alive at a time, apart from the moment of handing over, so freed slots must
    // be used again for the table to stay this small.
    EXPECT_LE(tw->Service<engine::Tweens>().SlotCount(), 4u);
    EXPECT_NEAR(n->LocalScale().x, 1.6f, 1e-3);
}

}  // namespace
