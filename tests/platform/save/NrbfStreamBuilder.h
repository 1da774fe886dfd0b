// Writes stream bytes by hand, record by record, for reader tests that need
// layouts our writer never produces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace th::test {

struct StreamBuilder {
    std::vector<std::uint8_t> bytes;

    StreamBuilder& u8(int v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // Four bytes, lowest first. The 64-bit parameter takes sizes and unsigned bit patterns alike,
    // and -1 gives FF FF FF FF.
    StreamBuilder& i32(std::int64_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
        return *this;
    }
    StreamBuilder& raw(std::initializer_list<int> v) {
        for (int b : v) u8(b);
        return *this;
    }
    /// A length-prefixed string.
    StreamBuilder& str(const std::string& s) {
        auto n = static_cast<std::uint32_t>(s.size());
        // The length goes out seven bits at a time, lowest first, with the high bit set while more
        // follow: 300 becomes AC 02. The do-while gives an empty string its single 0 byte.
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            u8(n ? (b | 0x80) : b);
        } while (n);
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // `rootId` must match the id of the object meant as root. The rest is header id -1 and version
    // 1.0.
    StreamBuilder& header(std::int32_t rootId = 1) { return u8(0).i32(rootId).i32(-1).i32(1).i32(0); }
    StreamBuilder& library(std::int32_t id, const std::string& name) { return u8(12).i32(id).str(name); }
    StreamBuilder& end() { return u8(11); }
};

}  // namespace th::test
