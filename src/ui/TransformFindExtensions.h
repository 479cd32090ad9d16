#pragma once
// Searches below a node by name, ignoring case: depth first, children in order.

#include <string_view>
#include <vector>

namespace engine {
class Node;
}

struct TransformFindExtensions {
    // The first descendant whose name equals `name`, ignoring case; null if none.
    static engine::Node* FindDeepChild(const engine::Node& parent, std::string_view name);
    static engine::Node* FindDeepChildLower(const engine::Node& parent, std::string_view name);
    // Every descendant whose name starts with `startName`, ignoring case; the search does not
    // go below a descendant that matched.
    static std::vector<engine::Node*> FindDeepChildsWithStartName(const engine::Node& parent,
                                                                  std::string_view startName);
};
