#pragma once
// Keeps a template from being built inside itself at run time. A screen whose row template, or
// a component whose template path, names the template it sits in would otherwise add a copy
// inside a copy every frame (or recurse at once, from a created hook) until the game freezes.
// An instantiation is refused when the same template is already being instantiated further up
// the call chain, when an instance of it stands among the new parent's ancestors, or when the
// new instance would sit deeper than Template::kMaxDepth nodes (the limit a single file is held
// to when it loads). Each template's first refusal is one log line; the caller gets no instance.
// Kit pieces are not its business: they are put in place when a file loads, and the loader
// refuses a piece that uses itself or nests too deep before any instance exists.

#include <string>

namespace engine {

class Node;
class Template;
class World;

class InstantiationGuard {
  public:
    InstantiationGuard(World& world, const Template& t, const Node* parent);
    ~InstantiationGuard();
    InstantiationGuard(const InstantiationGuard&) = delete;
    InstantiationGuard& operator=(const InstantiationGuard&) = delete;

    bool Allowed() const { return allowed_; }

  private:
    // Why the instance may not be built, or empty when it may.
    std::string Refusal(const Template& t, const Node* parent) const;

    bool allowed_ = false;
};

}  // namespace engine
