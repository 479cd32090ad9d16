#include "engine/scene/Resources.h"

#include <algorithm>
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
    std::string error;
    auto loaded = LoadTemplateQuietly(path, error);
    if (!loaded) {
        Entry& entry = cache_[std::string(path)];
        if (!entry.reported) Log::Error(error);
        entry.reported = true;
    }
    return loaded;
}

std::shared_ptr<const Template> Resources::LoadTemplateQuietly(std::string_view path,
                                                               std::string& error) {
    if (auto it = cache_.find(path); it != cache_.end()) {
        error = it->second.error;
        return it->second.loaded;
    }
    if (std::find(loading_.begin(), loading_.end(), path) != loading_.end()) {
        // Not remembered: the outer load of the same file is still under way and fails on it.
        error = "uses itself (";
        for (const auto& file : loading_) error += file + " -> ";
        error += std::string(path) + ")";
        return nullptr;
    }
    Entry entry;
    if (!IsSafeResourcePath(path)) {
        entry.error = "Template " + std::string(path) + ": not a valid resource path";
    } else {
        const std::filesystem::path file = root_ / (std::string(path) + ".json");
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            entry.error = "Template " + std::string(path) + ": no file " + file.string();
        } else {
            std::ostringstream text;
            text << in.rdbuf();
            loading_.emplace_back(path);
            entry.loaded = Template::ParseQuietly(
                text.str(), std::string(path) + " (" + file.string() + ")",
                [this](std::string_view piece, std::string& pieceError) {
                    return LoadTemplateQuietly(piece, pieceError);
                },
                entry.error);
            loading_.pop_back();
        }
    }
    error = entry.error;
    auto loaded = entry.loaded;
    cache_.insert_or_assign(std::string(path), std::move(entry));
    return loaded;
}

void Resources::Preload(std::string path, std::shared_ptr<const Template> loaded) {
    Entry entry;
    entry.loaded = std::move(loaded);
    cache_.insert_or_assign(std::move(path), std::move(entry));
}

Node* Resources::Instantiate(std::string_view path, Node* parent) {
    auto t = LoadTemplate(path);
    return t ? t->Instantiate(world_, parent) : nullptr;
}

}  // namespace engine
