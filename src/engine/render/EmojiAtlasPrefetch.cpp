#include "engine/render/EmojiAtlasPrefetch.h"

#include <SDL_image.h>

#include "engine/render/internal/EmojiAtlas.h"

namespace engine {

EmojiAtlasPrefetch::~EmojiAtlasPrefetch() {
    // The worker reads through the reader it was given; it finishes before they go.
    if (decode_.valid()) decode_.wait();
}

void EmojiAtlasPrefetch::Start(std::shared_ptr<const AssetReader> reader) {
    if (!reader) return;
    if (decode_.valid()) decode_.wait();
    // The picture loader sets itself up on first use; done here, on the main thread, so the
    // worker and the main thread's own pictures never race to do it.
    IMG_Init(IMG_INIT_PNG);
    reader_ = std::move(reader);
    decode_ = std::async(std::launch::async, [reader = reader_] {
                  return DecodeEmojiAtlas(*reader);
              }).share();
}

std::shared_future<std::shared_ptr<DecodedEmojiAtlas>> EmojiAtlasPrefetch::For(
    const AssetReader* reader) const {
    if (!reader || reader != reader_.get()) return {};
    return decode_;
}

}  // namespace engine
