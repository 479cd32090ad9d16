/*
 * Reads boxed values back by asking the variant for one exact type, so a mismatch gives the
 * fallback, null or an empty callback instead of an exception.
 */
#include "engine/core/Args.h"

namespace engine {

int Value::AsInt(int fallback) const {
    if (auto* i = std::get_if<int>(&v_)) return *i;
    // The cast drops the fraction towards zero: 2.9 reads as 2, -2.9 as -2.
    if (auto* f = std::get_if<float>(&v_)) return static_cast<int>(*f);
    return fallback;
}

float Value::AsFloat(float fallback) const {
    if (auto* f = std::get_if<float>(&v_)) return *f;
    if (auto* i = std::get_if<int>(&v_)) return static_cast<float>(*i);
    return fallback;
}

bool Value::AsBool(bool fallback) const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    return fallback;
}

std::string Value::AsString(const std::string& fallback) const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return fallback;
}

Callback Value::AsCallback() const {
    if (auto* c = std::get_if<Callback>(&v_)) return *c;
    return {};
}

Component* Value::AsComponent() const {
    if (auto* c = std::get_if<Component*>(&v_)) return *c;
    return nullptr;
}

Node* Value::AsNode() const {
    if (auto* n = std::get_if<Node*>(&v_)) return *n;
    return nullptr;
}

const Value& Args::operator[](size_t i) const {
    // Static, so the reference handed out for an index past the end outlives the call.
    static const Value empty;
    return i < values_.size() ? values_[i] : empty;
}

}  // namespace engine
