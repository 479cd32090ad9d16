#include "services/MainThreadQueue.h"

MainThreadQueue::MainThreadQueue(engine::World& world) : world_(world) {
    world_.AddSystem(this, engine::FrameSystem::Phase::BeforeFrame);
}

MainThreadQueue::~MainThreadQueue() {
    world_.RemoveSystem(this);
}

void MainThreadQueue::Post(std::function<void()> call) {
    if (!call) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(call));
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void MainThreadQueue::Tick(engine::World&) {
    // Calls posted while these run wait for the next frame, so a service that answers one
    // notice with another never runs two steps in the same frame.
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    for (auto& call : batch) call();
}
