// What a screen draws first, kept as one picture while it holds still: the home screen under
// the lucky wheel costs one copy a frame instead of its glow, its lamp, its buttons and the
// backdrop laid over them, and a level under the tutorial hand or the confetti of a win one copy
// instead of its whole scene.
#include <cstring>

#include "engine/render/internal/RendererImpl.h"

namespace engine {

namespace {

template <class T>
void Write(std::vector<uint8_t>& out, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void Write(std::vector<uint8_t>& out, const std::string& text) {
    Write(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

void Write(std::vector<uint8_t>& out, const std::vector<Vec2>& points) {
    Write(out, points.size());
    for (const Vec2& p : points) Write(out, p);
}

}  // namespace

// A plain see-through rectangle over the whole canvas: a popup's backdrop.
bool Renderer::Impl::IsBackdrop(const DrawItem& item, const SDL_Rect& canvas) const {
    const std::optional<SDL_Color> page = PageColour(item, canvas);
    return page && page->a != 0 && page->a != 255;
}

// Everything the drawing of `item` reads, appended to the frame's signature.
void Renderer::Impl::Sign(World& world, const DrawItem& item) {
    std::vector<uint8_t>& out = signature;
    Write(out, item.kind);
    Write(out, item.alpha);
    Write(out, item.clip);
    const Component* component = item.component;
    Write(out, component ? component->InstanceId() : 0);
    if (!component) return;
    const Node& node = component->GetNode();
    Write(out, node.LocalToWorld());
    Write(out, node.RectMin());
    Write(out, node.RectSize());
    if (const auto* line = dynamic_cast<const LineRenderer*>(component)) {
        Write(out, 'L');
        Write(out, line->color);
        Write(out, line->width);
        Write(out, line->useWorldSpace);
        Write(out, line->points);
        return;
    }
    if (const auto* effect = dynamic_cast<const UIParticleEffect*>(component)) {
        // Particles fly every frame: a screen with some in the air does not hold still.
        Write(out, 'P');
        if (!effect->Particles().empty()) Write(out, frame);
        return;
    }
    const auto* graphic = dynamic_cast<const Graphic*>(component);
    if (!graphic) return;
    Write(out, graphic->color);
    if (const auto* text = dynamic_cast<const Text*>(graphic)) {
        Write(out, 'T');
        Write(out, text->text);
        Write(out, text->fontSize);
        Write(out, text->bold);
        Write(out, text->alignment);
        Write(out, text->wrap);
        Write(out, text->outlineColor);
        Write(out, text->outlineWidth);
        Write(out, text->bestFit);
        Write(out, text->minFontSize);
        Write(out, node.Name());  // named in the overflows the picture keeps
    } else if (const auto* image = dynamic_cast<const Image*>(graphic)) {
        Write(out, 'I');
        Write(out, image->sprite);
        Write(out, image->type);
        Write(out, image->fillMethod);
        Write(out, image->fillOrigin);
        Write(out, image->fillClockwise);
        Write(out, image->fillAmount);
        Write(out, image->preserveAspect);
        Write(out, image->cornerRadius);
        Write(out, image->ringWidth);
        Write(out, image->sectorStart);
        Write(out, image->sectorSweep);
        Write(out, image->points);
    } else if (const auto* raw = dynamic_cast<const RawImage*>(graphic)) {
        Write(out, 'R');
        Write(out, raw->texture);
        Write(out, raw->mode);
        const auto* registry = world.FindService<RenderTargets>();
        const RenderTarget* target = registry ? registry->Find(raw->texture) : nullptr;
        Write(out, target ? target->Serial() : 0);
        Write(out, target ? target->Version() : 0);
    }
}

// What the frame does with its first items from `from` on: nothing (a frame with an erase mask),
// draw them (they changed), draw them and keep them (they held still), or copy the kept picture.
// The picture holds the items up to the first one that changed in the last frames: under a
// popup at least everything up to its backdrop (and on past it as far as the popup's card and
// title, the rim of a turning wheel, hold still), else at least the first few items, since a
// copy of the whole output costs about what drawing one full-page piece does.
Renderer::Impl::UnderlayUse Renderer::Impl::PlanUnderlay(World& world, const SDL_Rect& canvas,
                                                         SDL_Color ground, ItemPlace from,
                                                         ItemPlace& end) {
    if (targetsLost.exchange(false)) FreeUnderlay();
    // A frame with an erase mask is drawn off the output and reads back what lies beneath.
    places.clear();
    size_t backdropItems = 0;  // items up to and with the last backdrop
    if (!frameHasMask)
        for (size_t b = from.batch; b < batches.size(); ++b) {
            const auto& items = batches[b].items;
            for (size_t i = b == from.batch ? from.item : 0; i < items.size(); ++i) {
                places.push_back({b, i});
                if (IsBackdrop(items[i], canvas)) backdropItems = places.size();
            }
        }
    if (places.empty()) {
        FreeUnderlay();
        return UnderlayUse::None;
    }
    const size_t least = backdropItems > 0 ? backdropItems : kLeastKeptItems;
    // The place after the first `count` items.
    const auto placeAfter = [&](size_t count) {
        if (count < places.size()) return places[count];
        return ItemPlace{places.back().batch, places.back().item + 1};
    };
    signature.clear();
    itemEnds.clear();
    Write(signature, outputW);
    Write(signature, outputH);
    Write(signature, canvas);
    Write(signature, ground);
    Write(signature, worldToPixel);
    const size_t headerEnd = signature.size();
    for (const ItemPlace& p : places) {
        Sign(world, batches[p.batch].items[p.item]);
        itemEnds.push_back(signature.size());
    }
    if (underlay.kept && underlay.items <= itemEnds.size() &&
        itemEnds[underlay.items - 1] == underlay.shown.size() &&
        std::equal(underlay.shown.begin(), underlay.shown.end(), signature.begin())) {
        end = placeAfter(underlay.items);
        return UnderlayUse::Copy;
    }
    underlay.kept = false;
    // How many leading items are the same as in the frame before.
    size_t same = 0;
    const std::vector<uint8_t>& last = underlay.last;
    if (last.size() >= headerEnd &&
        std::equal(signature.begin(), signature.begin() + static_cast<ptrdiff_t>(headerEnd),
                   last.begin()))
        while (
            same < itemEnds.size() && same < underlay.lastEnds.size() &&
            itemEnds[same] == underlay.lastEnds[same] &&
            std::equal(
                signature.begin() + static_cast<ptrdiff_t>(same ? itemEnds[same - 1] : headerEnd),
                signature.begin() + static_cast<ptrdiff_t>(itemEnds[same]),
                last.begin() + static_cast<ptrdiff_t>(same ? itemEnds[same - 1] : headerEnd)))
            ++same;
    // Items that held still over the last few frames.
    underlay.sameRun[underlay.frames % kUnderlaySteadyFrames] = same;
    ++underlay.frames;
    size_t still = same;
    for (const size_t run : underlay.sameRun) still = std::min(still, run);
    if (underlay.frames < kUnderlaySteadyFrames) still = 0;
    underlay.last.swap(signature);
    underlay.lastEnds.swap(itemEnds);
    if (still < least) {
        // Nothing worth keeping: a screen that moves all over lets its picture go.
        if (backdropItems == 0) ReleaseUnderlayPicture();
        return UnderlayUse::Draw;
    }
    underlay.items = still;
    end = placeAfter(still);
    return UnderlayUse::Make;
}

// Before a frame that keeps what it draws under the backdrop: a renderer that does not draw
// into its own surface draws it into a render target. True when it does.
bool Renderer::Impl::BeginUnderlay() {
    if (directSurface) return false;
    if (!EnsureTarget(underlay.target, outputW, outputH)) {
        Destroy(underlay.target);
        return false;
    }
    UseTarget(underlay.target.texture);
    SDL_RenderSetClipRect(sdl, nullptr);
    return true;
}

// Right after the backdrop: keeps what lies on the output (or in the target, which is then
// copied onto the output) for the frames to come.
void Renderer::Impl::KeepUnderlay(bool intoTarget) {
    underlay.overflows = overflows;
    underlay.largestPicture = largestPicture;
    bool made = false;
    if (intoTarget) {
        UseTarget(nullptr);
        SDL_RenderSetClipRect(sdl, nullptr);
        SDL_SetTextureBlendMode(underlay.target.texture, SDL_BLENDMODE_NONE);
        made = SDL_RenderCopy(sdl, underlay.target.texture, nullptr, nullptr) == 0;
    } else if (directSurface && directSurface->format->BytesPerPixel == 4) {
        SDL_RenderFlush(sdl);
        SDL_Surface* s = directSurface;
        underlay.w = s->w;
        underlay.h = s->h;
        underlay.pixels.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
        const auto row = static_cast<size_t>(s->w) * 4;
        for (int y = 0; y < s->h; ++y)
            std::memcpy(underlay.pixels.data() + static_cast<size_t>(y) * s->w,
                        static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                        row);
        made = true;
    }
    // A frame with pieces that stand in for others is drawn again rather than kept.
    underlay.kept = made && !provisional;
    if (!underlay.kept) return;
    underlay.shown.assign(
        underlay.last.begin(),
        underlay.last.begin() + static_cast<ptrdiff_t>(underlay.lastEnds[underlay.items - 1]));
    underlay.shapeKeys = shapes.UsedThisFrame();
    underlay.textKeys.clear();
    for (const auto& [key, entry] : texts)
        if (entry.lastUsed == frame) underlay.textKeys.push_back(key);
    underlay.fontKeys.clear();
    for (const auto& [key, entry] : fonts)
        if (entry.lastUsed == frame) underlay.fontKeys.push_back(key);
}

// Lays the kept picture over the whole output; false when it cannot be (then the frame draws
// all).
bool Renderer::Impl::CopyUnderlay() {
    if (!underlay.kept) return false;
    SDL_RenderSetClipRect(sdl, nullptr);
    if (underlay.target.texture) {
        SDL_SetTextureBlendMode(underlay.target.texture, SDL_BLENDMODE_NONE);
        if (SDL_RenderCopy(sdl, underlay.target.texture, nullptr, nullptr) != 0) return false;
    } else {
        SDL_Surface* s = directSurface;
        if (!s || s->w != underlay.w || s->h != underlay.h) return false;
        SDL_RenderFlush(sdl);
        const auto row = static_cast<size_t>(s->w) * 4;
        for (int y = 0; y < s->h; ++y)
            std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch,
                        underlay.pixels.data() + static_cast<size_t>(y) * s->w, row);
    }
    overflows = underlay.overflows;
    NotePicture(underlay.largestPicture);
    shapes.Touch(underlay.shapeKeys);
    for (const std::string& key : underlay.textKeys)
        if (auto it = texts.find(key); it != texts.end()) it->second.lastUsed = frame;
    for (const auto& key : underlay.fontKeys)
        if (auto it = fonts.find(key); it != fonts.end()) it->second.lastUsed = frame;
    return true;
}

void Renderer::Impl::ReleaseUnderlayPicture() {
    Destroy(underlay.target);
    underlay.kept = false;
    std::vector<uint32_t>().swap(underlay.pixels);
    underlay.shapeKeys.clear();
    underlay.textKeys.clear();
    underlay.fontKeys.clear();
}

void Renderer::Impl::FreeUnderlay() {
    Destroy(underlay.target);
    underlay = Underlay{};
}

}  // namespace engine
