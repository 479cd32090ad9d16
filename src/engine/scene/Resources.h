#pragma once
// Loads templates by resource path ("UI/HomePanel", "Levels/Level7") from the assets, once
// each; later requests get the same template. Holds the world's asset reader, through which
// pictures, sounds and fonts are read too.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/AssetReader.h"
#include "engine/scene/Template.h"

namespace engine {

class Node;
class World;

class Resources {
  public:
    explicit Resources(World& world) : world_(world) {}

    // The assets of a folder.
    void SetRoot(const std::filesystem::path& assetRoot);
    // Any reader (packed assets, say); `root` names it in log lines.
    void SetReader(std::shared_ptr<const AssetReader> reader, std::filesystem::path root);
    const std::filesystem::path& Root() const { return root_; }
    const AssetReader& Reader() const { return *reader_; }
    const std::shared_ptr<const AssetReader>& ReaderHandle() const { return reader_; }

    // The template at `path` (without ".json"), or null after one log line when it is missing
    // or malformed. Failures are remembered too, so a broken file is reported once.
    std::shared_ptr<const Template> LoadTemplate(std::string_view path);
    // The same without the log line: the fault is handed back in `error`. Kit pieces come
    // through here, so a broken piece is told once, inside the line of the file that uses it.
    std::shared_ptr<const Template> LoadTemplateQuietly(std::string_view path, std::string& error);
    // Puts a template built in memory in the cache under `path`, as if it had loaded from there:
    // later loads and instantiations by that path get it.
    void Preload(std::string path, std::shared_ptr<const Template> loaded);
    // Forgets what `path` gave (a template preloaded, a file read or missing), so the next
    // request reads the file again.
    void Forget(std::string_view path);
    // Loads and instantiates under `parent`; null when the template does not load.
    Node* Instantiate(std::string_view path, Node* parent);

  private:
    World& world_;
    std::filesystem::path root_ = "assets";
    std::shared_ptr<const AssetReader> reader_ = std::make_shared<FolderAssets>(root_);
    struct Entry {
        std::shared_ptr<const Template> loaded;
        std::string error;
        bool reported = false;
    };
    std::map<std::string, Entry, std::less<>> cache_;
    // The files being loaded right now, outermost first: a piece among them uses itself.
    std::vector<std::string> loading_;
};

}  // namespace engine
