#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/physics/Collider2D.h"
#include "engine/physics/internal/WorldShape.h"
#include "engine/scene/Node.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Box2D's broad phase queues every proxy it creates or moves for the next step's pair search and
// only empties that queue in a step. Bodies here are all static, so a step of no time finds no
// pairs and does nothing else; it is taken once this many fixtures came and went, so a collider
// dragged about all session long does not grow the queue without end.
constexpr int kRebuildsPerFlush = 512;

}  // namespace

struct Physics2D::Impl {
    struct Entry {
        Collider2D* collider;  // null once removed, until the list is next compacted
        uint64_t serial;
        b2Body* body;            // null until first built
        std::vector<float> key;  // what the fixtures were built from
        bool built = false;
    };

    // The collider keeps its own record: a level's teardown finds each in one step, however
    // many there are (a search through thousands of records misses the cache at every step).
    static Entry* Find(const Collider2D& c) {
        auto* entry = static_cast<Entry*>(c.physicsEntry_);
        return entry && entry->collider == &c ? entry : nullptr;
    }

    // A removed collider only leaves a mark: its body stays in Box2D's tree (probes pass over
    // it) until the marks are half the list. Then the survivors move to a fresh Box2D world and
    // the old one goes whole. Taking bodies out one by one rebalances the tree each time, and
    // over a level of thousands every step of that misses the cache; this way tearing a level
    // of n colliders down costs n marks and one release.
    void Forget(Entry& entry) {
        entry.collider = nullptr;
        if (++removed * 2 > entries.size()) {
            std::erase_if(entries, [](const auto& e) { return e->collider == nullptr; });
            removed = 0;
            b2w = std::make_unique<b2World>(b2Vec2(0, 0));
            rebuilds = 0;
            for (auto& e : entries) {
                e->body = nullptr;
                e->built = false;
            }
            everBuilt = false;  // the next probe builds the survivors again
        }
    }

    // Node::LocalToWorld() of every node for one sync, each computed once: colliders of a level
    // share a long chain of UI parents. Same arithmetic as the node's, so the same bits. An
    // open-addressed table stamped with the sync's number, so starting a sync clears nothing.
    struct Memo {
        const Node* node = nullptr;
        unsigned stamp = 0;
        Affine2 toWorld;
    };
    Affine2 ToWorld(const Node& node) {
        // The table never gets more than half full, so every probe below ends at a free slot. A
        // tree deeper than it has room for (one node per collider and three parents each) is
        // still right, just slower. Fullness is checked as each node goes in, not on the way
        // down: the parents of one chain all go in before the node itself does.
        const size_t mask = memo.size() - 1;
        size_t i = (reinterpret_cast<uintptr_t>(&node) * 0x9E3779B97F4A7C15ull >> 32) & mask;
        while (memo[i].stamp == stamp && memo[i].node != &node) i = (i + 1) & mask;
        if (memo[i].stamp == stamp) return memo[i].toWorld;
        const Affine2 local = Affine2::Compose(node.LocalPosition().xy(), node.LocalEuler().z,
                                               node.LocalScale().xy());
        const Affine2 result = node.Parent() ? ToWorld(*node.Parent()) * local : local;
        if ((used + 1) * 2 > memo.size()) return result;
        // The parent took a slot of its own; this node's may have been it, so probe again.
        while (memo[i].stamp == stamp && memo[i].node != &node) i = (i + 1) & mask;
        memo[i].node = &node;
        memo[i].stamp = stamp;
        memo[i].toWorld = result;
        ++used;
        return result;
    }
    void StartMemo() {
        used = 0;
        // Room for every collider's node and as many parents, at most half full.
        size_t want = 64;
        while (want < entries.size() * 4) want *= 2;
        if (memo.size() < want) {
            memo.assign(want, Memo{});
            stamp = 0;
        }
        if (++stamp == 0) {  // wrapped: old stamps could match again
            memo.assign(memo.size(), Memo{});
            stamp = 1;
        }
    }

    // Brings the colliders up to date before a probe. The first probe of a frame looks at every
    // collider (its node's place and its own shape fields); later probes in the same frame look
    // only at new colliders and at those under a node that moved since the probe before, so
    // many probes a frame among thousands of still colliders cost what the moved ones cost.
    void Sync() {
        const World::MovedNodes moved = world->TakeMovedNodes();
        const int64_t frame = world->GetClock().FrameCount();
        StartMemo();
        if (!everBuilt || moved.everything || frame != lastFullFrame) {
            for (auto& entry : entries)
                if (entry->collider) Bring(*entry);
            fresh.clear();
            everBuilt = true;
            lastFullFrame = frame;
        } else {
            for (const uint64_t serial : fresh)
                if (Entry* entry = FindSerial(serial); entry && entry->collider) Bring(*entry);
            fresh.clear();
            for (const int id : moved.ids) {
                auto* node = dynamic_cast<Node*>(Object::Find(id));
                if (node) BringSubtree(*node);
            }
        }
        if (rebuilds >= kRebuildsPerFlush) {
            rebuilds = 0;
            b2w->Step(0.0f, 1, 1);
        }
    }

    void BringSubtree(const Node& node) {
        for (const auto& component : node.Components())
            if (auto* c = dynamic_cast<Collider2D*>(component.get()))
                if (c->physics_ == owner)
                    if (Entry* entry = Find(*c)) Bring(*entry);
        for (const auto& child : node.Children()) BringSubtree(*child);
    }

    // Rebuilt when what it is built from changed (a collider switched off keeps its place too,
    // so it is right the moment it is switched on again).
    void Bring(Entry& entry) {
        Collider2D& c = *entry.collider;
        const Affine2 m = ToWorld(c.GetNode());
        c.ShapeKey(m, scratchKey);
        if (entry.built && scratchKey == entry.key) return;
        entry.key.swap(scratchKey);
        entry.built = true;
        Rebuild(entry, m);
    }

    Entry* FindSerial(uint64_t serial) {
        auto it = std::lower_bound(entries.begin(), entries.end(), serial,
                                   [](const auto& e, uint64_t s) { return e->serial < s; });
        return it != entries.end() && (*it)->serial == serial ? it->get() : nullptr;
    }

    void Rebuild(Entry& entry, const Affine2& m) {
        if (!entry.body) {
            b2BodyDef body;
            body.type = b2_staticBody;
            entry.body = b2w->CreateBody(&body);
        }
        while (b2Fixture* f = entry.body->GetFixtureList()) entry.body->DestroyFixture(f);
        entry.collider->WorldShapeAt(m, scratchShape);
        b2FixtureDef def;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&entry);
        if (scratchShape.kind == WorldShape::Kind::Circle) {
            b2CircleShape circle;
            circle.m_p.Set(scratchShape.centre.x, scratchShape.centre.y);
            circle.m_radius = scratchShape.radius;
            def.shape = &circle;
            entry.body->CreateFixture(&def);
            ++rebuilds;
        }
        for (const ConvexPiece& piece : scratchShape.pieces) {
            b2PolygonShape polygon;
            ToBox2D(piece, polygon);
            def.shape = &polygon;
            entry.body->CreateFixture(&def);
            ++rebuilds;
        }
    }

    // Probed colliders of the mask whose fixtures meet the box, then `exact` picks; in creation
    // order, each once.
    template <class Exact>
    void Query(b2AABB box, int mask, Exact exact) {
        struct Callback : b2QueryCallback {
            int mask;
            Exact& exact;
            std::vector<Collider2D*>& out;
            Callback(int m, Exact& e, std::vector<Collider2D*>& o) : mask(m), exact(e), out(o) {}
            bool ReportFixture(b2Fixture* fixture) override {
                Collider2D* c = reinterpret_cast<Entry*>(fixture->GetUserData().pointer)->collider;
                if (!c) return true;  // removed; its body goes with the next fresh world
                if ((mask & LayerMask::MaskOf(c->Layer())) == 0 || !c->IsProbed()) return true;
                if (!out.empty() && out.back() == c) return true;  // another piece, already in
                if (exact(*fixture)) out.push_back(c);
                return true;
            }
        };
        hits.clear();
        if (mask == 0) return;
        Sync();
        Callback callback(mask, exact, hits);
        b2w->QueryAABB(&callback, box);
        std::sort(hits.begin(), hits.end(), [](const Collider2D* a, const Collider2D* b) {
            return a->Serial() < b->Serial();
        });
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    }

    void QueryPoint(Vec2 point, int mask) {
        const b2Vec2 p(point.x, point.y);
        b2AABB box;
        box.lowerBound = p;
        box.upperBound = p;
        Query(box, mask, [&](b2Fixture& f) { return f.TestPoint(p); });
    }

    void QueryCircle(Vec2 centre, float radius, int mask) {
        b2CircleShape probe;
        probe.m_p.Set(centre.x, centre.y);
        probe.m_radius = radius;
        const b2Transform identity(b2Vec2_zero, b2Rot(0));
        b2AABB box;
        box.lowerBound.Set(centre.x - radius, centre.y - radius);
        box.upperBound.Set(centre.x + radius, centre.y + radius);
        Query(box, mask, [&](b2Fixture& f) {
            return b2TestOverlap(f.GetShape(), 0, &probe, 0, f.GetBody()->GetTransform(), identity);
        });
    }

    World* world = nullptr;
    const Physics2D* owner = nullptr;
    bool everBuilt = false;  // the first probe looks at every collider
    int64_t lastFullFrame = -1;
    std::vector<uint64_t> fresh;  // serials added since the last probe
    std::unique_ptr<b2World> b2w = std::make_unique<b2World>(b2Vec2(0, 0));
    std::vector<std::unique_ptr<Entry>> entries;  // ascending serial
    size_t removed = 0;                           // entries marked removed
    std::vector<Memo> memo;
    unsigned stamp = 0;
    size_t used = 0;
    std::vector<float> scratchKey;
    WorldShape scratchShape;
    std::vector<Collider2D*> hits;
    int rebuilds = 0;
};

namespace {

void AddColliders(const Node& node, Physics2D& physics) {
    for (const auto& component : node.Components())
        if (auto* c = dynamic_cast<Collider2D*>(component.get())) physics.Add(*c);
    for (const auto& child : node.Children()) AddColliders(*child, physics);
}

}  // namespace

Physics2D::Physics2D(World& world) : impl_(std::make_unique<Impl>()) {
    impl_->world = &world;
    impl_->owner = this;
    // A replacement service takes over the colliders that are already in the tree.
    for (const auto& root : world.Roots()) AddColliders(*root, *this);
}

Physics2D::~Physics2D() {
    for (auto& entry : impl_->entries)
        if (entry->collider && entry->collider->physics_ == this) {
            entry->collider->physics_ = nullptr;
            entry->collider->physicsEntry_ = nullptr;
        }
}

Collider2D* Physics2D::OverlapPoint(Vec2 worldPoint, int layerMask) const {
    float radius = 0;
    if (!UsableProbe(worldPoint, radius)) return nullptr;
    impl_->QueryPoint(worldPoint, layerMask);
    return impl_->hits.empty() ? nullptr : impl_->hits.front();
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 worldPoint, int layerMask) const {
    float radius = 0;
    if (!UsableProbe(worldPoint, radius)) return {};
    impl_->QueryPoint(worldPoint, layerMask);
    return impl_->hits;
}

Collider2D* Physics2D::OverlapCircle(Vec2 worldCentre, float radius, int layerMask) const {
    if (!UsableProbe(worldCentre, radius)) return nullptr;
    impl_->QueryCircle(worldCentre, radius, layerMask);
    return impl_->hits.empty() ? nullptr : impl_->hits.front();
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 worldCentre, float radius,
                                                     int layerMask) const {
    if (!UsableProbe(worldCentre, radius)) return {};
    impl_->QueryCircle(worldCentre, radius, layerMask);
    return impl_->hits;
}

void Physics2D::Add(Collider2D& collider) {
    if (!collider.live_ || collider.physics_ == this) return;
    if (collider.physics_) collider.physics_->Remove(collider);
    auto entry = std::make_unique<Impl::Entry>();
    entry->collider = &collider;
    entry->serial = collider.Serial();
    entry->body = nullptr;  // made when it is first built
    auto& entries = impl_->entries;
    // New colliders have the highest serial: they go at the end, at no cost.
    auto at = entries.empty() || entries.back()->serial < entry->serial
                  ? entries.end()
                  : std::lower_bound(entries.begin(), entries.end(), entry->serial,
                                     [](const auto& e, uint64_t s) { return e->serial < s; });
    // Colliders that come and go unprobed (menus that never probe) would grow the list: past
    // that, the next probe looks at everything instead.
    if (impl_->fresh.size() > 2 * impl_->entries.size() + 1024) {
        impl_->fresh.clear();
        impl_->everBuilt = false;
    }
    impl_->fresh.push_back(entry->serial);
    collider.physicsEntry_ = entry.get();
    entries.insert(at, std::move(entry));
    collider.physics_ = this;
}

void Physics2D::Remove(Collider2D& collider) {
    if (collider.physics_ != this) return;
    Impl::Entry* entry = impl_->Find(collider);
    if (!entry) return;
    collider.physicsEntry_ = nullptr;
    // Its fixtures are left to be passed over: out of every probe at once, out of Box2D with
    // the next fresh world.
    impl_->Forget(*entry);
    if (collider.physics_ == this) collider.physics_ = nullptr;
}

}  // namespace engine
