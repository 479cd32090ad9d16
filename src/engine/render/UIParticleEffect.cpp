/*
 * Launches bursts of particles and moves them on the game clock. Play makes the first burst at
 * once; OnFrame then ages and moves the particles, removes the expired ones and starts any repeat
 * burst. Bursts share one particle list and its cap, and playing_ decides whether more may follow.
 */
#include "engine/render/UIParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {
namespace {
// A runaway template (a count of a million) must not stall the frame.
constexpr int kMaxParticles = 2000;
}  // namespace

// Calling it again while playing adds a burst to the particles in flight and restarts the interval
// from now.
void UIParticleEffect::Play() {
    playing_ = true;
    Burst();
    nextBurst_ = GetWorld().GetClock().Time() + repeatInterval;
}

void UIParticleEffect::Stop() {
    playing_ = false;
}

// Leaves playing_ alone: a repeating effect goes on to its next burst, a single one ends on the
// next frame.
void UIParticleEffect::Clear() {
    particles_.clear();
}

void UIParticleEffect::Burst() {
    Random& random = GetWorld().GetRandom();
    const int room = kMaxParticles - static_cast<int>(particles_.size());
    // With 1990 in flight a count of 24 makes 10 and drops 14. A negative count makes none.
    const int n = std::clamp(count, 0, room);
    if (count > room && !capLogged_) {
        capLogged_ = true;
        Log::Warning("UIParticleEffect on " + GetNode().Name() + ": at most " +
                     std::to_string(kMaxParticles) + " particles at once; " +
                     std::to_string(count - n) + " of a burst of " + std::to_string(count) +
                     " not made (said once)");
    }
    // The order of random draws matters: adding or moving one changes what a given seed produces.
    for (int i = 0; i < n; ++i) {
        Particle p;
        // Half the spread lies on either side: direction 90 with spread 60 gives 60 to 120
        // degrees.
        const float angle =
            (direction + random.Range(-0.5f, 0.5f) * std::clamp(spread, 0.0f, 360.0f)) *
            3.14159265f / 180.0f;
        const float v = speed * (1 - random.Range(0.0f, std::clamp(speedJitter, 0.0f, 1.0f)));
        p.velocity = {std::cos(angle) * v, std::sin(angle) * v};
        p.rotation = random.Range(0.0f, 360.0f);
        p.spin = random.Range(-spin, spin);
        p.size = size * (1 - random.Range(0.0f, std::clamp(sizeJitter, 0.0f, 1.0f)));
        // The floor keeps ParticleAlpha from dividing by zero.
        p.lifetime = std::max(lifetime * random.Range(0.8f, 1.0f), 0.01f);
        p.sprite = sprites.empty() ? 0 : random.Range(0, static_cast<int>(sprites.size()));
        if (!colors.empty()) p.color = colors[random.Range(0, static_cast<int>(colors.size()))];
        particles_.push_back(p);
    }
}

void UIParticleEffect::OnFirstActive() {
    if (playOnAwake) Play();
}

void UIParticleEffect::OnFrame() {
    const float dt = static_cast<float>(GetWorld().GetClock().DeltaTime());
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y += gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    // Removed before the burst below, so expired particles free their room under the cap.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (playing_) {
        if (repeatInterval > 0) {
            if (GetWorld().GetClock().Time() >= nextBurst_) {
                Burst();
                // Steps from the due time, not from now, so late frames cause no drift: due at 1.0
                // and fired at 1.03 with interval 0.5, the next is due at 1.5. After a long frame,
                // missed bursts follow one per frame.
                nextBurst_ += repeatInterval;
            }
        } else if (particles_.empty()) {
            playing_ = false;  // a single burst is over when its last particle is gone
        }
    }
}

void UIParticleEffect::Describe(FieldList<UIParticleEffect>& f) {
    f.Field("sprites", &UIParticleEffect::sprites);
    f.Field("colors", &UIParticleEffect::colors);
    f.Field("count", &UIParticleEffect::count);
    f.Field("lifetime", &UIParticleEffect::lifetime);
    f.Field("speed", &UIParticleEffect::speed);
    f.Field("speedJitter", &UIParticleEffect::speedJitter);
    f.Field("direction", &UIParticleEffect::direction);
    f.Field("spread", &UIParticleEffect::spread);
    f.Field("gravity", &UIParticleEffect::gravity);
    f.Field("spin", &UIParticleEffect::spin);
    f.Field("size", &UIParticleEffect::size);
    f.Field("sizeJitter", &UIParticleEffect::sizeJitter);
    f.Field("fade", &UIParticleEffect::fade);
    f.Field("playOnAwake", &UIParticleEffect::playOnAwake);
    f.Field("repeatInterval", &UIParticleEffect::repeatInterval);
}

}  // namespace engine
