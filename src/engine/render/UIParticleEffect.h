#pragma once
// A burst of small pictures flying out from the node's centre: confetti, stars, emoji showers.
// Particles live in the node's local canvas units, move on the game clock and take their random
// values from the world's seeded random numbers, so a run with the same seed looks the same.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Fields.h"

namespace engine {

class UIParticleEffect : public Component {
  public:
    struct Particle {
        Vec2 position;  // local canvas units from the node's pivot
        Vec2 velocity;  // units per second
        float rotation = 0;
        float spin = 0;  // degrees per second
        float size = 0;
        float age = 0;
        float lifetime = 1;
        int sprite = 0;  // index into `sprites`
        Color color = Color::White();
    };

    // Pictures in the same names an Image takes ("emoji:⭐", "shape:circle", "pictures/x.png");
    // each particle takes one at random.
    std::vector<std::string> sprites{"shape:circle"};
    // Tints of shapes (pictures keep their colours); each particle takes one at random.
    std::vector<Color> colors{Color::White()};
    int count = 24;            // particles per burst
    float lifetime = 1.2f;     // seconds
    float speed = 900;         // units per second at launch
    float speedJitter = 0.4f;  // share of `speed` each particle may lose at random
    float direction = 90;      // degrees counter-clockwise from +x
    float spread = 360;        // degrees of the cone around `direction`
    float gravity = -1800;     // units per second squared along y
    float spin = 360;          // largest spin in degrees per second, either way
    float size = 48;           // units
    float sizeJitter = 0.5f;   // share of `size` each particle may lose at random
    bool fade = true;          // alpha falls to 0 over the second half of a particle's life
    bool playOnAwake = false;
    // Seconds between bursts while playing; 0 plays one burst.
    float repeatInterval = 0;

    // Starts a burst now (and more every `repeatInterval` seconds when set).
    void Play();
    // No further bursts; particles in flight finish their lives.
    void Stop();
    // Removes every particle at once.
    void Clear();
    bool IsPlaying() const { return playing_; }
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    const std::vector<Particle>& Particles() const { return particles_; }
    // Opacity of a particle now: full, then falling to 0 over the second half of its life.
    float ParticleAlpha(const Particle& p) const {
        if (!fade) return 1;
        const float t = p.age / p.lifetime;
        return t < 0.5f ? 1 : std::max(0.0f, 2 - 2 * t);
    }

    static void Describe(FieldList<UIParticleEffect>& f);

  protected:
    void OnFirstActive() override;
    void OnFrame() override;

  private:
    void Burst();

    std::vector<Particle> particles_;
    bool playing_ = false;
    bool capLogged_ = false;  // the cap is reported once per effect
    double nextBurst_ = 0;
};

}  // namespace engine
