#pragma once
// Boxed argument lists: the arguments a screen gets when it opens and what a level gets to check.

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace engine {

class Component;
class Node;

using Callback = std::function<void()>;

class Value {
  public:
    using Storage =
        std::variant<std::monostate, int, float, bool, std::string, Callback, Component*, Node*>;

    Value() = default;
    Value(int v) : v_(v) {}                         // NOLINT: boxing is meant to be implicit
    Value(float v) : v_(v) {}                       // NOLINT
    Value(double v) : v_(static_cast<float>(v)) {}  // NOLINT
    Value(bool v) : v_(v) {}                        // NOLINT
    Value(const char* v) : v_(std::string(v)) {}    // NOLINT
    Value(std::string v) : v_(std::move(v)) {}      // NOLINT
    Value(Callback v) : v_(std::move(v)) {}         // NOLINT
    // Any other callable taking no arguments boxes as a callback: [1, [] { ... }].
    template <class F>
    requires(std::is_invocable_r_v<void, F&> && !std::is_same_v<std::decay_t<F>, Callback> &&
             !std::is_pointer_v<std::decay_t<F>>) Value(F f)
        : v_(Callback(std::move(f))) {}  // NOLINT
    Value(Component* v) : v_(v) {}       // NOLINT
    Value(Node* v) : v_(v) {}            // NOLINT

    template <class T>
    bool Is() const {
        return std::holds_alternative<T>(v_);
    }
    bool IsEmpty() const { return Is<std::monostate>(); }
    const Storage& Raw() const { return v_; }

    // Each reader returns the fallback when the box holds something else; ints and floats
    // read as each other.
    int AsInt(int fallback = 0) const;
    float AsFloat(float fallback = 0) const;
    bool AsBool(bool fallback = false) const;
    std::string AsString(const std::string& fallback = {}) const;
    Callback AsCallback() const;
    Component* AsComponent() const;
    Node* AsNode() const;

  private:
    Storage v_;
};

// An argument array; reading past its end gives the fallback too.
class Args {
  public:
    Args() = default;
    Args(std::initializer_list<Value> values) : values_(values) {}

    size_t Size() const { return values_.size(); }
    bool Empty() const { return values_.empty(); }
    const Value& operator[](size_t i) const;
    void Add(Value v) { values_.push_back(std::move(v)); }

    int IntAt(size_t i, int fallback = 0) const { return (*this)[i].AsInt(fallback); }
    float FloatAt(size_t i, float fallback = 0) const { return (*this)[i].AsFloat(fallback); }
    bool BoolAt(size_t i, bool fallback = false) const { return (*this)[i].AsBool(fallback); }
    std::string StringAt(size_t i, const std::string& fallback = {}) const {
        return (*this)[i].AsString(fallback);
    }
    Callback CallbackAt(size_t i) const { return (*this)[i].AsCallback(); }
    Component* ComponentAt(size_t i) const { return (*this)[i].AsComponent(); }
    template <class T>
    T* ComponentAt(size_t i) const {
        return dynamic_cast<T*>(ComponentAt(i));
    }

  private:
    std::vector<Value> values_;
};

}  // namespace engine
