// Timed routines, delayed calls and the clocks, all on the fixed frame step.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Notice.h"
#include "engine/scene/Routine.h"
#include "engine/scene/World.h"
#include "support/TestWorld.h"

using engine::Node;
using testing_support::TestWorld;

namespace {

// Steps small worlds at sixty frames a second and compares what ran, and in which frame or order,
// with exact lists. The coroutines at the top write through raw pointers into a Trace, flag or
// counter that the test owns, so that data has to live as long as the routine can still resume.
// Starting a routine runs it up to its first wait, and later progress comes from stepping the
// world. The later tests use the same record-and-compare approach for delayed calls, event
// handlers, random ranges and frame systems.
struct Trace {
    std::vector<int64_t> frames;  // frame numbers at which the routine reached a mark
    bool finished = false;
};

// One entry in frames means the routine is still waiting; the second appears on the frame it
// resumes.
engine::Routine WaitThenMark(engine::World* world, Trace* trace, double seconds) {
    trace->frames.push_back(world->GetClock().FrameCount());
    co_await engine::WaitSeconds{seconds};
    trace->frames.push_back(world->GetClock().FrameCount());
    trace->finished = true;
}

// Has no end of its own, so a test stops it through its handle or its host.
engine::Routine MarkEveryFrame(engine::World* world, Trace* trace) {
    for (;;) {
        trace->frames.push_back(world->GetClock().FrameCount());
        co_await engine::NextFrame{};
    }
}

// The predicate holds the pointer, not the value, so a change the test makes between steps is seen
// at the next check.
engine::Routine WaitForFlag(engine::World* world, Trace* trace, const bool* flag) {
    co_await engine::WaitUntil{[flag] { return *flag; }};
    trace->frames.push_back(world->GetClock().FrameCount());
    trace->finished = true;
}

engine::Routine WaitUnscaled(Trace* trace, double seconds) {
    co_await engine::WaitSecondsUnscaled{seconds};
    trace->finished = true;
}

engine::Routine WaitOneFrame(int* done) {
    co_await engine::NextFrame{};
    ++*done;
}

// Starts many routines from inside a running one, so the world's list of routines grows under it.
engine::Routine StartMany(engine::World* world, Node* host, int count, int* done) {
    for (int i = 0; i < count; ++i) world->StartRoutine(*host, WaitOneFrame(done));
    co_await engine::NextFrame{};
    // This batch starts while the world is resuming routines, unlike the first, which starts
    // inside the outer StartRoutine call.
    for (int i = 0; i < count; ++i) world->StartRoutine(*host, WaitOneFrame(done));
    ++*done;
}

class ScheduleTest : public ::testing::Test {
  protected:
    TestWorld tw;
    // Initialised from tw, so tw has to stay declared above it.
    Node* host = tw->CreateNode("Host");
    Trace trace;
};

TEST_F(ScheduleTest, WaitSecondsResumesOnTheFrameTheTimeIsReached) {
    struct Case {
        double seconds;
        int64_t resumeFrame;
    };
    // At 1/60 s a frame, 0.5 s is 30 frames. A wait of 0 s, or of 0.01 s, which is shorter than
    // one frame, still resumes on frame 1 and not at once.
    for (const Case c :
         {Case{1.0, 60}, Case{0.5, 30}, Case{3.0, 180}, Case{0.0, 1}, Case{0.01, 1}}) {
        // A new world for each case makes the frame count start at 0 again.
        TestWorld local;
        Trace t;
        local->StartRoutine(*local->CreateNode("Host"),
                            WaitThenMark(local.world.get(), &t, c.seconds));
        ASSERT_EQ(t.frames, (std::vector<int64_t>{0})) << "runs at once up to its first wait";
        // Five steps more than needed, so a late resume shows up as a wrong frame number and not
        // just as a missing entry.
        local.Step(static_cast<int>(c.resumeFrame) + 5);
        ASSERT_EQ(t.frames.size(), 2u);
        EXPECT_EQ(t.frames[1], c.resumeFrame) << c.seconds << " s";
    }
}

TEST_F(ScheduleTest, NextFrameResumesOncePerFrame) {
    tw->StartRoutine(*host, MarkEveryFrame(tw.world.get(), &trace));
    tw.Step(3);
    EXPECT_EQ(trace.frames, (std::vector<int64_t>{0, 1, 2, 3}));
}

TEST_F(ScheduleTest, WaitUntilTestsOncePerFrameAndGoesOnAtOnceWhenTrue) {
    bool flag = false;
    tw->StartRoutine(*host, WaitForFlag(tw.world.get(), &trace, &flag));
    tw.Step(5);
    EXPECT_FALSE(trace.finished);
    // Set after frame 5, so the check in frame 6 is the first to see it.
    flag = true;
    tw.Step();
    EXPECT_EQ(trace.frames, (std::vector<int64_t>{6}));

    Trace immediate;
    // The flag is already true, so the routine finishes inside StartRoutine without a step.
    tw->StartRoutine(*host, WaitForFlag(tw.world.get(), &immediate, &flag));
    EXPECT_TRUE(immediate.finished);
}

TEST_F(ScheduleTest, HidingOrDestroyingTheHostEndsItsRoutines) {
    auto handle = tw->StartRoutine(*host, MarkEveryFrame(tw.world.get(), &trace));
    tw.Step(2);
    host->SetActive(false);
    host->SetActive(true);  // shown again at once: the routine stays ended
    EXPECT_FALSE(tw->IsRunning(handle));
    tw.Step(3);
    EXPECT_EQ(trace.frames, (std::vector<int64_t>{0, 1, 2}));

    Node* other = tw->CreateNode("Other");
    Trace t2;
    auto h2 = tw->StartRoutine(*other, MarkEveryFrame(tw.world.get(), &t2));
    // The world is at frame 5 here. Destroy takes effect during the next step, after the routines
    // have had their turn, hence the mark for frame 6.
    other->Destroy();
    tw.Step(3);
    EXPECT_FALSE(tw->IsRunning(h2));
    EXPECT_EQ(t2.frames, (std::vector<int64_t>{5, 6}));  // frame 6 ran before the destroy
    EXPECT_EQ(tw->RunningRoutines(), 0u);
}

TEST_F(ScheduleTest, StopByHandleAndRefusedOnInactiveHost) {
    auto handle = tw->StartRoutine(*host, MarkEveryFrame(tw.world.get(), &trace));
    tw.Step();
    tw->StopRoutine(handle);
    tw.Step(2);
    EXPECT_EQ(trace.frames, (std::vector<int64_t>{0, 1}));

    engine::LogCapture log;
    host->SetActive(false);
    Trace t2;
    // The coroutine is created before StartRoutine can refuse it. The empty t2 shows that its body
    // never began, not even up to the first wait.
    EXPECT_FALSE(tw->StartRoutine(*host, MarkEveryFrame(tw.world.get(), &t2)));
    EXPECT_TRUE(t2.frames.empty());
    EXPECT_EQ(log.CountAt(engine::LogLevel::Warning), 1);
}

TEST_F(ScheduleTest, RoutinesStartedFromRoutinesAllRun) {
    int done = 0;
    tw->StartRoutine(*host, StartMany(tw.world.get(), host, 50, &done));
    tw.Step(3);
    // Fifty from each batch, plus one from StartMany itself.
    EXPECT_EQ(done, 101);
    EXPECT_EQ(tw->RunningRoutines(), 0u);
}

TEST_F(ScheduleTest, TimeScaleZeroHoldsGameTimeButNotUnscaledTime) {
    Trace scaled, unscaled;
    tw->StartRoutine(*host, WaitThenMark(tw.world.get(), &scaled, 0.5));
    tw->StartRoutine(*host, WaitUnscaled(&unscaled, 0.5));
    tw->GetClock().SetTimeScale(0);
    // Sixty steps are one unscaled second, well past the 0.5 s wait, while game time stays at 0.
    tw.Step(60);
    EXPECT_FALSE(scaled.finished);
    EXPECT_TRUE(unscaled.finished);
    EXPECT_DOUBLE_EQ(tw->GetClock().Time(), 0.0);
    EXPECT_NEAR(tw->GetClock().UnscaledTime(), 1.0, 1e-9);
    tw->GetClock().SetTimeScale(2);
    // At double speed 15 steps give 15 × 2/60 = 0.5 s of game time, just the length of the wait.
    tw.Step(15);
    EXPECT_TRUE(scaled.finished);
}

TEST_F(ScheduleTest, DelayedCallsRunInDueOrderOnTheGameClock) {
    std::vector<std::string> calls;
    tw->Delay(2.0, [&] { calls.push_back("two"); });
    tw->Delay(1.0, [&] { calls.push_back("one"); });
    auto cancelled = tw->Delay(1.5, [&] { calls.push_back("cancelled"); });
    Node* doomed = tw->CreateNode("Doomed");
    // Passing a node ties the call to it: "hosted" is dropped because doomed is gone before the
    // call falls due.
    tw->Delay(
        1.0, [&] { calls.push_back("hosted"); }, doomed);
    tw->Delay(1.0, [&] {
        calls.push_back("chain");
        // A zero delay set from inside a delayed call does not join the calls of the current
        // frame.
        tw->Delay(0, [&] { calls.push_back("next frame"); });
    });
    tw->CancelDelay(cancelled);
    doomed->Destroy();
    tw.Run(1.0);
    // Both fell due at 1.0 s and ran in the order they were added.
    EXPECT_EQ(calls, (std::vector<std::string>{"one", "chain"}));
    tw.Step();
    EXPECT_EQ(calls.back(), "next frame");
    // Passes 1.5 s as well, where the cancelled call would have run.
    tw.Run(1.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"one", "chain", "next frame", "two"}));
}

TEST(NoticeTest, HandlersAddedOrRemovedDuringARaiseWaitForTheNext) {
    engine::Notice notice;
    std::vector<int> got;
    int second = 0;
    notice += [&] {
        got.push_back(1);
        // Captured by reference because the id is known only after the next handler has been
        // added.
        notice.Remove(second);
        notice += [&] { got.push_back(3); };
    };
    // Assignment groups from the right, so second receives the id that += returns.
    second = notice += [&] { got.push_back(2); };
    notice.Raise();
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    got.clear();
    notice.Raise();
    // The first handler adds another 3 during this raise too, but that one also waits, so a single
    // 3 is heard.
    EXPECT_EQ(got, (std::vector<int>{1, 3}));
}

// A listener whose handler is bound to it.
class Listener : public engine::Component {
  public:
    std::vector<int> heard;
    void Hear(int value) { heard.push_back(value); }
};

TEST(NoticeTest, ASubscribedHandlerGoesAwayWithItsOwner) {
    TestWorld tw;
    engine::Event<int> event;
    std::vector<int> plain, byLambda;
    event += [&](int v) { plain.push_back(v); };
    Node* a = tw->CreateNode("A");
    Node* b = tw->CreateNode("B");
    auto* member = a->AddComponent<Listener>();
    event.Subscribe(member, &Listener::Hear);
    // The callable form is handed its owner as the first argument; the form above calls a member
    // function on it.
    event.Subscribe(b->AddComponent<Listener>(), [&](Listener&, int v) { byLambda.push_back(v); });
    event.Raise(1);
    EXPECT_EQ(member->heard, (std::vector<int>{1}));

    b->Destroy();
    // The step lets the destroy take effect before the next raise.
    tw.Step();
    event.Raise(2);
    EXPECT_EQ(byLambda, (std::vector<int>{1}));  // not called once its owner is gone
    EXPECT_EQ(member->heard, (std::vector<int>{1, 2}));
    EXPECT_EQ(event.Count(), 2u);  // and no longer held

    a->Destroy();
    tw.Step();
    event.Raise(3);
    // Only the plain lambda is left, which has no owner to end it.
    EXPECT_EQ(event.Count(), 1u);
    EXPECT_EQ(plain, (std::vector<int>{1, 2, 3}));
}

TEST(RandomTest, SameSeedSameNumbersAndRangesHold) {
    engine::Random a(7), b(7);
    for (int i = 0; i < 1000; ++i) {
        const int x = a.Range(3, 9);
        ASSERT_EQ(x, b.Range(3, 9));
        ASSERT_GE(x, 3);
        // The integer range leaves out its upper bound, giving 3 to 8; the float check below
        // allows the bound itself.
        ASSERT_LT(x, 9);
        const float f = a.Range(-1.0f, 1.0f);
        // The result is dropped, but the draw keeps b level with a; without it the integers would
        // differ from the next round on.
        b.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    // An empty range gives back its bound.
    EXPECT_EQ(a.Range(5, 5), 5);
}

}  // namespace

// A frame system that another system removes during the same walk must not be called: its
// owner may already be gone.
TEST(FrameSystemTest, SystemRemovedDuringTheWalkIsNotCalled) {
    struct Counting : engine::FrameSystem {
        int ticks = 0;
        void Tick(engine::World&) override { ++ticks; }
    };
    struct Remover : engine::FrameSystem {
        engine::FrameSystem* victim = nullptr;
        void Tick(engine::World& world) override { world.RemoveSystem(victim); }
    };
    engine::World world;
    Counting counting;
    Remover remover;
    remover.victim = &counting;
    // Added first, so it ticks before counting and removes it while the walk is still under way.
    world.AddSystem(&remover, engine::FrameSystem::Phase::BeforeFrame);
    world.AddSystem(&counting, engine::FrameSystem::Phase::BeforeFrame);
    world.Step(1.0 / 60);
    // The second step removes a system that is no longer registered, which has to be harmless.
    world.Step(1.0 / 60);
    EXPECT_EQ(counting.ticks, 0);
    // Locals are destroyed in reverse order, so remover goes before world; taking it out first
    // leaves world no pointer to a dead system.
    world.RemoveSystem(&remover);
}
