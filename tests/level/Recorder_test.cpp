/*
 * Drives a Recorder through simulated frames and checks when it starts, how it changes level time
 * and which pictures it writes. The fixture points the capture setting at a fresh temporary
 * directory, so the names found there show which frames were captured. Keys are passed in with
 * each frame.
 */
#include "level/Recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "../platform/core/CoreTestSupport.h"
#include "TempDir.h"
#include "platform/core/Clock.h"
#include "platform/core/Settings.h"
#include "platform/draw/MediaSystem.h"

namespace th::test {
namespace {

class RecorderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = uniqueTempDir("tarnhold-recorder-");
        Settings::set("capture.dir", dir.string());
    }
    // The directory goes last, after the engine is down, so a capture still being written has
    // somewhere to land.
    void TearDown() override {
        Settings::set("capture.dir", "");
        EngineTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    EngineConfig config() override {
        EngineConfig c;
        c.screenWidth = 32;  // small pictures: the test is about names and timing
        c.screenHeight = 48;
        return c;
    }
    Recorder* makeRecorder() { return world().create("Recorder")->addComponent<Recorder>(); }
    static InputFrame holding(std::initializer_list<Key> keys) {
        InputFrame in;
        for (Key k : keys) in.pressKey(k);
        return in;
    }
    // Waits for outstanding captures first, otherwise the newest pictures could be missing from
    // the listing.
    std::set<std::string> files() const {
        MediaSystem::current()->finishCaptures();  // captures are written off the frame
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename().string());
        return out;
    }

    std::filesystem::path dir;
};

TEST_F(RecorderTest, ThirtyRecordedFramesSpanExactlyOneSecond) {
    Recorder* r = makeRecorder();
    frame(0.02);
    frame(0.013, holding({Key::LeftControl, Key::R}));
    ASSERT_TRUE(r->enableRecording);
    EXPECT_EQ(Time::captureFrameRate(), 30);
    const float start = Time::levelTime();
    const std::int64_t firstFrame = Time::frameNumber() + 1;
    // However long each frame really takes, it stands for 1/30 s.
    for (int i = 0; i < 30; ++i) frame(i % 2 ? 0.5 : 0.001);
    // The steps passed in add up to 15 * 0.5 + 15 * 0.001 = 7.515 s, yet level time moves by 30 *
    // 1/30 = 1 s.
    EXPECT_FLOAT_EQ(Time::levelTime() - start, 1.0f);

    const std::set<std::string> written = files();
    EXPECT_EQ(written.size(), 31u);  // with the frame of the key press
    for (std::int64_t f = firstFrame; f < firstFrame + 30; ++f) {
        EXPECT_EQ(written.count(Recorder::frameFileName(f)), 1u) << f;
    }
    EXPECT_EQ(Recorder::frameFileName(1234), "frame_1234.png");
}

TEST_F(RecorderTest, OnlyBothKeysTogetherStartItAndAgainChangesNothing) {
    Recorder* r = makeRecorder();
    r->frameRate = 25;
    frame(0.02, holding({Key::R}));
    frame(0.02, holding({Key::LeftControl}));
    frame(0.02, holding({Key::RightControl, Key::R}));
    EXPECT_FALSE(r->enableRecording);
    EXPECT_EQ(Time::captureFrameRate(), 0);
    EXPECT_TRUE(files().empty());

    frame(0.02, holding({Key::LeftControl, Key::R}));
    frame(0.02, holding({Key::LeftControl, Key::R}));
    EXPECT_TRUE(r->enableRecording);
    EXPECT_EQ(Time::captureFrameRate(), 25);
    frame(0.02);
    EXPECT_TRUE(r->enableRecording);  // no way back to off
    // One picture for each of the two frames with both keys down and one for the frame after them;
    // the three earlier frames left none.
    EXPECT_EQ(files().size(), 3u);
}

TEST_F(RecorderTest, TheAuthorsSettingStartsItBeforeTheFirstFrame) {
    GameObject* o = world().create("Recorder");
    // Kept inactive until both fields are set, so the recorder already has them when it is
    // activated.
    o->setActive(false);
    Recorder* r = o->addComponent<Recorder>();
    r->enableRecording = true;
    r->frameRate = 0;  // recording on real time
    o->setActive(true);
    // A rate of 0 leaves the clock on real steps: 0.25 s in gives 0.25 s of level time, and the
    // frame is still written.
    frame(0.25);
    EXPECT_EQ(Time::captureFrameRate(), 0);
    EXPECT_FLOAT_EQ(Time::levelTime(), 0.25f);
    EXPECT_EQ(files().count(Recorder::frameFileName(Time::frameNumber())), 1u);
}

}  // namespace
}  // namespace th::test
