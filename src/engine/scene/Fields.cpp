/*
 * Checks template JSON against field lists and then copies it into objects, in two separate steps.
 * The check step returns an error text, empty when all is well, and callers put the field's name
 * in front as it passes outwards. The read step does no checking of its own, so it relies on the
 * same value having passed the check before.
 */
#include "engine/scene/Fields.h"

#include <cstdlib>

namespace engine {

std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        default:
            return "a value of another kind";
    }
}

namespace {
bool IsComment(std::string_view key) {
    return !key.empty() && key.front() == '_';
}

// Whole numbers count as numbers here, so [1, 2] passes as well as [1.0, 2.0].
bool NumbersOf(const Json& j, size_t minCount, size_t maxCount) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return false;
    for (const auto& v : j)
        if (!v.is_number()) return false;
    return true;
}

std::optional<Color> ParseHexColor(const std::string& s) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
    // strtol alone would stop quietly at a bad digit or accept a sign, so each character is tested
    // first.
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    // In "#FF8A3D" channel(3) reads "8A", which is 138, and gives 138 / 255, about 0.54.
    auto channel = [&](size_t at) {
        return static_cast<float>(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f;
    };
    return Color{channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
}
}  // namespace

// Stops at the first error. Nested values build up a trail, such as "field 'items': item 2:
// expected an integer, got a string".
std::string CheckObjectFields(const Json& object, const std::vector<FieldInfo>& fields,
                              const TemplateCheck& check, std::string_view skipKey) {
    for (const auto& [key, value] : object.items()) {
        if (IsComment(key) || key == skipKey) continue;
        const FieldInfo* field = nullptr;
        for (const auto& f : fields)
            if (f.name == key) field = &f;
        if (!field) return "field '" + key + "': no such field";
        std::string error = field->check(value, check);
        if (!error.empty()) return "field '" + key + "': " + error;
    }
    return "";
}

// Walks the field list, not the object, so a field the template leaves out keeps the value the
// target already had. The target must point to the very class the list was described for, since
// the readers cast it back from void.
void ReadObjectFields(void* target, const Json& object, const std::vector<FieldInfo>& fields,
                      const TemplateLinker& linker, std::string_view skipKey) {
    for (const auto& f : fields) {
        if (f.name == skipKey) continue;
        auto it = object.find(f.name);
        if (it != object.end()) f.read(target, *it, linker);
    }
}

std::string FieldCodec<Vec2>::Check(const Json& j, const TemplateCheck&) {
    return NumbersOf(j, 2, 2) ? "" : "expected [x, y], got " + JsonTypeName(j);
}
void FieldCodec<Vec2>::Read(const Json& j, Vec2& out, const TemplateLinker&) {
    out = {j[0].get<float>(), j[1].get<float>()};
}

std::string FieldCodec<Vec3>::Check(const Json& j, const TemplateCheck&) {
    return NumbersOf(j, 2, 3) ? "" : "expected [x, y] or [x, y, z], got " + JsonTypeName(j);
}
void FieldCodec<Vec3>::Read(const Json& j, Vec3& out, const TemplateLinker&) {
    // A missing z becomes 0, whatever `out` held before.
    out = {j[0].get<float>(), j[1].get<float>(), j.size() > 2 ? j[2].get<float>() : 0.0f};
}

std::string FieldCodec<Color>::Check(const Json& j, const TemplateCheck&) {
    if (j.is_string())
        return ParseHexColor(j.get<std::string>()) ? "" : "expected a colour like \"#FF8A3D\"";
    return NumbersOf(j, 3, 4)
               ? ""
               : "expected a colour \"#RRGGBB\" or [r, g, b, a], got " + JsonTypeName(j);
}
void FieldCodec<Color>::Read(const Json& j, Color& out, const TemplateLinker&) {
    if (j.is_string()) {
        // Dereferenced without a test: only a string that Check accepted may get here.
        out = *ParseHexColor(j.get<std::string>());
        return;
    }
    // Three channels mean fully opaque, as with the six-digit text form.
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
           j.size() > 3 ? j[3].get<float>() : 1.0f};
}

}  // namespace engine
