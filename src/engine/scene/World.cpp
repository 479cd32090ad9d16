/*
 * Drives the object tree through one frame at a time. Step advances the clock, then runs the
 * first-active hooks, frame steps, routines and delayed calls between two sets of systems, and
 * frees queued nodes last. Hooks may change the tree or the lists during a pass, so passes work
 * from a snapshot, an index or a list of Refs and check each entry again before using it. A
 * routine's awaitable records in the promise what it waits for, and RunRoutines reads that record
 * on later frames to decide when to resume.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/platform/DateTime.h"
#include "engine/platform/PrefStore.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Template.h"

namespace engine {
namespace {
// Game clock readings are sums of frame steps; this keeps 60 steps of 1/60 s equal to 1 s.
constexpr double kTimeEpsilon = 1e-7;
}  // namespace

// --- routine awaitables -------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() noexcept {
    try {
        // Rethrows the exception being handled so that its type can be caught here. It ends in the
        // log, so the resume call in the world returns normally.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A timed routine stopped on an exception: ") + e.what());
    } catch (...) {
        Log::Error("A timed routine stopped on an exception");
    }
}

// Stores an absolute wake time: 0.5 s awaited at time 2.0 gives wakeAt 2.5. The frame number is
// stored too, so even a wait of zero seconds lasts until a later frame.
void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Seconds;
    p.wakeAt = p.world->GetClock().Time() + seconds;
    p.afterFrame = p.world->GetClock().FrameCount();
}

void WaitSecondsUnscaled::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::UnscaledSeconds;
    p.wakeAt = p.world->GetClock().UnscaledTime() + seconds;
    p.afterFrame = p.world->GetClock().FrameCount();
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Frame;
    p.afterFrame = p.world->GetClock().FrameCount();
}

void WaitUntil::await_suspend(Routine::Handle h) noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Until;
    // The condition moves into the promise, and RunRoutines first asks it on a later frame, even
    // if it holds already.
    p.until = std::move(condition);
    p.afterFrame = p.world->GetClock().FrameCount();
}

// --- world --------------------------------------------------------------------------------------

World::World()
    : prefs_(PrefStore::InMemory()),
      resources_(std::make_unique<Resources>(*this)),
      wallClock_(&WallClock::System()),
      timeZone_(&TimeZone::System()) {}

World::~World() {
    // Tear the tree down while the world's services still exist: destroyed hooks may use them.
    while (!roots_.empty()) DestroyNow(roots_.back().get());
    // A coroutine handle does not free its frame, so each one still held is destroyed by hand.
    // Delayed calls still pending are dropped without running.
    for (auto& slot : routines_)
        if (slot.handle) slot.handle.destroy();
    routines_.clear();
    // Services go last, newest first: a later service may use an earlier one while it shuts down.
    while (!services_.empty()) services_.pop_back();
}

Node* World::CreateNode(std::string name, Node* parent) {
    auto node = CreateDetached(std::move(name));
    return parent ? parent->AddChild(std::move(node)) : AddRoot(std::move(node));
}

std::unique_ptr<Node> World::CreateDetached(std::string name) {
    return std::unique_ptr<Node>(new Node(*this, std::move(name)));
}

Node* World::AddRoot(std::unique_ptr<Node> node) {
    Node* raw = node.get();
    raw->parent_ = nullptr;
    raw->isRoot_ = true;
    roots_.push_back(std::move(node));
    // Done last, when the node is already in roots_ and marked as a root.
    raw->RefreshActiveInTree();
    return raw;
}

// The mark goes on the root of the node's tree, by instance number, so keeping any node keeps the
// whole tree. The check stops the same root from being listed twice.
void World::KeepAcrossScenes(Node& node) {
    Node* root = node.Root();
    if (!IsKeptAcrossScenes(*root)) keptRoots_.push_back(root->InstanceId());
}

bool World::IsKeptAcrossScenes(const Node& node) const {
    const Node* root = &node;
    while (root->Parent()) root = root->Parent();
    return std::find(keptRoots_.begin(), keptRoots_.end(), root->InstanceId()) != keptRoots_.end();
}

void World::UnloadScene() {
    // Collected first, because DestroyNow takes the node out of roots_ and would upset a loop over
    // it.
    std::vector<Node*> doomed;
    for (auto& root : roots_)
        if (!IsKeptAcrossScenes(*root)) doomed.push_back(root.get());
    for (Node* node : doomed) DestroyNow(node);
}

void World::LoadScene(const Template& scene) {
    UnloadScene();
    // Built only after the old scene is gone. The holder stands for the file's top node: its
    // children become roots, while its own components and layout are freed with it on return.
    std::unique_ptr<Node> holder = scene.Build(*this);
    if (!holder->Components().empty())
        Log::Warning("Scene " + scene.Source() +
                     ": components on the scene's own root are not used");
    while (!holder->children_.empty()) {
        std::unique_ptr<Node> node = std::move(holder->children_.front());
        // The emptied slot goes before AddRoot, so the holder lists only nodes it still owns.
        // Taking from the front keeps file order.
        holder->children_.erase(holder->children_.begin());
        AddRoot(std::move(node));
    }
}

// For "Canvas/UI/Menu" the root name is "Canvas" and "UI/Menu" is looked up below it. Roots may
// share a name: if the first lacks the path, the search goes on to the next.
Node* World::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (const auto& root : roots_) {
        if (root->Name() != rootName) continue;
        if (slash == std::string_view::npos) return root.get();
        if (Node* found = root->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// --- frames -------------------------------------------------------------------------------------

void World::Step(double unscaledSeconds) {
    // Comes first, so that the passes below read the new frame's time and number.
    clock_.Advance(unscaledSeconds);
    RunSystems(FrameSystem::Phase::BeforeFrame);
    RunStarts();
    RunFrameSteps();
    RunRoutines();
    RunDelays();
    RunSystems(FrameSystem::Phase::AfterFrame);
    RunDestroys();
}

// The world keeps only the pointer and does not own the system, so it must be removed before it is
// destroyed.
void World::AddSystem(FrameSystem* system, FrameSystem::Phase phase) {
    systems_.push_back({system, phase});
}

void World::RemoveSystem(FrameSystem* system) {
    std::erase_if(systems_, [system](const SystemSlot& s) { return s.system == system; });
}

void World::RunSystems(FrameSystem::Phase phase) {
    // Systems added during the walk wait for the next frame; a system removed during the walk
    // (its owner destroyed by another system) is not called again.
    const auto snapshot = systems_;
    for (const SystemSlot& slot : snapshot) {
        if (slot.phase != phase) continue;
        const bool stillThere =
            std::any_of(systems_.begin(), systems_.end(),
                        [&](const SystemSlot& s) { return s.system == slot.system; });
        if (stillThere) slot.system->Tick(*this);
    }
}

void World::QueueStart(Component* component) {
    startQueue_.push_back(Ref<Component>(component));
}

void World::RunStarts() {
    // First-active hooks may create more components; they start in this same pass.
    for (size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i].Get();
        if (!c) continue;
        // Cleared even when the component turns out to be hidden, so that it can be queued again
        // when shown.
        c->startQueued_ = false;
        if (!c->shown_ || c->started_) continue;  // hidden before it started: starts when shown
        c->started_ = true;
        c->OnFirstActive();
    }
    startQueue_.clear();
}

void World::RunFrameSteps() {
    // Collect first: frame steps may add, move or destroy nodes.
    frameList_.clear();
    std::vector<Node*>& stack = walkStack_;
    stack.clear();
    // Pushed in reverse because the stack gives back the last entry first. Roots A (children B, C)
    // and D are visited as A, B, C, D: parents before children, siblings in order.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        // Skipping an inactive node here also skips its whole subtree.
        if (!node->ActiveInTree()) continue;
        for (const auto& c : node->components_)
            if (c->shown_ && c->started_) frameList_.push_back(Ref<Component>(c.get()));
        for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it)
            stack.push_back(it->get());
    }
    for (const Ref<Component>& ref : frameList_) {
        Component* c = ref.Get();
        // Checked again because an earlier step in this pass may have destroyed or hidden the
        // component.
        if (c && c->shown_ && c->started_) c->OnFrame();
    }
}

void World::QueueDestroy(Node* node) {
    destroyQueue_.push_back(Ref<Node>(node));
}

void World::RunDestroys() {
    // Destroyed hooks may destroy more nodes; those go in the same pass.
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
        // A node queued twice, or already freed along with its parent, gives null here and is
        // skipped.
        if (Node* node = destroyQueue_[i].Get()) DestroyNow(node);
    }
    destroyQueue_.clear();
}

void World::NoteMoved(Node& node) {
    // Beyond this many the list would cost more to walk than looking at everything.
    constexpr size_t kMaxListed = 4096;
    // A mark equal to the current round means the node has been noted since the last take.
    if (node.movedMark_ == moveRound_) return;
    node.movedMark_ = moveRound_;
    if (moved_.everything) return;
    // The 4097th distinct node tips the list over: the ids are dropped and only the flag remains
    // until the next take.
    if (moved_.ids.size() >= kMaxListed) {
        moved_.everything = true;
        moved_.ids.clear();
        return;
    }
    moved_.ids.push_back(node.InstanceId());
}

World::MovedNodes World::TakeMovedNodes() {
    MovedNodes taken = std::move(moved_);
    moved_ = {};
    // A new round makes the marks on all nodes stale at once, without visiting them.
    ++moveRound_;
    return taken;
}

// Teardown runs while the node is still attached and alive; only then is it forgotten as kept,
// detached and freed.
void World::DestroyNow(Node* node) {
    node->destroying_ = true;
    node->TearDown();
    std::erase(keptRoots_, node->InstanceId());
    std::unique_ptr<Node> owned = node->DetachFromParent();
    // `owned` frees the subtree here; routines and delays on it find their host gone.
}

// --- routines -----------------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Node& host, Routine routine) {
    if (!routine.Valid()) return {};
    if (!host.ActiveInTree()) {
        Log::Warning("A timed routine cannot start on the inactive node '" + host.Name() + "'");
        return {};
    }
    Routine::Handle h = routine.Release();
    // Must be set before the first Resume, since the awaitables reach the clock through it.
    h.promise().world = this;
    routines_.push_back({nextRoutineId_++, h, Ref<Node>(&host), host.HideGeneration()});
    // Copied now, because after Resume the last slot may belong to another routine started
    // meanwhile.
    const int id = routines_.back().id;
    // Run to the first wait at once (Resume copes with the list growing while it runs).
    if (!Resume(routines_.back())) StopRoutine({id});
    // The handle is empty if the routine has already finished, was stopped, or lost its host
    // during this first run.
    return IsRunning({id}) ? RoutineHandle{id} : RoutineHandle{};
}

bool World::HostAlive(const RoutineSlot& slot) const {
    Node* host = slot.host.Get();
    // The generation is compared with the one saved at the start, so once it has changed the
    // routine ends even if the host is active again.
    return host && host->ActiveInTree() && host->HideGeneration() == slot.hostHideGeneration;
}

bool World::Resume(RoutineSlot& slot) {
    // The slot may move while the routine runs (it can start other routines): copy the handle.
    Routine::Handle h = slot.handle;
    // Reset so that an old wait cannot linger; the next awaitable sets its own. If none does, the
    // routine is ready on the next pass.
    h.promise().wait = Routine::promise_type::Wait::None;
    h.resume();
    return !h.done();
}

// Only marks the slot. The coroutine frame is freed at the end of RunRoutines, so a routine may
// stop itself while it is running.
void World::StopRoutine(RoutineHandle handle) {
    for (auto& slot : routines_)
        if (slot.id == handle.id) slot.stopped = true;
}

bool World::IsRunning(RoutineHandle handle) const {
    for (const auto& slot : routines_)
        if (slot.id == handle.id) return !slot.stopped && HostAlive(slot);
    return false;
}

size_t World::RunningRoutines() const {
    return static_cast<size_t>(
        std::count_if(routines_.begin(), routines_.end(),
                      [this](const RoutineSlot& s) { return !s.stopped && HostAlive(s); }));
}

void World::RunRoutines() {
    const int64_t frame = clock_.FrameCount();
    // Routines started during this pass wait at least until the next frame.
    const size_t count = routines_.size();
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        RoutineSlot& slot = routines_[i];
        if (slot.stopped) continue;
        if (!HostAlive(slot)) {
            slot.stopped = true;
            continue;
        }
        auto& p = slot.handle.promise();
        bool ready = false;
        switch (p.wait) {
            case Routine::promise_type::Wait::None:
                ready = true;
                break;
            case Routine::promise_type::Wait::Frame:
                ready = frame > p.afterFrame;
                break;
            case Routine::promise_type::Wait::Seconds:
                ready = frame > p.afterFrame && clock_.Time() + kTimeEpsilon >= p.wakeAt;
                break;
            case Routine::promise_type::Wait::UnscaledSeconds:
                ready = frame > p.afterFrame && clock_.UnscaledTime() + kTimeEpsilon >= p.wakeAt;
                break;
            case Routine::promise_type::Wait::Until:
                // An empty condition counts as met. The frame test comes first, so the condition
                // is not called in the frame where the wait began.
                ready = frame > p.afterFrame && (!p.until || p.until());
                break;
        }
        if (!ready) continue;
        const int id = slot.id;
        const bool alive = Resume(slot);
        if (!alive) StopRoutine({id});
    }
    std::erase_if(routines_, [](const RoutineSlot& s) {
        if (!s.stopped) return false;
        if (s.handle) s.handle.destroy();
        return true;
    });
}

// --- delayed calls ------------------------------------------------------------------------------

DelayHandle World::Delay(double seconds, std::function<void()> call, Node* host, bool unscaled) {
    const double now = unscaled ? clock_.UnscaledTime() : clock_.Time();
    // hasHost tells a call made without a host from one whose host has died, as the Ref is null in
    // both cases. Ids start at 1, leaving 0 for the empty handle.
    delays_.push_back(
        {nextDelayId_, now + seconds, unscaled, host != nullptr, Ref<Node>(host), std::move(call)});
    return {nextDelayId_++};
}

void World::CancelDelay(DelayHandle handle) {
    for (auto& d : delays_)
        if (d.id == handle.id) d.cancelled = true;
}

void World::RunDelays() {
    // Due calls run in order of due time, then of scheduling; calls they schedule wait for
    // the next frame at the earliest.
    std::vector<std::pair<double, int>> due;
    for (const auto& d : delays_) {
        const double now = d.unscaled ? clock_.UnscaledTime() : clock_.Time();
        if (!d.cancelled && now + kTimeEpsilon >= d.due) due.emplace_back(d.due, d.id);
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [when, id] : due) {
        auto it = std::find_if(delays_.begin(), delays_.end(),
                               [id = id](const DelaySlot& d) { return d.id == id; });
        if (it == delays_.end() || it->cancelled) continue;  // cancelled by an earlier call
        // Marked before the call, so the slot is removed below whether the call runs or is dropped
        // for a dead host.
        it->cancelled = true;
        if (it->hasHost && !it->host.Get()) continue;
        // Move the call out first: it may schedule more calls and grow the list.
        std::function<void()> call = std::move(it->call);
        if (call) call();
    }
    std::erase_if(delays_, [](const DelaySlot& d) { return d.cancelled; });
}

// --- services -----------------------------------------------------------------------------------

void World::SetPrefs(std::unique_ptr<PrefStore> prefs) {
    // Null is ignored, so Prefs() has a store to return at all times.
    if (prefs) prefs_ = std::move(prefs);
}

DateTime World::LocalNow() const {
    return LocalTime{wallClock_, timeZone_}.Now();
}

}  // namespace engine
