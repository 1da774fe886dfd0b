// The input record of the level being played: the text an input recording
// holds (a header line with the seed, the scene, the build's version, the
// data's fingerprint and the screen size, then one line per frame with its
// real delta and input), kept gzip-compressed as it grows, so that the
// finished game can be sent with it and replayed by whoever doubts it.
//
// A record that cannot be trusted (a cheat was used, the screen changed
// size) or kept (it grew past maxBytes, compression failed) is dropped: the
// game still goes out, without it.
//
//     game::GameRecord& r = game::levelRecord();
//     r.begin({.seed = 7, .scene = 2, .screenWidth = 540, .screenHeight = 960});
//     r.addFrame(input, dt);          // every frame of the level
//     r.finish();                     // the game ended
//     std::string gz = r.compressed();
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace th {
struct InputFrame;
}

namespace game {

/// What a record's header line names.
struct RecordStart {
    std::uint64_t seed = 0;  // the random seed the level started with
    int scene = 0;           // build index of the level scene
    int screenWidth = 0;     // screen pixels the taps are in
    int screenHeight = 0;
    std::array<float, 4> safeInsets{};  // the safe area's insets (left, top, right, bottom), screen pixels
    bool tutorialEnabled = false;       // the tutorial's saved progress, which the level reads at its start
    int tutorialAt = 0;
};

class GameRecord {
public:
    /// Compressed bytes a record may reach; past them it is dropped (over
    /// half an hour of open waters at 60 frames a second).
    static constexpr std::size_t maxBytes = 256u << 10;

    GameRecord();
    ~GameRecord();
    GameRecord(const GameRecord&) = delete;
    GameRecord& operator=(const GameRecord&) = delete;

    /// Starts a new record with its header line; the previous one goes.
    void begin(const RecordStart& start);
    /// Adds one frame while recording (after begin, before finish or drop).
    void addFrame(const th::InputFrame& input, double dt);
    /// The game ended: no more frames, the compressed text is complete.
    void finish();
    /// The record cannot be used for the game being played; `why` is
    /// logged once. It stays dropped until the next begin.
    void drop(const std::string& why);
    /// Forgets the record (a scene that is no level).
    void clear();

    /// Frames are being added.
    bool recording() const { return state_ == State::Recording; }
    /// Finished and not dropped: compressed() holds the whole record.
    bool complete() const { return state_ == State::Complete; }
    bool dropped() const { return state_ == State::Dropped; }
    /// The gzip stream of the record text; complete only once finished.
    const std::string& compressed() const { return compressed_; }
    const RecordStart& start() const { return start_; }
    std::int64_t frames() const { return frames_; }
    /// Bytes of record text compressed so far.
    std::size_t textBytes() const { return textBytes_; }

    /// Replaces the byte limit for this record (tests).
    void setLimit(std::size_t bytes) { limit_ = bytes; }

private:
    enum class State { Idle, Recording, Complete, Dropped };
    struct Deflater;
    bool write(std::string_view text, bool last);

    std::unique_ptr<Deflater> deflater_;
    std::string compressed_;
    RecordStart start_;
    std::int64_t frames_ = 0;
    std::size_t textBytes_ = 0;
    std::size_t limit_ = maxBytes;
    State state_ = State::Idle;
};

/// The record of the running level (state of the running engine).
GameRecord& levelRecord();

/// The header line of a record: {"tarnhold-record":1,"seed":S,"scene":N,
/// "version":"<project version>","data":"<data fingerprint>","screen":[W,H],
/// "insets":[L,T,R,B],"tutorial":{"on":B,"at":N}}.
std::string recordHeaderLine(const RecordStart& start);

/// Standard base64 (RFC 4648 alphabet, '=' padding).
std::string base64Encode(std::string_view bytes);
/// The bytes of standard padded base64; false for any other text.
bool base64Decode(std::string_view text, std::string& bytes);
/// The text of a gzip stream, at most `maxText` bytes; false (with a
/// message in `error`) for a damaged or longer stream.
bool gunzip(std::string_view gz, std::string& text, std::size_t maxText, std::string* error = nullptr);

}  // namespace game
