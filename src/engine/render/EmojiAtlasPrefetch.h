#pragma once
// Reads and decodes the emoji atlas (a picture of some two thousand pixels square) on a worker
// thread as soon as the assets are known, so that the window's first frame does not wait for it:
// the decode runs while the sound device, the start scene and the window are being made, and
// the renderer takes the result at its first emoji. Without a prefetch the renderer decodes the
// atlas itself when it first needs it.

#include <future>
#include <memory>

namespace engine {

class AssetReader;
struct DecodedEmojiAtlas;

class EmojiAtlasPrefetch {
  public:
    EmojiAtlasPrefetch() = default;
    EmojiAtlasPrefetch(const EmojiAtlasPrefetch&) = delete;
    EmojiAtlasPrefetch& operator=(const EmojiAtlasPrefetch&) = delete;
    ~EmojiAtlasPrefetch();

    // Begins the decode of the atlas that `reader` holds.
    void Start(std::shared_ptr<const AssetReader> reader);
    // The decode started for `reader`, to wait on; empty when none was started for it.
    std::shared_future<std::shared_ptr<DecodedEmojiAtlas>> For(const AssetReader* reader) const;

  private:
    std::shared_ptr<const AssetReader> reader_;
    std::shared_future<std::shared_ptr<DecodedEmojiAtlas>> decode_;
};

}  // namespace engine
