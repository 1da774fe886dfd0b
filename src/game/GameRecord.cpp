/*
 * Gzips the input text of a level while it is played, and provides base64 and gunzip helpers.
 * begin writes the header line, addFrame one line per frame, and finish closes the stream; all
 * three go through write, which feeds one deflate stream and appends its output to compressed_.
 * state_ gates the calls, and drop can end a record from inside write. The record and the data
 * fingerprint live in the run's state, so reaching them needs an engine.
 */
#include "game/GameRecord.h"

#include <array>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "TarnholdVersion.h"
#include "game/RunState.h"
#include "platform/core/CommandLine.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/resources/DataFingerprint.h"

namespace game {

namespace {

// With 31, deflate writes gzip framing instead of zlib's, and inflate accepts only gzip.
constexpr int kGzipWindowBits = 15 + 16;  // the largest window, with a gzip header and trailer
constexpr int kMemLevel = 8;

// The fingerprint of the data folder, worked out once per run and folder.
struct Fingerprint {
    std::string root;
    std::string value;
    // Tells "not worked out yet" from a root that is empty because the search path is.
    bool known = false;
};

const std::string& dataFingerprintOfRun() {
    Fingerprint& f = runState<Fingerprint>();
    const std::string root = th::dataSearchPath().empty() ? std::string() : th::dataSearchPath().front();
    if (!f.known || f.root != root) {
        f.root = root;
        f.value = th::dataFingerprint(root);
        f.known = true;
    }
    return f.value;
}

struct LevelRecordState {
    GameRecord record;
};

}  // namespace

struct GameRecord::Deflater {
    // Zeroed so that zlib sees null allocator hooks and uses its own.
    z_stream z{};
    bool open = false;
    Deflater() {
        open = deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (open) deflateEnd(&z);
    }
    // zlib's internal state points back to this z_stream, so a copy would be unusable.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

GameRecord::GameRecord() = default;
GameRecord::~GameRecord() = default;

GameRecord& levelRecord() { return runState<LevelRecordState>().record; }

std::string recordHeaderLine(const RecordStart& start) {
    return nlohmann::ordered_json{{"tarnhold-record", th::inputRecordVersion()},
                                  {"seed", start.seed},
                                  {"scene", start.scene},
                                  {"version", TARNHOLD_VERSION},
                                  {"data", dataFingerprintOfRun()},
                                  {"screen", {start.screenWidth, start.screenHeight}},
                                  {"insets", start.safeInsets},
                                  {"tutorial", {{"on", start.tutorialEnabled}, {"at", start.tutorialAt}}}}
        .dump();
}

void GameRecord::begin(const RecordStart& start) {
    // Also puts the limit back to maxBytes, so setLimit has effect only after begin.
    clear();
    start_ = start;
    deflater_ = std::make_unique<Deflater>();
    if (!deflater_->open) {
        drop("the compressor did not start");
        return;
    }
    // Set before write, which may drop the record; setting it afterwards would overwrite Dropped.
    state_ = State::Recording;
    write(recordHeaderLine(start) + "\n", false);
}

void GameRecord::addFrame(const th::InputFrame& input, double dt) {
    if (state_ != State::Recording) return;
    if (write(th::inputRecordFrameLine(input, dt) + "\n", false)) ++frames_;
}

void GameRecord::finish() {
    if (state_ != State::Recording) return;
    // Z_FINISH with empty text makes zlib emit what it still holds and the gzip trailer. If that
    // drops the record, the state stays Dropped.
    if (write({}, true)) state_ = State::Complete;
    deflater_.reset();
}

void GameRecord::drop(const std::string& why) {
    // The first reason wins, and a Complete record can still be dropped.
    if (state_ == State::Dropped || state_ == State::Idle) return;
    th::logInfo("game record: dropped (" + why + "); the game goes out without it");
    state_ = State::Dropped;
    deflater_.reset();
    std::string().swap(compressed_);
}

void GameRecord::clear() {
    state_ = State::Idle;
    deflater_.reset();
    std::string().swap(compressed_);
    frames_ = 0;
    textBytes_ = 0;
    limit_ = maxBytes;
    start_ = {};
}

bool GameRecord::write(std::string_view text, bool last) {
    z_stream& z = deflater_->z;
    textBytes_ += text.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    std::array<unsigned char, 16384> out;
    int status = Z_OK;
    // A full buffer may mean more output is waiting, so deflate is called again; the last write
    // also continues until the stream ends.
    do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR passes: after output that exactly filled the buffer, the extra call may have
        // nothing to do.
        if (status == Z_STREAM_ERROR) {
            // This destroys the Deflater that z refers to, so z must not be used afterwards.
            drop("compression failed");
            return false;
        }
        compressed_.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        // Sees only bytes zlib has released, since it holds some back between calls; exactly
        // limit_ bytes still pass.
        if (compressed_.size() > limit_) {
            drop("longer than " + std::to_string(limit_) + " compressed bytes");
            return false;
        }
    } while (z.avail_out == 0 || (last && status != Z_STREAM_END));
    return true;
}

// --- base64 and gunzip -----------------------------------------------------------

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                                  static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                                  static_cast<unsigned char>(bytes[i + 2]));
        // Cuts 24 bits into four sixes, highest first: "Man" is 0x4D616E, giving 19, 22, 5, 46, so
        // "TWFu".
        for (int s = 18; s >= 0; s -= 6) out += kBase64[(n >> s) & 63];
    }
    // One leftover byte gives two characters and "==", two give three and "=". "M" is 77 << 16,
    // with top sixes 19 and 16, so "TQ==".
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16);
        if (rest == 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += rest == 2 ? kBase64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool base64Decode(std::string_view text, std::string& bytes) {
    // Emptied first, so text must not view bytes. Empty text succeeds; after a bad character,
    // bytes keeps the groups decoded before it.
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool lastQuad = i + 4 == text.size();
        // Padding counts only at the very end: "TQ==" has pad 2 and yields one byte. An "="
        // elsewhere gets -1 from value and fails.
        const int pad = lastQuad ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        std::uint32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            const int v = k >= 4 - pad ? 0 : value(text[i + static_cast<std::size_t>(k)]);
            if (v < 0) return false;
            n = n << 6 | static_cast<std::uint32_t>(v);
        }
        bytes += static_cast<char>(n >> 16 & 0xff);
        if (pad < 2) bytes += static_cast<char>(n >> 8 & 0xff);
        if (pad < 1) bytes += static_cast<char>(n & 0xff);
    }
    return true;
}

bool gunzip(std::string_view gz, std::string& text, std::size_t maxText, std::string* error) {
    text.clear();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    z_stream z{};
    if (inflateInit2(&z, kGzipWindowBits) != Z_OK) return fail("the decompressor did not start");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    std::array<unsigned char, 16384> out;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        // Input that runs out before the stream's end, empty input included, leaves inflate
        // without progress and gives Z_BUF_ERROR.
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&z);
            return fail(status == Z_BUF_ERROR ? "the gzip stream is cut short" : "the gzip stream is damaged");
        }
        text.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        // Checked after each block of up to 16384 bytes, which bounds the memory a highly
        // compressed stream can take; text keeps what was unpacked.
        if (text.size() > maxText) {
            inflateEnd(&z);
            return fail("the text is longer than " + std::to_string(maxText) + " bytes");
        }
    }
    inflateEnd(&z);
    return true;
}

}  // namespace game
