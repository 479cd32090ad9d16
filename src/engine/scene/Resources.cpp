/*
 * Turns resource paths into shared templates and remembers the outcome per path, failures
 * included. LoadTemplate adds the log line to LoadTemplateQuietly, which reads the file through
 * the current reader and hands itself to the parser as the source of kit pieces, so one load can
 * recurse into others. The loading_ stack stops a template that reaches itself through its pieces.
 */
#include "engine/scene/Resources.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

void Resources::SetRoot(const std::filesystem::path& assetRoot) {
    SetReader(std::make_shared<FolderAssets>(assetRoot), assetRoot);
}

void Resources::SetReader(std::shared_ptr<const AssetReader> reader, std::filesystem::path root) {
    reader_ = std::move(reader);
    root_ = std::move(root);
    // Entries from the former reader would otherwise still answer for paths that the new one may
    // resolve differently.
    cache_.clear();
}

std::shared_ptr<const Template> Resources::LoadTemplate(std::string_view path) {
    std::string error;
    auto loaded = LoadTemplateQuietly(path, error);
    if (!loaded) {
        Entry& entry = cache_[std::string(path)];
        // A piece that failed quietly inside another template has its entry still unreported, so
        // the first direct request for it logs.
        if (!entry.reported) Log::Error(error);
        entry.reported = true;
    }
    return loaded;
}

void Resources::Forget(std::string_view path) {
    if (auto it = cache_.find(path); it != cache_.end()) cache_.erase(it);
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
        // If A uses B and B uses A, the text ends up as "uses itself (A -> B -> A)".
        for (const auto& file : loading_) error += file + " -> ";
        error += std::string(path) + ")";
        return nullptr;
    }
    Entry entry;
    if (!IsSafeResourcePath(path)) {
        entry.error = "Template " + std::string(path) + ": not a valid resource path";
    } else {
        const std::string file = std::string(path) + ".json";
        std::string why;
        const auto text = reader_->Read(file, why);
        if (!text) {
            entry.error = "Template " + std::string(path) + ": " + why;
        } else {
            // The path is on the stack just for the parse, the step that can call back into this
            // function.
            loading_.emplace_back(path);
            entry.loaded = Template::ParseQuietly(
                *text, std::string(path) + " (" + reader_->Where(file) + ")",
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
