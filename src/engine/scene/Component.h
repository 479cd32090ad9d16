#pragma once
// Behaviour attached to a node. The engine calls the hooks below; game components override the
// ones they need.

#include "engine/core/Object.h"

namespace engine {

class Node;
class World;

class Component : public Object {
  public:
    ~Component() override = default;

    Node& GetNode() const { return *node_; }
    World& GetWorld() const;

    // A disabled component keeps its node but gets no shown, frame or first-active hooks.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on a node that is active in the tree.
    bool IsActiveAndEnabled() const { return shown_; }

  protected:
    // Once, the first time the node is active in the tree (fields from the template are set).
    virtual void OnCreated() {}
    // Every time the component becomes active and enabled, right after OnCreated the first time.
    virtual void OnShown() {}
    // Every time it stops being active and enabled, and before it is destroyed while shown.
    virtual void OnHidden() {}
    // Once, at the start of the first frame after it was first shown; after the call that
    // created it has returned and before its first OnFrame.
    virtual void OnFirstActive() {}
    // Every frame while active and enabled.
    virtual void OnFrame() {}
    // When its node is destroyed; only for components whose OnCreated ran.
    virtual void OnDestroyed() {}

  private:
    friend class Node;
    friend class World;

    void NodeActivated();
    void NodeDeactivated();
    void Show();
    void Hide();

    Node* node_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool shown_ = false;
    bool started_ = false;
    bool startQueued_ = false;
};

}  // namespace engine
