#pragma once
// A multicast callback list. Handlers added or removed while it is raised take effect from the
// next raise.
//
// Subscribe(owner, handler) is the way game objects listen: the handler is bound to its owner,
// is never called once the owner is destroyed, and leaves the list at the next raise after that,
// so nobody has to remember to remove it.

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/Object.h"

namespace engine {

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    // Returns a number that removes this handler again.
    int Add(Handler handler) { return Add(std::move(handler), nullptr); }
    int operator+=(Handler handler) { return Add(std::move(handler)); }

    // Calls `handler` for as long as `owner` lives: a member function of the owner
    // (`&Owner::OnClick`) or a callable taking the owner first (`[](Owner& o) { ... }`).
    template <class Owner, class F>
    int Subscribe(Owner* owner, F handler) {
        static_assert(std::is_base_of_v<Object, Owner>, "an owner is a node or a component");
        LAMPLIT_ASSERT(owner, "a handler bound to its owner needs the owner");
        Ref<Owner> self(owner);
        return Add(
            [self, handler = std::move(handler)](Args... args) {
                if (Owner* o = self.Get()) std::invoke(handler, *o, std::move(args)...);
            },
            owner);
    }

    void Remove(int id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    void operator-=(int id) { Remove(id); }
    void Clear() { handlers_.clear(); }
    size_t Count() const { return handlers_.size(); }
    bool Empty() const { return handlers_.empty(); }

    void Raise(Args... args) {
        const std::vector<Entry> snapshot = handlers_;
        bool ownerGone = false;
        for (const Entry& e : snapshot) {
            if (e.owned && !e.owner) {
                ownerGone = true;
                continue;
            }
            if (e.handler) e.handler(args...);
        }
        if (ownerGone) std::erase_if(handlers_, [](const Entry& e) { return e.owned && !e.owner; });
    }

  private:
    struct Entry {
        int id;
        Handler handler;
        Ref<Object> owner;
        bool owned = false;
    };
    int Add(Handler handler, Object* owner) {
        handlers_.push_back({nextId_, std::move(handler), Ref<Object>(owner), owner != nullptr});
        return nextId_++;
    }
    std::vector<Entry> handlers_;
    int nextId_ = 1;
};

// The notices of the game carry no arguments.
using Notice = Event<>;

}  // namespace engine
