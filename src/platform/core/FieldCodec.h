// Reading and writing field values from and to scene data (JSON).
//
// FieldCodec<T> has two static functions:
//   static void read(T& value, const Json& j, LoadContext& ctx);  // ctx.fail() on bad data
//   static Json write(const T& value, DumpContext& ctx);
// Provided here: bool, int, unsigned, float, double, std::string, enums
// (by name when TH_ENUM_NAMES lists them, else by number), Vec2, Vec3,
// Quat (Euler degrees), Color, std::vector<T>, std::array<T, N>, and Ref<T>
// to objects and components ("#id" of an object in the same file).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace th {

using Json = nlohmann::json;

/// A problem in a data file; the message names the file and the JSON path.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LoadContext {
    std::string file;               // data file being read, for messages
    std::vector<std::string> path;  // JSON path of the value being read
    /// The object with this "id" in the same file (or a live object for
    /// references kept by a copy); nullptr when there is none.
    std::function<GameObject*(const Json& ref)> findObject;
    /// The object being built, as messages name it ("\"Sea\"", or the JSON
    /// of a name that is not text); empty outside an object.
    std::string object;

    /// Throws DataError naming the file, the current JSON path and the object.
    [[noreturn]] void fail(const std::string& message) const;
    std::string pointer() const;

    /// Pushes one step of the JSON path for the lifetime of the guard.
    struct Step {
        LoadContext& ctx;
        Step(LoadContext& c, std::string key) : ctx(c) { ctx.path.push_back(std::move(key)); }
        ~Step() { ctx.path.pop_back(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
    };
};

struct DumpContext {
    /// How a reference to `object` is written (an "#id" for objects of the
    /// dumped hierarchy, a handle for others).
    std::function<Json(const GameObject* object)> objectRef;
};

template <class T, class Enable = void>
struct FieldCodec;  // no codec for this field type: add a specialisation

/// Names of an enum's values 0, 1, 2, ... for data files.
template <class E>
struct EnumNames {
    static constexpr bool defined = false;
};

namespace detail {
float readNumber(const Json& j, LoadContext& ctx);
int readInt(const Json& j, LoadContext& ctx);
template <std::size_t N>
std::array<float, N> readFloats(const Json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != N) ctx.fail("expected an array of " + std::to_string(N) + " numbers");
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        LoadContext::Step step(ctx, std::to_string(i));
        out[i] = readNumber(j[i], ctx);
    }
    return out;
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static void read(bool& v, const Json& j, LoadContext& ctx) {
        if (!j.is_boolean()) ctx.fail("expected true or false");
        v = j.get<bool>();
    }
    static Json write(const bool& v, DumpContext&) { return v; }
};

template <>
struct FieldCodec<int> {
    static void read(int& v, const Json& j, LoadContext& ctx) { v = detail::readInt(j, ctx); }
    static Json write(const int& v, DumpContext&) { return v; }
};

template <>
struct FieldCodec<std::uint32_t> {
    static void read(std::uint32_t& v, const Json& j, LoadContext& ctx) {
        int i = detail::readInt(j, ctx);
        if (i < 0) ctx.fail("expected a number of 0 or more");
        v = static_cast<std::uint32_t>(i);
    }
    static Json write(const std::uint32_t& v, DumpContext&) { return v; }
};

template <>
struct FieldCodec<float> {
    static void read(float& v, const Json& j, LoadContext& ctx) { v = detail::readNumber(j, ctx); }
    static Json write(const float& v, DumpContext&) { return v; }
};

template <>
struct FieldCodec<double> {
    static void read(double& v, const Json& j, LoadContext& ctx) { v = detail::readNumber(j, ctx); }
    static Json write(const double& v, DumpContext&) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static void read(std::string& v, const Json& j, LoadContext& ctx) {
        if (!j.is_string()) ctx.fail("expected a string");
        v = j.get<std::string>();
    }
    static Json write(const std::string& v, DumpContext&) { return v; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void read(E& v, const Json& j, LoadContext& ctx) {
        if constexpr (EnumNames<E>::defined) {
            if (j.is_string()) {
                const auto s = j.get<std::string>();
                for (std::size_t i = 0; i < EnumNames<E>::names.size(); ++i) {
                    if (s == EnumNames<E>::names[i]) {
                        v = static_cast<E>(i);
                        return;
                    }
                }
                std::string known;
                for (const char* n : EnumNames<E>::names) known += std::string(known.empty() ? "" : ", ") + n;
                ctx.fail("unknown value \"" + s + "\" (expected one of " + known + ")");
            }
        }
        if (!j.is_number_integer()) ctx.fail("expected an enumeration value");
        v = static_cast<E>(j.get<int>());
    }
    static Json write(const E& v, DumpContext&) {
        if constexpr (EnumNames<E>::defined) {
            auto i = static_cast<std::size_t>(v);
            if (i < EnumNames<E>::names.size()) return EnumNames<E>::names[i];
        }
        return static_cast<int>(v);
    }
};

template <>
struct FieldCodec<Vec2> {
    static void read(Vec2& v, const Json& j, LoadContext& ctx) {
        auto a = detail::readFloats<2>(j, ctx);
        v = {a[0], a[1]};
    }
    static Json write(const Vec2& v, DumpContext&) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vec3> {
    static void read(Vec3& v, const Json& j, LoadContext& ctx) {
        if (j.is_array() && j.size() == 2) {
            auto a = detail::readFloats<2>(j, ctx);
            v = {a[0], a[1], 0};
            return;
        }
        auto a = detail::readFloats<3>(j, ctx);
        v = {a[0], a[1], a[2]};
    }
    static Json write(const Vec3& v, DumpContext&) { return Json::array({v.x, v.y, v.z}); }
};

/// Rotations in data are Euler angles in degrees: [x, y, z] or just z.
template <>
struct FieldCodec<Quat> {
    static void read(Quat& v, const Json& j, LoadContext& ctx) {
        if (j.is_number()) {
            v = Quat::euler(0, 0, detail::readNumber(j, ctx));
            return;
        }
        auto a = detail::readFloats<3>(j, ctx);
        v = Quat::euler(a[0], a[1], a[2]);
    }
    static Json write(const Quat& v, DumpContext&) {
        Vec3 e = v.eulerAngles();
        return Json::array({e.x, e.y, e.z});
    }
};

/// Colours: [r, g, b] or [r, g, b, a] with channels 0..1 (more than 1 is
/// allowed), or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static void read(Color& v, const Json& j, LoadContext& ctx);
    static Json write(const Color& v, DumpContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void read(std::vector<T>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) ctx.fail("expected an array");
        std::vector<T> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            LoadContext::Step step(ctx, std::to_string(i));
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                FieldCodec<bool>::read(b, j[i], ctx);
                out[i] = b;
            } else {
                FieldCodec<T>::read(out[i], j[i], ctx);
            }
        }
        v = std::move(out);
    }
    static Json write(const std::vector<T>& v, DumpContext& ctx) {
        Json out = Json::array();
        for (const auto& e : v) {
            if constexpr (std::is_same_v<T, bool>) {
                out.push_back(static_cast<bool>(e));
            } else {
                out.push_back(FieldCodec<T>::write(e, ctx));
            }
        }
        return out;
    }
};

template <class T, std::size_t N>
struct FieldCodec<std::array<T, N>> {
    static void read(std::array<T, N>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array() || j.size() > N) ctx.fail("expected an array of at most " + std::to_string(N) + " values");
        for (std::size_t i = 0; i < j.size(); ++i) {
            LoadContext::Step step(ctx, std::to_string(i));
            FieldCodec<T>::read(v[i], j[i], ctx);
        }
    }
    static Json write(const std::array<T, N>& v, DumpContext& ctx) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(FieldCodec<T>::write(e, ctx));
        return out;
    }
};

/// References: "#id" names an object of the same file; for a component type
/// the first component of that type on the object. null or "" clears.
template <class T>
struct FieldCodec<Ref<T>> {
    static void read(Ref<T>& v, const Json& j, LoadContext& ctx) {
        if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
            v = nullptr;
            return;
        }
        GameObject* o = ctx.findObject ? ctx.findObject(j) : nullptr;
        if (!o) ctx.fail("reference " + j.dump() + " names no object in this file");
        if constexpr (std::is_same_v<T, GameObject>) {
            v = o;
        } else {
            T* c = o->getComponent<T>();
            if (!c) ctx.fail("object \"" + o->name + "\" has no component of the referenced type");
            v = c;
        }
    }
    static Json write(const Ref<T>& v, DumpContext& ctx) {
        T* t = v.get();
        if (!t) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return ctx.objectRef(t);
        } else {
            return ctx.objectRef(t->gameObject());
        }
    }
};

}  // namespace th

/// Names the values 0, 1, 2, ... of an enumeration for data files. Use at
/// global scope: TH_ENUM_NAMES(GameMode, "Neutral", "Playing", ...)
#define TH_ENUM_NAMES(E, ...)                              \
    template <>                                            \
    struct th::EnumNames<E> {                              \
        static constexpr bool defined = true;              \
        static constexpr std::array names = {__VA_ARGS__}; \
    }
