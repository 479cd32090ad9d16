/*
 * Reads whole assets into strings through SDL streams, either from a folder or from memory. Both
 * readers check the path first, open a stream and hand it to ReadAll, which enforces the size
 * limit and closes the stream. Failures come back as an empty optional with a reason in the error
 * string.
 */
#include "engine/platform/AssetReader.h"

#include <SDL.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace engine {
namespace {

// The whole stream, which is closed; nothing when it fails or is larger than allowed.
std::optional<std::string> ReadAll(SDL_RWops* rw, std::string& error) {
    // Takes over the stream: it is closed on each way out, so callers must not touch it
    // afterwards.
    std::string bytes;
    char chunk[64 * 1024];
    for (;;) {
        const size_t got = SDL_RWread(rw, chunk, 1, sizeof chunk);
        if (got == 0) break;
        // Checked before appending, so the buffer never grows past the limit. An asset of exactly
        // 64 MiB still passes.
        if (bytes.size() + got > AssetReader::kMaxAssetBytes) {
            SDL_RWclose(rw);
            error = "larger than " + std::to_string(AssetReader::kMaxAssetBytes >> 20) + " MiB";
            return std::nullopt;
        }
        bytes.append(chunk, got);
    }
    SDL_RWclose(rw);
    return bytes;
}

}  // namespace

// Works from a list of allowed characters, so backslashes, colons, control characters and
// non-ASCII bytes are refused. Splitting at slashes catches "a//b" as an empty segment and
// "a/../b" as a parent step, while a name such as "a..b" is allowed.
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

std::optional<std::string> FolderAssets::Read(std::string_view path, std::string& error) const {
    if (!IsSafeResourcePath(path)) {
        error = "not a valid resource path";
        return std::nullopt;
    }
    const std::string file = Where(path);
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) {
        error = "no file " + file;
        return std::nullopt;
    }
    auto bytes = ReadAll(rw, error);
    if (!bytes) error = file + ": " + error;
    return bytes;
}

std::string FolderAssets::Where(std::string_view path) const {
    // An empty root reads relative paths: on a phone, the APK's own assets.
    return root_.empty() ? std::string(path) : (root_ / std::string(path)).string();
}

std::shared_ptr<PackedAssets> PackedAssets::FromFolder(const std::filesystem::path& folder) {
    auto packed = std::make_shared<PackedAssets>();
    std::error_code ec;
    // A folder that cannot be opened sets ec, so the loop is skipped and the result is an empty
    // set, not an exception.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Keys use forward slashes on every platform, matching what callers ask for: a file
        // UI/HomePanel.json under the folder is stored under just that name.
        packed->Add(it->path().lexically_relative(folder).generic_string(), bytes.str());
    }
    return packed;
}

std::optional<std::string> PackedAssets::Read(std::string_view path, std::string& error) const {
    if (!IsSafeResourcePath(path)) {
        error = "not a valid resource path";
        return std::nullopt;
    }
    const auto it = files_.find(path);
    if (it == files_.end()) {
        error = "no file " + Where(path);
        return std::nullopt;
    }
    if (it->second.empty()) return std::string();  // SDL makes no stream of nothing
    // The stream borrows the stored bytes without copying them, so the map entry must stay in
    // place until ReadAll has closed it.
    SDL_RWops* rw = SDL_RWFromConstMem(it->second.data(), static_cast<int>(it->second.size()));
    if (!rw) {
        error = SDL_GetError();
        return std::nullopt;
    }
    return ReadAll(rw, error);
}

std::string PackedAssets::Where(std::string_view path) const {
    return "packed:" + std::string(path);
}

}  // namespace engine
