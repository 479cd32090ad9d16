/*
 * Searches the tree below a node by name, ignoring case, and returns pointers to nodes the tree
 * still owns. The public methods lower the wanted name once, and the recursive helpers lower each
 * node's name as they meet it.
 */
#include "ui/TransformFindExtensions.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/scene/Node.h"

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // Taken as unsigned char because tolower is undefined for negative values, which a plain char
    // can hold.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

engine::Node* FindLower(const engine::Node& parent, const std::string& lowerName) {
    for (const auto& child : parent.Children()) {
        if (Lower(child->Name()) == lowerName) return child.get();
        // A child's whole subtree comes before its next sibling, so a deep match under the first
        // child wins over a direct second child. The starting node itself is not tested.
        if (engine::Node* found = FindLower(*child, lowerName)) return found;
    }
    return nullptr;
}

void CollectStartingWith(const engine::Node& parent, const std::string& lowerStart,
                         std::vector<engine::Node*>& out) {
    for (const auto& child : parent.Children()) {
        if (Lower(child->Name()).starts_with(lowerStart)) {
            // A match is not searched further: "Item1" holding "Item1_icon" gives just "Item1" for
            // "item". An empty start matches every name and so gives the direct children.
            out.push_back(child.get());
        } else {
            CollectStartingWith(*child, lowerStart, out);
        }
    }
}

}  // namespace

engine::Node* TransformFindExtensions::FindDeepChild(const engine::Node& parent,
                                                     std::string_view name) {
    return FindLower(parent, Lower(name));
}

engine::Node* TransformFindExtensions::FindDeepChildLower(const engine::Node& parent,
                                                          std::string_view name) {
    return FindLower(parent, Lower(name));
}

std::vector<engine::Node*> TransformFindExtensions::FindDeepChildsWithStartName(
    const engine::Node& parent, std::string_view startName) {
    std::vector<engine::Node*> out;
    CollectStartingWith(parent, Lower(startName), out);
    return out;
}
