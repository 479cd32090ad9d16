#include "engine/scene/internal/InstantiationGuard.h"

#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Template.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// The templates whose instantiation is under way on this thread, outermost first: their
// created hooks run inside the instantiation, and may instantiate again.
thread_local std::vector<const Template*> underway;

// Templates already reported by a world: one line each, however often a list retries.
struct RefusedTemplates {
    std::set<std::string, std::less<>> reported;
};

}  // namespace

InstantiationGuard::InstantiationGuard(World& world, const Template& t, const Node* parent) {
    const std::string why = Refusal(t, parent);
    if (why.empty()) {
        allowed_ = true;
        underway.push_back(&t);
        return;
    }
    if (world.Service<RefusedTemplates>().reported.insert(t.Source()).second)
        Log::Error("Template " + t.Source() + ": not instantiated under '" +
                   (parent ? NodePath(*parent) : std::string()) + "': " + why);
}

InstantiationGuard::~InstantiationGuard() {
    if (allowed_) underway.pop_back();
}

std::string InstantiationGuard::Refusal(const Template& t, const Node* parent) const {
    for (const Template* outer : underway)
        if (outer == &t || outer->Source() == t.Source())
            return "it is already being instantiated (it contains itself)";
    int depth = 0;
    for (const Node* node = parent; node; node = node->Parent()) {
        if (node->TemplateSource() == t.Source())
            return "an instance of it is among the parents (it contains itself)";
        ++depth;
    }
    if (depth >= Template::kMaxDepth)
        return "it would nest deeper than " + std::to_string(Template::kMaxDepth) + " nodes";
    return {};
}

}  // namespace engine
