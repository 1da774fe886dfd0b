/*
 * Checks how far a sound source moves through its clip, how a mixer sums the playing sources into
 * 44.1 kHz samples, and how WAV bytes become a clip. The fixture registers clips with Resources
 * and puts each source on an object in the engine's world; a test then starts the source and steps
 * time. Time moves in one of three ways: by whole engine frames, by a mixer advanced directly, or
 * by calling mixInto on a source. Expected values are worked out from clip length, pitch and step,
 * so changing one of these means working out the others again.
 */
#include <gtest/gtest.h>

#include "platform/core/Settings.h"
#include "platform/draw/MediaTestSupport.h"
#include "platform/sound/AudioClip.h"
#include "platform/sound/Mixer.h"
#include "platform/sound/SoundSource.h"

namespace th {
namespace {

class SoundSourceTest : public test::MediaTest {
protected:
    /// A clip of `seconds` at 44.1 kHz holding `level` everywhere.
    static const AudioClip* clip(const std::string& name, double seconds, float level = 0.5f) {
        AudioClip c;
        // Adding 0.5 before the cast rounds to the nearest sample; a plain cast would drop one
        // whenever the product lands just below a whole number.
        c.name = name;
        c.samples.assign(static_cast<std::size_t>(seconds * 44100 + 0.5), AudioClip::toSample(level));
        return Resources::addClip(std::move(c));
    }
    SoundSource* source(const AudioClip* c) {
        auto* s = engine->world().create("Speaker")->addComponent<SoundSource>();
        // Turned off so that playback begins with the test's own play() or playDelayed(), which
        // the frame counts are measured from.
        s->playOnAwake = false;
        s->clip = c;
        return s;
    }
    /// Frames of `dt` until the source stops; the number of frames it played.
    int framesUntilStopped(SoundSource* s, double dt, int limit = 1000) {
        // The frame in which the source stops is counted too. A source still playing after `limit`
        // frames gives -1, which matches no expected count, so a sound that never ends fails the
        // test instead of hanging it.
        for (int i = 1; i <= limit; ++i) {
            frame(dt);
            if (!s->isPlaying()) return i;
        }
        return -1;
    }
};

TEST_F(SoundSourceTest, IsPlayingEndsAfterTheClipsLengthScaledByPitch) {
    struct Case {
        double seconds;
        float pitch;
        double dt;
        int frames;  // frames after play() until isPlaying() is false
    };
    const Case cases[] = {
        {0.5, 1, 0.1, 5},      // exactly at the end
        {0.5, 1, 0.03, 17},    // 16 frames are 0.48 s
        {0.5, 2, 0.1, 3},      // twice as fast: 0.25 s
        {0.5, 0.5, 0.1, 10},   // half as fast: 1 s
        {1.0, 1.25, 0.05, 16}  // 0.8 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", dt " + std::to_string(c.dt));
        SoundSource* s = source(clip("c", c.seconds));
        s->pitch = c.pitch;
        s->play();
        EXPECT_TRUE(s->isPlaying());
        EXPECT_EQ(framesUntilStopped(s, c.dt), c.frames);
        // A source that ran out by itself is back at the start, not left at the clip's end.
        EXPECT_EQ(s->time(), 0.0f);
    }
}

TEST_F(SoundSourceTest, PlaybackAdvancesOnUnscaledTime) {
    SoundSource* s = source(clip("c", 1.0));
    s->play();
    Time::setTimeScale(0);
    // Ten frames of 0.05 s are 0.5 s of real time, half of the clip, while scaled time stands
    // still.
    frames(10, 0.05);
    EXPECT_NEAR(s->time(), 0.5f, 1e-4f) << "a frozen game still plays its sounds";
}

TEST_F(SoundSourceTest, DelayedPlayStartsLate) {
    SoundSource* s = source(clip("c", 0.2));
    s->playDelayed(0.3f);
    EXPECT_TRUE(s->isPlaying()) << "a waiting sound counts as playing";
    // These three frames use up the 0.3 s delay exactly, so the clip's first sample belongs to the
    // fourth frame. The 0.2 s clip then fills frames four and five.
    frames(3, 0.1);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f) << "still waiting after 0.3 s";
    frame(0.1);
    EXPECT_NEAR(s->time(), 0.1f, 1e-4f);
    frame(0.1);
    EXPECT_FALSE(s->isPlaying()) << "ends 0.5 s after the call";
    // Had the 0.1 s delay survived play(), the next frame would be spent waiting and time() would
    // still be 0.
    s->playDelayed(0.1f);
    s->play();
    frame(0.1);
    EXPECT_NEAR(s->time(), 0.1f, 1e-4f) << "play() cancels a pending delay";
}

TEST_F(SoundSourceTest, LoopsWrapStopAndDisableEnd) {
    SoundSource* s = source(clip("c", 0.25));
    s->loop = true;
    s->play();
    frames(6, 0.1);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.1f, 1e-3f) << "0.6 s into a 0.25 s loop";
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    // Started again so that hiding the object has a running source to stop.
    s->play();
    s->gameObject()->setActive(false);
    EXPECT_FALSE(s->isPlaying()) << "a hidden source stops";
    SoundSource* noClip = source(nullptr);
    noClip->play();
    EXPECT_FALSE(noClip->isPlaying());
}

// Without a device nothing is mixed, but playback must move exactly as when
// it is heard: a seeded run plays the same with and without sound.
TEST_F(SoundSourceTest, UnheardPlaybackKeepsTheSameTimeAsHeardPlayback) {
    struct Case {
        int clipRate;
        float pitch;
        bool loop;
    };
    const Case cases[] = {{44100, 1, false},    {44100, 1, true},        {22050, 1, false},
                          {48000, 1.0f, true},  {44100, 0.37f, false},   {44100, 1.4142f, true},
                          {32000, 2.71f, true}, {11025, 0.8913f, false}, {44100, 1.0f / 3, true},
                          {8000, 19.7f, true}};
    // Chunk sizes are deliberately uneven: single samples, short runs and blocks longer than the
    // whole clip, so that ends and loop wraps fall at many places within a chunk. One round is
    // 151357 samples, about 3.4 s.
    const std::size_t chunks[] = {735, 1, 4000, 735, 17, 44100, 735, 300, 99999, 735};
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.clipRate) + ", pitch " + std::to_string(c.pitch) +
                     (c.loop ? ", looping" : ""));
        AudioClip raw;
        raw.name = "tone";
        raw.sampleRate = c.clipRate;
        // About three quarters of a second; the 7 extra samples keep the length off a round
        // fraction of the rate. At 44100 Hz this gives 33082 samples.
        raw.samples.assign(static_cast<std::size_t>(c.clipRate) * 3 / 4 + 7, AudioClip::toSample(0.25f));
        const AudioClip* tone = Resources::addClip(std::move(raw));
        SoundSource* heard = source(tone);
        SoundSource* unheard = source(tone);
        for (SoundSource* s : {heard, unheard}) {
            s->pitch = c.pitch;
            s->loop = c.loop;
            s->play();
        }
        std::vector<float> out;
        for (int round = 0; round < 4; ++round) {
            for (std::size_t n : chunks) {
                out.assign(n, 0.0f);
                heard->mixInto(out.data(), n, Mixer::kOutputRate, 1.0f);
                // A null buffer asks for the same advance without any output. The times are
                // compared for exact equality below, so both paths must step the position with the
                // same arithmetic; a merely close result fails.
                unheard->mixInto(nullptr, n, Mixer::kOutputRate, 1.0f);
                ASSERT_EQ(unheard->isPlaying(), heard->isPlaying()) << "after a chunk of " << n;
                ASSERT_EQ(unheard->time(), heard->time()) << "after a chunk of " << n;
            }
        }
        // Four rounds last about 13.7 s, while the slowest clip that doesn't loop (pitch 0.37)
        // needs about 2 s, so just the looping sources may still be playing.
        EXPECT_EQ(heard->isPlaying(), c.loop);
    }
}

TEST_F(SoundSourceTest, MixerAddsSourcesAtTheirVolumeTimesTheGlobalVolume) {
    SoundSource* a = source(clip("a", 1.0, 0.5f));
    SoundSource* b = source(clip("b", 1.0, 0.25f));
    a->volume = 0.5f;
    a->play();
    b->play();
    Settings::set("sound.volume", "0.5");
    Mixer mixer;
    std::vector<float> out;
    mixer.advance(0.01, true, out);
    // Reset before the assertions, because a failing ASSERT leaves the test at once and would
    // otherwise leave the changed volume set.
    Settings::reset();
    ASSERT_EQ(out.size(), 441u);
    EXPECT_NEAR(out[100], (0.5f * 0.5f + 0.25f) * 0.5f, 1e-6f);
    // 0.0000101 s is about 0.45 of a sample, so the total stays at 441. Together with the next
    // 0.01 s it makes 441.45, which still gives 441 samples.
    mixer.advance(0.0000101, false, out);
    EXPECT_TRUE(out.empty()) << "less than half a sample is carried, not lost";
    EXPECT_EQ(mixer.samplesAdvanced(), 441);
    Settings::set("sound.volume", "0.25");
    mixer.advance(0.01, true, out);
    Settings::reset();
    ASSERT_EQ(out.size(), 441u);
    EXPECT_NEAR(out[100], (0.5f * 0.5f + 0.25f) * 0.25f, 1e-6f) << "a change of the setting is heard";
}

TEST_F(SoundSourceTest, AHugeFrameDeltaMixesAtMostOneCappedFrame) {
    // A replay's "dt": 1e9 or 1e300, a clock jump of 8 h: the frame ends
    // at once and the sources move by the clock's capped third of a second.
    for (double dt : {1e9, 1e300, 8 * 3600.0}) {
        SCOPED_TRACE(dt);
        // A new source for each delta starts at time 0; the 10 s clip is far longer than any
        // capped step, so it can't end early.
        SoundSource* s = source(clip("long", 10.0));
        s->play();
        const std::int64_t before = media().mixer().samplesAdvanced();
        frame(dt);
        EXPECT_NEAR(s->time(), 1.0f / 3, 1e-3f);
        EXPECT_NEAR(static_cast<double>(media().mixer().samplesAdvanced() - before), 44100 / 3.0, 1.0);
        // Called directly, the mixer doesn't go through the frame clock, so its own, wider limit
        // applies: one second, or 44100 samples, against 14700 for a frame.
        Mixer direct;
        std::vector<float> out;
        direct.advance(dt, true, out);
        EXPECT_EQ(out.size(), 44100u) << "the mixer caps a direct caller's delta too";
    }
}

TEST_F(SoundSourceTest, WavReaderTakesPcmVariantsAndRejectsDamage) {
    // Builds a WAV file in memory around the given chunk contents. An empty `fmt` or `data` leaves
    // that chunk out altogether, which the missing-chunk cases rely on.
    auto riff = [](const std::string& fmt, const std::string& data) {
        auto le32 = [](std::size_t v) {
            return std::string{static_cast<char>(v & 255), static_cast<char>((v >> 8) & 255),
                               static_cast<char>((v >> 16) & 255), static_cast<char>((v >> 24) & 255)};
        };
        std::string body = "WAVE";
        if (!fmt.empty()) body += "fmt " + le32(fmt.size()) + fmt;
        // The stated size 3 leaves out the pad byte, so a reader that skips just the stated size
        // would look for the next chunk one byte too early.
        body += "LIST" + le32(3) + "abc" + std::string(1, '\0');  // an odd chunk with its pad byte
        if (!data.empty()) body += "data" + le32(data.size()) + data;
        std::string out = "RIFF" + le32(body.size()) + body;
        return std::vector<unsigned char>(out.begin(), out.end());
    };
    // format 1 (PCM), 2 channels, 22050 Hz, byte rate, block 4, 16 bits
    const std::string stereo16("\x01\0\x02\0\x22\x56\0\0\x88\x58\x01\0\x04\0\x10\0", 16);
    AudioClip clip;
    std::string error;
    // The length 8 is given because the data contains zero bytes. The first frame is 16384 and 0,
    // averaging 8192; the second is -16384 twice.
    ASSERT_TRUE(readWav(riff(stereo16, std::string("\0\x40\0\0\0\xc0\0\xc0", 8)), "s.wav", clip, error)) << error;
    EXPECT_EQ(clip.sampleRate, 22050);
    EXPECT_EQ(clip.samples, (std::vector<std::int16_t>{8192, -16384})) << "stereo is mixed down (0.25, -0.5)";

    struct Bad {
        std::vector<unsigned char> bytes;
        const char* message;
    };
    std::vector<unsigned char> cut = riff(stereo16, std::string(8, '\0'));
    // The data chunk still states 8 bytes, but just 5 are left.
    cut.resize(cut.size() - 3);
    const Bad bad[] = {
        {{'R', 'I', 'F', 'F'}, "not a RIFF/WAVE file"},
        {riff("", std::string(4, '\0')), "no fmt chunk"},
        {riff(stereo16, ""), "no data chunk"},
        {cut, "data chunk is cut short"},
        {riff(std::string("\x02\0\x01\0\x22\x56\0\0\x88\x58\x01\0\x04\0\x04\0", 16), std::string(4, '\0')),
         "unsupported encoding 2"},
        {riff(std::string("\x01\0\x01\0\x22\x56\0\0\x88\x58\x01\0\x04\0\x0c\0", 16), std::string(4, '\0')),
         "unsupported sample size 12 bits"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        EXPECT_FALSE(readWav(b.bytes, "x.wav", clip, error));
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
        // rfind from position 0 can match at the very start alone, so the message must begin with
        // the file's name.
        EXPECT_EQ(error.rfind("x.wav: ", 0), 0u);
    }
}

}  // namespace
}  // namespace th
