/*
 * Packs and unpacks game records as base64 over gzip, and reads the JSON header line at their
 * start. For a posted field the steps run from cheap to costly: length check, base64, inflating up
 * to the first newline, then the header's fields. Each step stops the chain on failure and leaves
 * its reason in the optional error text. The calls share no state but a constant base64 lookup
 * table.
 */
#include "service/GameRecord.h"

#include <zlib.h>

#include <array>
#include <climits>

#include <nlohmann/json.hpp>

namespace th::service {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::array<int, 256> decodeTable() {
    std::array<int, 256> t{};
    // 0 is the value of 'A', so characters outside the alphabet need -1 to be told apart from it.
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    return t;
}

// Returns false so that it can end a bool function directly; functions returning an optional write
// "fail(...), std::nullopt" instead. A null `error` drops the reason.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

/// A short printable ASCII text without quotes or backslashes.
bool isTag(const std::string& s) {
    if (s.empty() || s.size() > kMaxRecordTag) return false;
    for (char c : s) {
        // Bytes from 0x80 up fail whether char is signed (they are below 0x21) or unsigned (they
        // are above 0x7e). Spaces and control characters fail too.
        if (c < 0x21 || c > 0x7e || c == '"' || c == '\\') return false;
    }
    return true;
}

}  // namespace

std::string encodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over. They still make four characters, with '=' for those that
    // carry no data: "Ma" gives the six-bit values 19, 22 and 4, so "TWE=", and "M" alone gives
    // "TQ==".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    static const std::array<int, 256> table = decodeTable();
    // Empty text passes this test and decodes to an empty string, not to nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            // Padding counts only in the third and fourth place of the final group. Any other '='
            // goes on to the table, where it is -1, and is refused.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad) return std::nullopt;  // a character after '='
            v[k] = table[static_cast<unsigned char>(c)];
            if (v[k] < 0) return std::nullopt;
        }
        const unsigned bits = static_cast<unsigned>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        out += static_cast<char>(bits >> 16 & 0xff);
        // Each '=' takes one byte off the group's three: "TWE=" has pad 1 and yields the two bytes
        // "Ma".
        if (pad < 2) out += static_cast<char>(bits >> 8 & 0xff);
        if (pad < 1) out += static_cast<char>(bits & 0xff);
    }
    return out;
}

std::string gzipText(std::string_view text) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own;
    // gunzipText asks for the same wrapper.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // One call with Z_FINISH is enough because the buffer is larger than deflateBound's worst
    // case; total_out then gives the real length.
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::optional<std::string> gunzipText(std::string_view gz, std::size_t limit, bool firstLine, std::string* error) {
    // zlib counts its input in a uInt, so a longer size would be cut short by the cast below.
    if (gz.size() > UINT_MAX) return fail(error, "the record is too large"), std::nullopt;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return fail(error, "cannot inflate the record"), std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    bool over = false;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        // The whole chunk is offered anew on each pass, so inflate can stall only for want of
        // input, not for want of room.
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = sizeof chunk - z.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        // Only what fits under the limit is kept: a bomb costs no more memory.
        if (out.size() + got > limit) {
            out.append(chunk, limit - out.size());
            over = true;
        } else {
            out.append(chunk, got);
        }
        // Tested before `over`, so a header that ends within the limit is accepted however long
        // the rest is. The newline itself must fit: with a limit of 4096 the longest line is 4095
        // bytes. Returning here leaves the rest of the data unread, so its checksum and any
        // trailing bytes are judged only in a whole read.
        if (firstLine && out.find('\n') != std::string::npos) {
            inflateEnd(&z);
            out.resize(out.find('\n'));
            return out;
        }
        if (over) break;
        if (rc == Z_OK && got == 0 && z.avail_in == 0) {
            rc = Z_BUF_ERROR;  // the input ends inside the member
            break;
        }
    }
    // Input still unread once the member has ended, such as a second gzip member; saved before the
    // stream is closed and refused below.
    const uInt left = z.avail_in;
    inflateEnd(&z);
    if (over) {
        fail(error, firstLine ? "the record's header line is too long"
                              : "the record inflates past " + std::to_string(limit) + " bytes");
        return std::nullopt;
    }
    if (rc != Z_STREAM_END) return fail(error, "the record is not complete gzip data"), std::nullopt;
    if (left != 0) return fail(error, "the record has bytes after its gzip data"), std::nullopt;
    // Reached when the data ended properly but held no newline, and so no line after the header.
    if (firstLine) return fail(error, "the record has no frames after its header"), std::nullopt;
    return out;
}

std::optional<RecordHeader> readRecordHeader(std::string_view line, std::string* error) {
    auto no = [&](const std::string& why) -> std::optional<RecordHeader> {
        fail(error, why);
        return std::nullopt;
    };
    if (line.size() > kMaxRecordHeader) return no("the record's header line is too long");
    // With exceptions turned off, bad JSON comes back as a discarded value, which must be ruled
    // out before the lookups below.
    auto h = nlohmann::json::parse(line, nullptr, false);
    if (h.is_discarded() || !h.is_object()) return no("the record's header is not a JSON object");
    const auto format = h.find("tarnhold-record");
    if (format == h.end() || !format->is_number_integer() || format->get<std::int64_t>() != kRecordFormat)
        return no("the record is not a Tarnhold input record of format " + std::to_string(kRecordFormat));
    RecordHeader r;
    const auto seed = h.find("seed");
    // The unsigned test refuses negative numbers and fractions, and even 1.0, while leaving the
    // full 64-bit range open to seeds.
    if (seed == h.end() || !seed->is_number_unsigned()) return no("the record's \"seed\" is not a whole number");
    r.seed = seed->get<std::uint64_t>();
    const auto scene = h.find("scene");
    // The upper bound is checked on the 64-bit value, which makes the later cast to int lossless.
    if (scene == h.end() || !scene->is_number_unsigned() || scene->get<std::uint64_t>() > 1000)
        return no("the record's \"scene\" is not a build index");
    r.scene = static_cast<int>(scene->get<std::uint64_t>());
    const auto version = h.find("version");
    const auto data = h.find("data");
    if (version == h.end() || !version->is_string() || !isTag(version->get<std::string>()))
        return no("the record's \"version\" is missing or malformed");
    if (data == h.end() || !data->is_string() || !isTag(data->get<std::string>()))
        return no("the record's \"data\" fingerprint is missing or malformed");
    r.version = version->get<std::string>();
    r.data = data->get<std::string>();
    if (const auto screen = h.find("screen"); screen != h.end()) {
        // Gives one side in pixels, or 0 if it is unusable, which no valid side can be. The range
        // is tested before narrowing: 4294967312 would otherwise turn into 16 as an int.
        auto side = [&](std::size_t k) {
            const auto& v = (*screen)[k];
            return v.is_number_unsigned() && v.get<std::uint64_t>() >= 16 && v.get<std::uint64_t>() <= 4096
                       ? static_cast<int>(v.get<std::uint64_t>())
                       : 0;
        };
        // The array and size tests must come first, since side() indexes the value without
        // checking. A "screen" that is present but wrong refuses the record; a missing one leaves
        // both sides 0.
        if (!screen->is_array() || screen->size() != 2 || !side(0) || !side(1))
            return no("the record's \"screen\" is not [width, height] in pixels from 16 to 4096");
        r.width = side(0);
        r.height = side(1);
    }
    return r;
}

std::optional<RecordHeader> readPostedRecordHeader(std::string_view field, std::string* error) {
    // Checked before decoding, so at most 393216 characters are decoded, into no more than 294912
    // bytes.
    if (field.size() > kMaxRecordField)
        return fail(error, "the record is longer than " + std::to_string(kMaxRecordField) + " characters"),
               std::nullopt;
    auto gz = decodeBase64(field);
    if (!gz) return fail(error, "the record is not base64"), std::nullopt;
    auto line = gunzipText(*gz, kMaxRecordHeader, true, error);
    // gunzipText has already put its reason in `error`.
    if (!line) return std::nullopt;
    return readRecordHeader(*line, error);
}

}  // namespace th::service
