#pragma once
// Hands callbacks of the outside services to the game on the main thread, inside a frame: a
// service posts (from any thread) and the queue runs everything posted at the start of the next
// frame. A world service: world.Service<MainThreadQueue>().

#include <functional>
#include <mutex>
#include <vector>

#include "engine/scene/World.h"

class MainThreadQueue : public engine::FrameSystem {
  public:
    explicit MainThreadQueue(engine::World& world);
    ~MainThreadQueue() override;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    // Safe from any thread.
    void Post(std::function<void()> call);
    size_t Pending() const;

    void Tick(engine::World& world) override;

  private:
    engine::World& world_;
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};
