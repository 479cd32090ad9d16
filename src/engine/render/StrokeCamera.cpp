/*
 * Paints a growing polyline into a render target as white with coverage in alpha, and can roll
 * that alpha back to an earlier state. A per-world system ticks after the frame: StepFade first,
 * then Capture, which compares the line's points with those already stamped and hands the new
 * segments to Stamp. The rectangles Stamp returns feed both MarkChanged and unkept_, the region
 * that Keep copies into kept_ and FadeBack turns into a fade. BlendBack then mixes a snapshot of
 * the alpha with kept_ until the fade ends. Clearing or creating the target also discards the kept
 * picture and any fade.
 */
#include "engine/render/StrokeCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/render/Canvas.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderTargets.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Runs the shown cameras after every frame, so what a frame added to a line is in the target
// before that frame is drawn.
class StrokeCameraSystem final : public FrameSystem {
  public:
    explicit StrokeCameraSystem(World& world) : world_(world) {
        world_.AddSystem(this, FrameSystem::Phase::AfterFrame);
    }
    ~StrokeCameraSystem() override { world_.RemoveSystem(this); }
    StrokeCameraSystem(const StrokeCameraSystem&) = delete;
    StrokeCameraSystem& operator=(const StrokeCameraSystem&) = delete;

    void Add(StrokeCamera* camera) { cameras_.emplace_back(camera); }
    // Also drops entries whose camera is already gone, so dead references do not pile up in the
    // list.
    void Remove(StrokeCamera* camera) {
        std::erase_if(cameras_, [camera](const Ref<StrokeCamera>& r) {
            return r.Get() == camera || r.Get() == nullptr;
        });
    }
    void Tick(World& world) override {
        const auto dt = static_cast<float>(world.GetClock().DeltaTime());
        for (const Ref<StrokeCamera>& ref : cameras_)
            if (StrokeCamera* camera = ref.Get(); camera && camera->IsActiveAndEnabled()) {
                // The fade writes alpha outright, so running it after Capture would wipe this
                // frame's stamps inside the fading region before they are drawn.
                camera->StepFade(dt);
                camera->Capture();
            }
    }

  private:
    World& world_;
    std::vector<Ref<StrokeCamera>> cameras_;
};

bool Finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

void StrokeCamera::Describe(FieldList<StrokeCamera>& f) {
    f.Field("line", &StrokeCamera::line);
    f.Field("targetTexture", &StrokeCamera::targetTexture);
}

void StrokeCamera::OnCreated() {
    // Takes the guarding reference now, while a renderer assigned at creation is still alive.
    Line();
    GetWorld().Service<StrokeCameraSystem>().Add(this);
}

void StrokeCamera::OnDestroyed() {
    if (auto* system = GetWorld().FindService<StrokeCameraSystem>()) system->Remove(this);
}

// Looked up by name on each call, so a target replaced under the same name is picked up. Null (no
// name, no service or no such target) makes the callers do nothing.
RenderTarget* StrokeCamera::Target() const {
    if (targetTexture.empty()) return nullptr;
    auto* targets = GetWorld().FindService<RenderTargets>();
    return targets ? targets->Find(targetTexture) : nullptr;
}

LineRenderer* StrokeCamera::Line() {
    // Compares addresses without touching the object. Once the renderer is destroyed `line` still
    // holds the same address, so no new reference is made from a dangling pointer and the old one
    // yields null.
    if (line != linePointer_) {
        linePointer_ = line;
        lineRef_ = Ref<LineRenderer>(line);
    }
    return lineRef_.Get();
}

void StrokeCamera::CreateTarget(const std::string& name, int width, int height) {
    // One bad side replaces both: 0x512 becomes the full screen size, not the screen's width by
    // 512.
    if (width < 1 || height < 1) {
        Log::Warning("StrokeCamera: a render target of " + std::to_string(width) + "x" +
                     std::to_string(height) + " pixels was asked for; using the screen's " +
                     std::to_string(Device::ScreenWidth()) + "x" +
                     std::to_string(Device::ScreenHeight()));
        width = Device::ScreenWidth();
        height = Device::ScreenHeight();
    }
    RenderTarget& target = GetWorld().Service<RenderTargets>().Create(name, width, height);
    // Clear pixels are white too, because BlendBack rewrites alpha alone and relies on the colour
    // being right already.
    target.Fill({1, 1, 1, 0});
    targetTexture = name;
    stamped_.clear();  // a kept target was wiped: like a new one, it gets the current stroke
    ForgetKept();
}

void StrokeCamera::Clear() {
    RenderTarget* target = Target();
    if (!target) return;
    target->Fill({1, 1, 1, 0});
    // Without taking the serial here, the next Capture could see the target as a new one, empty
    // stamped_ and draw the whole line again.
    targetSerial_ = target->Serial();
    stamped_.clear();
    if (LineRenderer* l = Line()) stamped_ = l->points;
    ForgetKept();
}

// Ends a running fade without writing pixels, so both callers wipe the target first.
void StrokeCamera::ForgetKept() {
    kept_.clear();
    unkept_ = {};
    fadeFrom_.clear();
    fading_ = {};
    fadeSeconds_ = 0;
    fadeElapsed_ = 0;
}

void StrokeCamera::Keep() {
    RenderTarget* target = Target();
    if (!target) return;
    if (IsFadingBack()) {
        // Lands the fade on its end state first; otherwise a half-faded picture would be what is
        // kept.
        BlendBack(*target, 1);
        fadeSeconds_ = 0;
    }
    // Copying the region drawn since the last Keep is enough, since kept_ already matches the
    // pixels outside it. The clip guards against a target that has become smaller.
    const PixelRect area = unkept_.Intersect({0, 0, target->Width(), target->Height()});
    unkept_ = {};
    if (area.Empty()) return;
    const size_t size = static_cast<size_t>(target->Width()) * target->Height();
    // The first Keep, or one after the pixel count changed, starts from a fully clear picture.
    if (kept_.size() != size) kept_.assign(size, 0);
    const uint8_t* pixels = target->Pixels();
    for (int row = area.y; row < area.y + area.h; ++row)
        for (int col = area.x; col < area.x + area.w; ++col) {
            const size_t i = static_cast<size_t>(row) * target->Width() + col;
            kept_[i] = pixels[i * 4 + 3];
        }
}

void StrokeCamera::FadeBack(float seconds) {
    RenderTarget* target = Target();
    if (!target) return;
    if (IsFadingBack()) BlendBack(*target, 1);  // the earlier fade ends where it was going
    // The region moves from unkept_ to fading_, so strokes drawn while the fade runs gather in a
    // fresh unkept_.
    fading_ = fading_.Union(unkept_).Intersect({0, 0, target->Width(), target->Height()});
    unkept_ = {};
    fadeSeconds_ = 0;
    if (fading_.Empty()) return;
    // The snapshot covers just the fading rectangle, with rows fading_.w long, while kept_ is
    // indexed over the whole target.
    fadeFrom_.resize(static_cast<size_t>(fading_.w) * fading_.h);
    const uint8_t* pixels = target->Pixels();
    for (int row = 0; row < fading_.h; ++row)
        for (int col = 0; col < fading_.w; ++col) {
            const size_t i =
                static_cast<size_t>(fading_.y + row) * target->Width() + fading_.x + col;
            fadeFrom_[static_cast<size_t>(row) * fading_.w + col] = pixels[i * 4 + 3];
        }
    fadeElapsed_ = 0;
    // Written as a negation so that NaN also takes the immediate path. It comes after the snapshot
    // because BlendBack refuses to run without one.
    if (!(seconds > 0)) {
        BlendBack(*target, 1);
        return;
    }
    // Set last: a value above 0 is what marks a fade as running.
    fadeSeconds_ = seconds;
}

void StrokeCamera::StepFade(float deltaSeconds) {
    if (!IsFadingBack()) return;
    RenderTarget* target = Target();
    if (!target) {
        fadeSeconds_ = 0;
        return;
    }
    fadeElapsed_ += std::max(0.0f, deltaSeconds);
    if (fadeElapsed_ >= fadeSeconds_) {
        BlendBack(*target, 1);
        fadeSeconds_ = 0;
        Log::Info("StrokeCamera: faded back to the kept picture");
        return;
    }
    // The share is measured from the fade's start and applied to the snapshot, not to the current
    // pixels, so rounding does not build up over frames. With a fade of 0.5 s, 0.1 s in gives a
    // share of 0.2.
    BlendBack(*target, fadeElapsed_ / fadeSeconds_);
}

void StrokeCamera::BlendBack(RenderTarget& target, float keptShare) {
    const PixelRect area = fading_.Intersect({0, 0, target.Width(), target.Height()});
    if (area.Empty() || fadeFrom_.size() < static_cast<size_t>(fading_.w) * fading_.h) return;
    const float share = std::clamp(keptShare, 0.0f, 1.0f);
    // A target replaced since (another size) kept nothing that fits it.
    const bool anyKept = kept_.size() == static_cast<size_t>(target.Width()) * target.Height();
    uint8_t* pixels = target.Pixels();
    for (int row = area.y; row < area.y + area.h; ++row)
        for (int col = area.x; col < area.x + area.w; ++col) {
            const size_t i = static_cast<size_t>(row) * target.Width() + col;
            const float kept = anyKept ? kept_[i] : 0.0f;
            const float drawn =
                fadeFrom_[static_cast<size_t>(row - fading_.y) * fading_.w + (col - fading_.x)];
            // Drawn 200 and kept 40 at share 0.25 give 160; the added 0.5 rounds to nearest. The
            // result lies between two byte values, so the cast cannot overflow.
            pixels[i * 4 + 3] = static_cast<uint8_t>(drawn + (kept - drawn) * share + 0.5f);
        }
    target.MarkChanged(area);
    // The snapshot must last through the partial steps and is released once the kept picture is
    // fully back.
    if (share >= 1) {
        fading_ = {};
        fadeFrom_.clear();
    }
}

void StrokeCamera::Capture() {
    RenderTarget* target = Target();
    LineRenderer* l = Line();
    if (!target || !l) return;
    if (target->Serial() != targetSerial_) {
        targetSerial_ = target->Serial();
        stamped_.clear();  // a new target has none of the current stroke yet
    }
    const std::vector<Vec2>& points = l->points;
    // Compared whole, bit for bit (a NaN point still equals itself): a few kilobytes for a long
    // stroke, and an edited middle is not missed.
    if (!stamped_.empty() &&
        (points.size() < stamped_.size() ||
         std::memcmp(points.data(), stamped_.data(), stamped_.size() * sizeof(Vec2)) != 0))
        stamped_.clear();
    const size_t drawn = stamped_.size();
    // Covers an idle line and one that was just emptied: stamped_ is cleared above, and the next
    // points start a new stroke.
    if (points.size() == drawn) return;

    Affine2 toWorld;
    float widthScale = 1;
    if (!l->useWorldSpace) {
        toWorld = l->GetNode().LocalToWorld();
        // Local width follows the node's scale along its y axis: a y scale of 2 turns a width of
        // 0.3 into a radius of 0.3.
        widthScale = toWorld.ApplyVector({0, 1}).Length();
    }
    const float radius = l->width * widthScale / 2;
    PixelRect changed;
    if (std::isfinite(radius) && radius > 0) {
        // A lone point has no segment, so it is stamped as a zero-length capsule, which is a dot.
        if (points.size() == 1) {
            const Vec2 p = toWorld.Apply(points[0]);
            changed = Stamp(*target, p, p, radius);
        }
        // Starts from the last stamped point to leave no gap. With 3 points stamped and 5 in the
        // line, k runs over 3 and 4, giving segments 2-3 and 3-4.
        for (size_t k = std::max<size_t>(drawn, 1); k < points.size(); ++k)
            changed = changed.Union(
                Stamp(*target, toWorld.Apply(points[k - 1]), toWorld.Apply(points[k]), radius));
    }
    target->MarkChanged(changed);
    unkept_ = unkept_.Union(changed);
    // Points count as stamped even when the radius was unusable, so widening the line later does
    // not bring them back.
    stamped_.insert(stamped_.end(), points.begin() + static_cast<ptrdiff_t>(drawn), points.end());
}

// Measures the distance from each pixel centre in the clipped bounding box to the segment. Returns
// that box, or an empty one when an end is not finite or the capsule misses the target.
PixelRect StrokeCamera::Stamp(RenderTarget& target, Vec2 a, Vec2 b, float radius) {
    if (!Finite(a) || !Finite(b)) return {};
    // Pixels per world unit across and down: the target spans the canvas whatever its size.
    const double sx = target.Width() / static_cast<double>(kCanvasWidth) * kCanvasUnitsPerWorldUnit;
    // Equal to sx for a 1080x1920 target, giving a stretch of 1; a 540x1920 target gives 0.5, so
    // its rows count as half a pixel across.
    const double sy =
        target.Height() / static_cast<double>(kCanvasHeight) * kCanvasUnitsPerWorldUnit;
    // Distances are measured in pixels across; rows are stretched to match when the target's
    // pixels are not square in canvas units. Doubles: no coordinate a float holds overflows.
    const double stretch = sx / sy;
    const double ua = (a.x * kCanvasUnitsPerWorldUnit + kCanvasWidth / 2) * target.Width() /
                      static_cast<double>(kCanvasWidth);
    const double ub = (b.x * kCanvasUnitsPerWorldUnit + kCanvasWidth / 2) * target.Width() /
                      static_cast<double>(kCanvasWidth);
    // World y points up and rows run down, hence the subtraction from half the canvas height.
    const double va = (kCanvasHeight / 2 - a.y * kCanvasUnitsPerWorldUnit) * target.Height() /
                      static_cast<double>(kCanvasHeight) * stretch;
    const double vb = (kCanvasHeight / 2 - b.y * kCanvasUnitsPerWorldUnit) * target.Height() /
                      static_cast<double>(kCanvasHeight) * stretch;
    const double r = radius * sx;
    // Coverage falls from 1 to 0 over the pixel that straddles the rim.
    const double outer = r + 0.5, inner = std::max(0.0, r - 0.5);
    // Clamped to the target while still double, because converting an out-of-range double to int
    // is undefined. Far-off coordinates end up as an empty range below.
    const double col0 = std::max(0.0, std::floor(std::min(ua, ub) - outer));
    const double col1 = std::min<double>(target.Width(), std::ceil(std::max(ua, ub) + outer));
    const double row0 = std::max(0.0, std::floor((std::min(va, vb) - outer) / stretch));
    const double row1 =
        std::min<double>(target.Height(), std::ceil((std::max(va, vb) + outer) / stretch));
    if (!(col0 < col1) || !(row0 < row1)) return {};
    const PixelRect area{static_cast<int>(col0), static_cast<int>(row0),
                         static_cast<int>(col1) - static_cast<int>(col0),
                         static_cast<int>(row1) - static_cast<int>(row0)};

    const double dx = ub - ua, dy = vb - va;
    const double length2 = dx * dx + dy * dy;
    const double outer2 = outer * outer, inner2 = inner * inner;
    uint8_t* pixels = target.Pixels();
    for (int row = area.y; row < area.y + area.h; ++row) {
        const double v = (row + 0.5) * stretch - va;
        uint8_t* px = pixels + (static_cast<size_t>(row) * target.Width() + area.x) * 4;
        for (int col = area.x; col < area.x + area.w; ++col, px += 4) {
            const double u = col + 0.5 - ua;
            // Clamping the projection to the segment's ends gives the round caps. A zero-length
            // segment would divide by zero, so it uses t = 0.
            const double t = length2 > 0 ? std::clamp((u * dx + v * dy) / length2, 0.0, 1.0) : 0;
            const double ex = u - t * dx, ey = v - t * dy;
            const double d2 = ex * ex + ey * ey;
            if (!(d2 < outer2)) continue;
            // The square root is needed just on the rim. For r = 3, inner is 2.5 and outer 3.5, so
            // a centre 3 away gets coverage 0.5 and alpha 128.
            const double coverage = d2 <= inner2 ? 1.0 : outer - std::sqrt(d2);
            const auto alpha = static_cast<uint8_t>(std::clamp(coverage, 0.0, 1.0) * 255 + 0.5);
            // Keeps the larger alpha instead of adding, so overlapping caps at joints do not build
            // up a denser rim.
            if (alpha <= px[3]) continue;
            px[0] = px[1] = px[2] = 255;
            px[3] = alpha;
        }
    }
    return area;
}

}  // namespace engine
