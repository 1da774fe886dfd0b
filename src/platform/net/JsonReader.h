// JSON reader for replies of web services: parsing that reports instead of
// throwing, filling a record's fields from members of the same names, and
// tree access that tolerates missing or mistyped members.
//
//   struct Reply { bool success = false; std::string message; };
//   static const th::JsonRecordReader<Reply> reader =
//       th::JsonRecordReader<Reply>().field("success", &Reply::success).field("message", &Reply::message);
//   Reply r;
//   std::string error;
//   if (!reader.fill(r, text, &error)) th::logError(error);
//
//   for (const th::Json& entry : th::jsonArray(*tree, "data")) name = th::jsonMemberText(entry, "username");
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace th {

using Json = nlohmann::json;

/// Parses `text`. On failure returns nullopt and, when `error` is given,
/// stores the reader's message there. Never throws.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);

/// Member `key` of an object; nullptr when `value` is no object or has no such member.
const Json* jsonMember(const Json& value, std::string_view key);
/// The array member `key` of an object; an empty array when missing or of another type.
const Json& jsonArray(const Json& value, std::string_view key);
/// A value as text: a string as it stands, a number or boolean as JSON
/// writes it; "" for null, objects and arrays.
std::string jsonText(const Json& value);
/// jsonText of member `key`; "" when missing.
std::string jsonMemberText(const Json& value, std::string_view key);

/// Reads a member into a field when the JSON type fits the field's type:
/// booleans into bool, integers in range into integral fields, any number
/// into floating fields, strings into std::string. False (field unchanged)
/// when it does not fit.
template <class F>
bool readJsonValue(const Json& value, F& out) {
    if constexpr (std::is_same_v<F, bool>) {
        if (!value.is_boolean()) return false;
        out = value.get<bool>();
        return true;
    } else if constexpr (std::is_integral_v<F>) {
        if (value.is_number_unsigned()) {
            auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<F>::max())) return false;
            out = static_cast<F>(v);
            return true;
        }
        if (!value.is_number_integer()) return false;
        auto v = value.get<std::int64_t>();
        if constexpr (std::is_signed_v<F>) {
            if (v < static_cast<std::int64_t>(std::numeric_limits<F>::min()) ||
                v > static_cast<std::int64_t>(std::numeric_limits<F>::max()))
                return false;
        } else {
            if (v < 0 || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<F>::max()))
                return false;
        }
        out = static_cast<F>(v);
        return true;
    } else if constexpr (std::is_floating_point_v<F>) {
        if (!value.is_number()) return false;
        out = value.get<F>();
        return true;
    } else {
        static_assert(std::is_same_v<F, std::string>, "readJsonValue: bool, integral, floating or std::string fields");
        if (!value.is_string()) return false;
        out = value.get<std::string>();
        return true;
    }
}

/// The fields of a record type R that are filled from members of the same
/// names. Describe once (a static), use for every reply.
template <class R>
class JsonRecordReader {
public:
    /// Adds field `member`, filled from the member called `name`.
    template <class F>
    JsonRecordReader& field(std::string name, F R::*member) {
        fields_.push_back({std::move(name), [member](R& r, const Json& v) { readJsonValue(v, r.*member); }});
        return *this;
    }

    /// Fills the described fields of `record` from the object `value`;
    /// missing members and members of another type leave their fields as
    /// they are. False when `value` is no object (record unchanged).
    bool fill(R& record, const Json& value) const {
        if (!value.is_object()) return false;
        for (const auto& f : fields_) {
            if (const Json* m = jsonMember(value, f.name)) f.read(record, *m);
        }
        return true;
    }

    /// Parses `text` and fills `record` as above. False, with the reader's
    /// message in `error`, when the text is not JSON or not a JSON object.
    bool fill(R& record, std::string_view text, std::string* error = nullptr) const {
        std::optional<Json> tree = parseJson(text, error);
        if (!tree) return false;
        if (!fill(record, *tree)) {
            if (error) *error = "JSON reply is not an object";
            return false;
        }
        return true;
    }

private:
    struct Field {
        std::string name;
        std::function<void(R&, const Json&)> read;
    };
    std::vector<Field> fields_;
};

}  // namespace th
