// Component types described once: name, factory, data fields and named
// operations. The same description serves loading scenes and templates,
// copying objects, dumping state, binding buttons and named messages.
//
//   TH_COMPONENT(GameManager) {
//       type.field("username", &GameManager::username)
//           .field("mode", &GameManager::mode)
//           .method("NewGame", &GameManager::NewGame)      // one int argument
//           .method("TogglePause", &GameManager::TogglePause);
//   }
//
// A field may carry hints for data authors, chained after it:
//       type.field("waveDelay", &NPCWaveSpawner::waveDelay).atLeast(0).unit("s")
//           .field("colorNum", &NextWaveEffect::colorNum).range(0, 6);
// A value outside a field's range is refused when data is read, like a
// value of the wrong type. The default shown for a field is the value a new
// component holds (TypeInfo::defaults), so it cannot disagree with the
// member's initialiser.
// Keys that older data files still carry and that nothing reads any more are
// listed with type.ignores("key", ...): they are read and dropped silently.
//
// A derived component lists its base first: type.base<NPCBase>().
// Field types are read and written by FieldCodec<T> (FieldCodec.h); media
// types add their own codecs next to their declarations.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Assert.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"

namespace th {

using Json = nlohmann::json;

/// What a field tells data authors beyond its name and type.
struct FieldHints {
    std::optional<double> min, max;  // inclusive bounds of every number in the value
    std::string unit;                // "s", "world units", ...; empty when none fits
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const Json&, LoadContext&)> read;
    std::function<Json(const Component&, DumpContext&)> write;
    FieldHints hints;

    /// Reads `value` into `c` (a `typeName`) after checking it against the
    /// hints; a number outside the range fails `ctx` naming the field and
    /// the type, and `c` keeps what it held.
    void load(Component& c, std::string_view typeName, const Json& value, LoadContext& ctx) const;
    /// The range as data authors read it ("0 to 1", "at least 0"); empty
    /// when the field has none.
    std::string rangeText() const;
};

struct MethodInfo {
    std::string name;
    /// Calls the method; `arg` is empty for methods without an argument.
    /// Returns false when the argument does not fit (wrong type, missing).
    std::function<bool(Component&, const std::any& arg)> call;
    /// Converts a JSON value to the argument (buttons bound in data);
    /// empty for methods without an argument.
    std::function<std::any(const Json&, LoadContext&)> argFromJson;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::uint32_t hooks = 0;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    /// Data keys accepted and dropped without a word (keys of older files).
    std::vector<std::string> ignoredKeys;

    const FieldInfo* findField(std::string_view n) const;
    const MethodInfo* findMethod(std::string_view n) const;
    bool ignores(std::string_view key) const;
    /// The fields of a new component of this type, as data writes them
    /// (references empty); null for a type that cannot be created.
    Json defaults() const;
};

/// Registered component types.
class TypeRegistry {
public:
    static TypeRegistry& instance();
    const TypeInfo* byName(std::string_view name);
    const TypeInfo* byType(const std::type_info& type);
    /// Every registered type, sorted by name.
    std::vector<const TypeInfo*> all();

    using Describe = std::function<void(TypeInfo&)>;
    void add(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create,
             std::uint32_t hooks, Describe describe);
    /// A type info for a component class nobody registered (test components).
    const TypeInfo* ensure(const std::type_info& type, std::uint32_t hooks);

private:
    struct Entry {
        std::unique_ptr<TypeInfo> info;
        Describe describe;
        bool built = false;
        bool building = false;
    };
    Entry* entryFor(std::type_index type);
    void build(Entry& e);
    std::vector<std::unique_ptr<Entry>> entries_;
};

/// The fields of `type` for data authors, one line each: name, default
/// (a new component's value) and range with unit, then the ignored keys
/// and the named operations.
std::string describeFields(const TypeInfo& type);

namespace detail {
template <class T>
struct MethodArg;
template <class C, class R>
struct MethodArg<R (C::*)()> {
    using Arg = void;
};
template <class C, class R, class A>
struct MethodArg<R (C::*)(A)> {
    using Arg = std::decay_t<A>;
};
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A data field: read from and written to scene data under `name`.
    template <class F, class C>
    TypeBuilder& field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field: the member must belong to this type or a base");
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member](Component& c, const Json& j, LoadContext& ctx) {
            FieldCodec<F>::read(static_cast<T&>(c).*member, j, ctx);
        };
        f.write = [member](const Component& c, DumpContext& ctx) {
            return FieldCodec<F>::write(static_cast<const T&>(c).*member, ctx);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// Hints for the field declared last: every number in its value lies
    /// in [min, max] (atLeast: no upper bound), measured in `unit`.
    TypeBuilder& range(double min, double max) {
        lastField().hints.min = min;
        lastField().hints.max = max;
        return *this;
    }
    TypeBuilder& atLeast(double min) {
        lastField().hints.min = min;
        return *this;
    }
    TypeBuilder& unit(std::string u) {
        lastField().hints.unit = std::move(u);
        return *this;
    }

    /// Data keys older files carry that this type reads and drops.
    template <class... Keys>
    TypeBuilder& ignores(Keys... keys) {
        (info_.ignoredKeys.emplace_back(keys), ...);
        return *this;
    }

    /// A named operation with no argument or one argument: a target for
    /// named messages and for buttons and events bound in data.
    template <class M>
    TypeBuilder& method(std::string name, M fn) {
        using Arg = typename detail::MethodArg<M>::Arg;
        MethodInfo m;
        m.name = std::move(name);
        if constexpr (std::is_void_v<Arg>) {
            m.call = [fn](Component& c, const std::any&) {
                (static_cast<T&>(c).*fn)();
                return true;
            };
        } else {
            m.call = [fn](Component& c, const std::any& arg) {
                if (const Arg* a = std::any_cast<Arg>(&arg)) {
                    (static_cast<T&>(c).*fn)(*a);
                    return true;
                }
                if constexpr (std::is_arithmetic_v<Arg>) {
                    // Numbers bound in data may arrive as another arithmetic type.
                    if (auto* i = std::any_cast<int>(&arg)) {
                        (static_cast<T&>(c).*fn)(static_cast<Arg>(*i));
                        return true;
                    }
                    if (auto* f = std::any_cast<float>(&arg)) {
                        (static_cast<T&>(c).*fn)(static_cast<Arg>(*f));
                        return true;
                    }
                    if (auto* b = std::any_cast<bool>(&arg)) {
                        (static_cast<T&>(c).*fn)(static_cast<Arg>(*b));
                        return true;
                    }
                }
                return false;
            };
            if constexpr (requires(Arg & a, const Json& j, LoadContext& ctx) { FieldCodec<Arg>::read(a, j, ctx); }) {
                m.argFromJson = [](const Json& j, LoadContext& ctx) {
                    Arg a{};
                    FieldCodec<Arg>::read(a, j, ctx);
                    return std::any(a);
                };
            }
        }
        info_.methods.push_back(std::move(m));
        return *this;
    }

    /// Takes over the fields and operations of a registered base type.
    template <class B>
    TypeBuilder& base() {
        static_assert(std::is_base_of_v<B, T>, "base<B>: B must be a base of this type");
        const TypeInfo* b = TypeRegistry::instance().byType(typeid(B));
        if (b) {
            info_.fields.insert(info_.fields.end(), b->fields.begin(), b->fields.end());
            info_.methods.insert(info_.methods.end(), b->methods.begin(), b->methods.end());
            info_.ignoredKeys.insert(info_.ignoredKeys.end(), b->ignoredKeys.begin(), b->ignoredKeys.end());
        }
        return *this;
    }

private:
    FieldInfo& lastField() {
        TH_ASSERT(!info_.fields.empty(), "a field hint needs a field before it");
        return info_.fields.back();
    }
    TypeInfo& info_;
};

template <class T>
bool registerComponent(const char* name, void (*describe)(TypeBuilder<T>&)) {
    std::function<std::unique_ptr<Component>()> create;
    if constexpr (!std::is_abstract_v<T>) create = [] { return std::make_unique<T>(); };
    TypeRegistry::instance().add(name, typeid(T), std::move(create), hookMaskOf<T>(), [describe](TypeInfo& info) {
        TypeBuilder<T> builder(info);
        describe(builder);
    });
    return true;
}

}  // namespace th

/// Registers component type `Type` under its own name and opens the body of
/// its description (a function receiving `type`, a TypeBuilder<Type>&).
#define TH_COMPONENT(Type) TH_COMPONENT_NAMED(Type, #Type, Type)
/// Same with an explicit data name; `Ident` is any unique identifier.
#define TH_COMPONENT_NAMED(Type, Name, Ident)                      \
    static void thDescribe_##Ident(::th::TypeBuilder<Type>& type); \
    [[maybe_unused]] static const bool thRegistered_##Ident =      \
        ::th::registerComponent<Type>(Name, &thDescribe_##Ident);  \
    static void thDescribe_##Ident([[maybe_unused]] ::th::TypeBuilder<Type>& type)
