/*
 * Turns JSON numbers and colours into engine values, and builds the error text used when data is
 * bad. The readers check a value fully and convert it only afterwards; a value that does not pass
 * ends in LoadContext::fail, which throws, so no reader returns an error code. The path printed in
 * a message is whatever LoadContext::Step guards have pushed by then, so nested reads must hold a
 * guard while they descend.
 */
#include "platform/core/FieldCodec.h"

#include <cmath>
#include <limits>

namespace th {

void LoadContext::fail(const std::string& message) const {
    throw DataError(file + ": " + pointer() + ": " + message +
                    (object.empty() ? std::string() : " (in object " + object + ")"));
}

// Joins the steps with a slash before each one: {"objects", "2"} gives "/objects/2". An empty path
// gives "/".
std::string LoadContext::pointer() const {
    if (path.empty()) return "/";
    std::string out;
    for (const auto& p : path) out += "/" + p;
    return out;
}

namespace detail {

float readNumber(const Json& j, LoadContext& ctx) {
    if (!j.is_number()) ctx.fail("expected a number");
    double d = j.get<double>();
    // The range test must come before the cast, since converting a double beyond float's range is
    // undefined.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) ctx.fail("number out of range");
    return static_cast<float>(d);
}

int readInt(const Json& j, LoadContext& ctx) {
    if (j.is_number_integer()) {
        auto v = j.get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            ctx.fail("integer out of range");
        return static_cast<int>(v);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // Accepts 3.0 as 3 and rejects 3.5. The magnitude test keeps the cast within int.
        if (std::floor(d) == d && std::fabs(d) < 2147483647.0) return static_cast<int>(d);
    }
    ctx.fail("expected a whole number");
}

}  // namespace detail

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void FieldCodec<Color>::read(Color& v, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float ch[4] = {1, 1, 1, 1};
            bool ok = true;
            // Seven characters give three passes and nine give four, so alpha stays 1 when left
            // out. "#ff8000" becomes 1, 128/255 (about 0.502), 0, 1.
            for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
                int hi = hexDigit(s[1 + i * 2]), lo = hexDigit(s[2 + i * 2]);
                if (hi < 0 || lo < 0) {
                    ok = false;
                    break;
                }
                ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                v = {ch[0], ch[1], ch[2], ch[3]};
                return;
            }
        }
        ctx.fail("expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ctx.fail("expected a colour [r, g, b] or [r, g, b, a]");
    float ch[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
        LoadContext::Step step(ctx, std::to_string(i));
        ch[i] = detail::readNumber(j[i], ctx);
        if (ch[i] < 0) ctx.fail("colour channels cannot be negative");
    }
    // Assigned only after every channel has passed, so a failed read leaves the caller's colour as
    // it was.
    v = {ch[0], ch[1], ch[2], ch[3]};
}

}  // namespace th
