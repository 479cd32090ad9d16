#pragma once
// Typed fields of components and records as they appear in templates. A class lists its fields
// once in a static Describe; the template loader checks each value's type when it loads the
// file, and sets the values when it builds an instance.
//
//   struct Lamp : engine::Component {
//       int count = 0;
//       engine::Node* icon = nullptr;              // a path inside the template: "Top/Icon"
//       static void Describe(engine::FieldList<Lamp>& f) {
//           f.Field("count", &Lamp::count);
//           f.Field("icon", &Lamp::icon);
//       }
//   };

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"

namespace engine {

using Json = nlohmann::json;

// What a field's check may ask of the template being loaded.
class TemplateCheck {
  public:
    virtual ~TemplateCheck() = default;
    virtual bool HasNode(std::string_view path) const = 0;
};

// What a field's reader may ask of the instance being built.
class TemplateLinker {
  public:
    virtual ~TemplateLinker() = default;
    virtual Node* NodeAt(std::string_view path) const = 0;
    // Logs one line naming the template, node and field being read.
    virtual void Warn(const std::string& message) const = 0;
};

// Names of an enumeration's values in order from 0, for templates that name them.
// Specialise with `static constexpr std::array names{...}` of std::string_view.
template <class E>
struct EnumNames;

std::string JsonTypeName(const Json& j);

template <class T, class = void>
struct FieldCodec;

struct FieldInfo {
    std::string name;
    // Returns an error text, empty when the value fits.
    std::function<std::string(const Json&, const TemplateCheck&)> check;
    std::function<void(void* object, const Json&, const TemplateLinker&)> read;
};

template <class T>
class FieldList {
  public:
    template <class F, class C>
    void Field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the class or a base");
        fields_.push_back(
            {std::move(name),
             [](const Json& j, const TemplateCheck& c) { return FieldCodec<F>::Check(j, c); },
             [member](void* object, const Json& j, const TemplateLinker& l) {
                 FieldCodec<F>::Read(j, static_cast<T*>(object)->*member, l);
             }});
    }
    std::vector<FieldInfo>& Fields() { return fields_; }

  private:
    std::vector<FieldInfo> fields_;
};

template <class T>
concept Described = requires(FieldList<T>& f) {
    T::Describe(f);
};

template <class T>
std::vector<FieldInfo> DescribeFields() {
    FieldList<T> list;
    if constexpr (Described<T>) T::Describe(list);
    return std::move(list.Fields());
}

// Checks an object's members against a field list: unknown names and wrong types are errors.
// Members whose names start with "_" are comments.
std::string CheckObjectFields(const Json& object, const std::vector<FieldInfo>& fields,
                              const TemplateCheck& check, std::string_view skipKey = {});
void ReadObjectFields(void* target, const Json& object, const std::vector<FieldInfo>& fields,
                      const TemplateLinker& linker, std::string_view skipKey = {});

// --- codecs -----------------------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
    static std::string Check(const Json& j, const TemplateCheck&) {
        return j.is_boolean() ? "" : "expected true or false, got " + JsonTypeName(j);
    }
    static void Read(const Json& j, bool& out, const TemplateLinker&) { out = j.get<bool>(); }
};

template <>
struct FieldCodec<int> {
    static std::string Check(const Json& j, const TemplateCheck&) {
        if (j.is_number_integer()) {
            const auto v = j.get<int64_t>();
            if (j.is_number_unsigned() &&
                j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max()))
                return "integer out of range";
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return "integer out of range";
            return "";
        }
        return "expected an integer, got " + JsonTypeName(j);
    }
    static void Read(const Json& j, int& out, const TemplateLinker&) {
        out = static_cast<int>(j.get<int64_t>());
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string Check(const Json& j, const TemplateCheck&) {
        return j.is_number() ? "" : "expected a number, got " + JsonTypeName(j);
    }
    static void Read(const Json& j, T& out, const TemplateLinker&) { out = j.get<T>(); }
};

template <>
struct FieldCodec<std::string> {
    static std::string Check(const Json& j, const TemplateCheck&) {
        return j.is_string() ? "" : "expected a string, got " + JsonTypeName(j);
    }
    static void Read(const Json& j, std::string& out, const TemplateLinker&) {
        out = j.get<std::string>();
    }
};

// [x, y]
template <>
struct FieldCodec<Vec2> {
    static std::string Check(const Json& j, const TemplateCheck&);
    static void Read(const Json& j, Vec2& out, const TemplateLinker&);
};

// [x, y] or [x, y, z]
template <>
struct FieldCodec<Vec3> {
    static std::string Check(const Json& j, const TemplateCheck&);
    static void Read(const Json& j, Vec3& out, const TemplateLinker&);
};

// "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] with channels 0..1.
template <>
struct FieldCodec<Color> {
    static std::string Check(const Json& j, const TemplateCheck&);
    static void Read(const Json& j, Color& out, const TemplateLinker&);
};

// An enumeration: a value's name, or its number.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::optional<int> Lookup(const Json& j) {
        const auto& names = EnumNames<E>::names;
        if (j.is_string()) {
            const auto s = j.get<std::string>();
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == s) return static_cast<int>(i);
            return std::nullopt;
        }
        if (j.is_number_integer()) {
            const auto v = j.get<int64_t>();
            if (v >= 0 && v < static_cast<int64_t>(names.size())) return static_cast<int>(v);
        }
        return std::nullopt;
    }
    static std::string Check(const Json& j, const TemplateCheck&) {
        if (Lookup(j)) return "";
        std::string allowed;
        for (auto n : EnumNames<E>::names)
            allowed += (allowed.empty() ? "" : ", ") + std::string(n);
        return "expected one of " + allowed + ", got " +
               (j.is_string() ? "\"" + j.get<std::string>() + "\"" : j.dump());
    }
    static void Read(const Json& j, E& out, const TemplateLinker&) {
        out = static_cast<E>(*Lookup(j));
    }
};

// A node of the same template, by its path from the template's root; null for none.
template <>
struct FieldCodec<Node*> {
    static std::string Check(const Json& j, const TemplateCheck& c) {
        if (j.is_null()) return "";
        if (!j.is_string()) return "expected a node path, got " + JsonTypeName(j);
        if (!c.HasNode(j.get<std::string>()))
            return "no node at path \"" + j.get<std::string>() + "\"";
        return "";
    }
    static void Read(const Json& j, Node*& out, const TemplateLinker& l) {
        out = j.is_null() ? nullptr : l.NodeAt(j.get<std::string>());
    }
};

// A component on a node of the same template: the first of that type on the node at the path.
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string Check(const Json& j, const TemplateCheck& c) {
        return FieldCodec<Node*>::Check(j, c);
    }
    static void Read(const Json& j, T*& out, const TemplateLinker& l) {
        out = nullptr;
        if (j.is_null()) return;
        Node* node = l.NodeAt(j.get<std::string>());
        if (node) out = node->GetComponent<T>();
        if (!out)
            l.Warn("the node \"" + j.get<std::string>() +
                   "\" has no component of the expected type");
    }
};

// A list.
template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string Check(const Json& j, const TemplateCheck& c) {
        if (!j.is_array()) return "expected a list, got " + JsonTypeName(j);
        for (size_t i = 0; i < j.size(); ++i) {
            std::string e = FieldCodec<T>::Check(j[i], c);
            if (!e.empty()) return "item " + std::to_string(i) + ": " + e;
        }
        return "";
    }
    static void Read(const Json& j, std::vector<T>& out, const TemplateLinker& l) {
        out.clear();
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            T value{};
            FieldCodec<T>::Read(j[i], value, l);
            out[i] = std::move(value);
        }
    }
};

// A record with its own Describe, written as an object.
template <class T>
struct FieldCodec<T, std::enable_if_t<Described<T> && !std::is_base_of_v<Component, T>>> {
    static const std::vector<FieldInfo>& Fields() {
        static const std::vector<FieldInfo> fields = DescribeFields<T>();
        return fields;
    }
    static std::string Check(const Json& j, const TemplateCheck& c) {
        if (!j.is_object()) return "expected an object, got " + JsonTypeName(j);
        return CheckObjectFields(j, Fields(), c);
    }
    static void Read(const Json& j, T& out, const TemplateLinker& l) {
        ReadObjectFields(&out, j, Fields(), l);
    }
};

}  // namespace engine
