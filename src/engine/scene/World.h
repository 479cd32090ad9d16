#pragma once
// The world: owns the object tree, the clocks, the per-frame schedule (first-active hooks, frame
// steps, timed routines, delayed calls, frame systems, deferred destruction) and the services the
// game reaches through the engine (preferences, local time, random numbers, resources).

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/scene/Node.h"
#include "engine/scene/Routine.h"

namespace engine {

class PrefStore;
class Template;
class Resources;
class TimeZone;
class WallClock;
struct DateTime;

// A piece of the engine that runs once per frame (tweens, input, physics).
class FrameSystem {
  public:
    enum class Phase { BeforeFrame, AfterFrame };
    virtual ~FrameSystem() = default;
    virtual void Tick(World& world) = 0;
};

struct DelayHandle {
    int id = 0;
    explicit operator bool() const { return id != 0; }
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- object tree --------------------------------------------------------------------------
    // A new node: a child of `parent`, or a root of the world when `parent` is null.
    Node* CreateNode(std::string name, Node* parent = nullptr);
    // A node that belongs to no tree yet; nothing of it runs until it is placed with
    // Node::AddChild or AddRoot.
    std::unique_ptr<Node> CreateDetached(std::string name);
    Node* AddRoot(std::unique_ptr<Node> node);
    const std::vector<std::unique_ptr<Node>>& Roots() const { return roots_; }
    // A root (or the root of the node's tree) that a scene change leaves in place.
    void KeepAcrossScenes(Node& node);
    bool IsKeptAcrossScenes(const Node& node) const;
    // Destroys every root that is not kept across scenes, at once.
    void UnloadScene();
    // Replaces the scene: unloads it, then makes each top-level node of `scene` a root, in
    // file order (so controllers are created in that order).
    void LoadScene(const Template& scene);
    // First root with this name, or the node at a path below it ("Canvas/UI/Menu").
    Node* Find(std::string_view path) const;

    // --- frames -------------------------------------------------------------------------------
    // Runs one frame of `unscaledSeconds`.
    void Step(double unscaledSeconds);
    Clock& GetClock() { return clock_; }
    const Clock& GetClock() const { return clock_; }
    void AddSystem(FrameSystem* system, FrameSystem::Phase phase);
    void RemoveSystem(FrameSystem* system);

    // --- timed routines and delayed calls -----------------------------------------------------
    // Starts `routine` on `host`; it runs at once up to its first wait. A host that is not active
    // in the tree cannot run routines: a warning, and no routine.
    RoutineHandle StartRoutine(Node& host, Routine routine);
    void StopRoutine(RoutineHandle handle);
    bool IsRunning(RoutineHandle handle) const;
    size_t RunningRoutines() const;
    // Calls `call` after `seconds` of game clock (or unscaled clock). With a host, the call is
    // dropped if the host is destroyed first.
    DelayHandle Delay(double seconds, std::function<void()> call, Node* host = nullptr,
                      bool unscaled = false);
    void CancelDelay(DelayHandle handle);

    // --- services -----------------------------------------------------------------------------
    PrefStore& Prefs() { return *prefs_; }
    void SetPrefs(std::unique_ptr<PrefStore> prefs);
    Random& GetRandom() { return random_; }
    Resources& GetResources() { return *resources_; }
    const WallClock& GetWallClock() const { return *wallClock_; }
    const TimeZone& GetTimeZone() const { return *timeZone_; }
    // Both stay owned by the caller and must outlive the world.
    void SetWallClock(const WallClock& clock) { wallClock_ = &clock; }
    void SetTimeZone(const TimeZone& zone) { timeZone_ = &zone; }
    DateTime LocalNow() const;

    // --- moved nodes --------------------------------------------------------------------------
    // Nodes whose place, turn, scale, layout or parent changed since the last TakeMovedNodes()
    // (each listed once, by instance number; a moved node moves its whole subtree). Past a few
    // thousand the list stops and says "everything": whoever takes it then looks at all.
    struct MovedNodes {
        std::vector<int> ids;
        bool everything = false;
    };
    MovedNodes TakeMovedNodes();
    void NoteMoved(Node& node);

    // --- engine services ----------------------------------------------------------------------
    // Pieces of the engine that live above the object tree (tweens, input, audio, rendering)
    // hang off the world by type, so the tree itself never needs to know them. Service<T>()
    // makes one on first use (from World& when T takes it); InstallService replaces it,
    // for example with a real audio device instead of the silent one. Services outlive the tree.
    template <class T>
    T& Service() {
        if (T* found = FindService<T>()) return *found;
        if constexpr (std::is_constructible_v<T, World&>)
            return InstallService<T>(std::make_unique<T>(*this));
        else
            return InstallService<T>(std::make_unique<T>());
    }
    template <class T>
    T* FindService() const {
        for (const auto& slot : services_)
            if (slot.type == std::type_index(typeid(T))) return static_cast<T*>(slot.object.get());
        return nullptr;
    }
    template <class T>
    T& InstallService(std::unique_ptr<T> service) {
        T& ref = *service;
        std::shared_ptr<void> object(std::move(service));
        for (auto& slot : services_) {
            if (slot.type == std::type_index(typeid(T))) {
                slot.object = std::move(object);
                return ref;
            }
        }
        services_.push_back({std::type_index(typeid(T)), std::move(object)});
        return ref;
    }

  private:
    friend class Node;
    friend class Component;

    struct RoutineSlot {
        int id;
        Routine::Handle handle;
        Ref<Node> host;
        unsigned hostHideGeneration;
        bool stopped = false;
    };
    struct DelaySlot {
        int id;
        double due;
        bool unscaled;
        bool hasHost;
        Ref<Node> host;
        std::function<void()> call;
        bool cancelled = false;
    };
    struct ServiceSlot {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    struct SystemSlot {
        FrameSystem* system;
        FrameSystem::Phase phase;
    };

    void QueueStart(Component* component);
    void QueueDestroy(Node* node);
    void RunStarts();
    void RunFrameSteps();
    void RunRoutines();
    void RunDelays();
    void RunSystems(FrameSystem::Phase phase);
    void RunDestroys();
    void DestroyNow(Node* node);
    bool Resume(RoutineSlot& slot);
    bool HostAlive(const RoutineSlot& slot) const;

    Clock clock_;
    Random random_;
    std::vector<std::unique_ptr<Node>> roots_;
    std::vector<int> keptRoots_;  // instance numbers
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Component>> frameList_;
    std::vector<Node*> walkStack_;  // kept to spare an allocation every frame
    std::vector<Ref<Node>> destroyQueue_;
    std::vector<RoutineSlot> routines_;
    int nextRoutineId_ = 1;
    std::vector<DelaySlot> delays_;
    int nextDelayId_ = 1;
    std::vector<SystemSlot> systems_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<Resources> resources_;
    const WallClock* wallClock_;
    const TimeZone* timeZone_;
    std::vector<ServiceSlot> services_;
    MovedNodes moved_;
    uint64_t moveRound_ = 1;
};

}  // namespace engine
