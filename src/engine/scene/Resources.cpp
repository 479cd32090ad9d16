#include "engine/scene/Resources.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {

bool IsSafeResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string_view part = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char ch : part) {
            const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                            (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.' ||
                            ch == ' ';
            if (!ok) return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

void Resources::SetRoot(std::filesystem::path assetRoot) {
    root_ = std::move(assetRoot);
    cache_.clear();
}

std::shared_ptr<const Template> Resources::LoadTemplate(std::string_view path) {
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    std::shared_ptr<const Template> loaded;
    if (!IsSafeResourcePath(path)) {
        Log::Error("Template " + std::string(path) + ": not a valid resource path");
    } else {
        const std::filesystem::path file = root_ / (std::string(path) + ".json");
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            Log::Error("Template " + std::string(path) + ": no file " + file.string());
        } else {
            std::ostringstream text;
            text << in.rdbuf();
            loaded = Template::Parse(text.str(), std::string(path) + " (" + file.string() + ")");
        }
    }
    cache_.emplace(std::string(path), loaded);
    return loaded;
}

Node* Resources::Instantiate(std::string_view path, Node* parent) {
    auto t = LoadTemplate(path);
    return t ? t->Instantiate(world_, parent) : nullptr;
}

}  // namespace engine
