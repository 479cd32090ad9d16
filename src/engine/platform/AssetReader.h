#pragma once
// Every file the game reads from its assets (templates, pictures, sounds, fonts, the emoji
// atlas) comes through one reader, built on SDL's RWops: the same calls read a folder on the
// desktop, an APK's assets on a phone (a relative root there is the APK's asset folder) or a
// browser's packed file system. Nothing else opens an asset by its path.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Resource paths are names of our own assets: plain segments, no "..", no absolute paths.
bool IsSafeResourcePath(std::string_view path);

class AssetReader {
  public:
    virtual ~AssetReader() = default;
    // The bytes of the asset at `path` ("UI/HomePanel.json", "fonts/DejaVuSans.ttf"), or
    // nothing with the reason in `error`. Unsafe paths are refused.
    virtual std::optional<std::string> Read(std::string_view path, std::string& error) const = 0;
    // Where `path` is read from, for log lines.
    virtual std::string Where(std::string_view path) const = 0;

    // Assets larger than this are refused rather than read into memory.
    static constexpr size_t kMaxAssetBytes = 64u << 20;
};

// The assets of a folder, read through SDL_RWFromFile.
class FolderAssets : public AssetReader {
  public:
    explicit FolderAssets(std::filesystem::path root) : root_(std::move(root)) {}
    std::optional<std::string> Read(std::string_view path, std::string& error) const override;
    std::string Where(std::string_view path) const override;
    const std::filesystem::path& Root() const { return root_; }

  private:
    std::filesystem::path root_;
};

// Assets held in memory, by path (a packed file system, or a test's own files), read through
// SDL_RWFromConstMem like any other.
class PackedAssets : public AssetReader {
  public:
    void Add(std::string path, std::string bytes) { files_[std::move(path)] = std::move(bytes); }
    // Every file under `folder`, read once now, by its path inside it.
    static std::shared_ptr<PackedAssets> FromFolder(const std::filesystem::path& folder);
    std::optional<std::string> Read(std::string_view path, std::string& error) const override;
    std::string Where(std::string_view path) const override;
    size_t Size() const { return files_.size(); }

  private:
    std::map<std::string, std::string, std::less<>> files_;
};

}  // namespace engine
