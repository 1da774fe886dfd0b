// Shared fixture for media tests: a headless Engine (so the headless backend
// is chosen), the media test data folder, and helpers that make sprites in
// code and read back the drawn frame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>
#include <string>

#include "TempDir.h"
#include "platform/core/CoreTestSupport.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Camera.h"
#include "platform/draw/Font.h"
#include "platform/draw/MediaSystem.h"
#include "platform/resources/Resources.h"

namespace th::test {

class MediaTest : public EngineTest {
protected:
    void SetUp() override {
        Resources::reset();
        EngineTest::SetUp();
        setDataSearchPath({std::string(TARNHOLD_TEST_DIR) + "/platform/draw/data"});
    }
    void TearDown() override {
        EngineTest::TearDown();
        Resources::reset();
    }
    EngineConfig config() override {
        EngineConfig c;
        c.headless = true;
        c.screenWidth = width();
        c.screenHeight = height();
        return c;
    }
    virtual int width() { return 540; }
    virtual int height() { return 960; }

    MediaSystem& media() { return *MediaSystem::current(); }

    /// A one-colour sprite of w x h pixels registered under `name`.
    static const Sprite* solidSprite(const std::string& name, int w, int h, Rgba8 c, float ppu = 1,
                                     Vec2 pivot = {0.5f, 0.5f}) {
        return Resources::addSprite(name, std::make_shared<Bitmap>(w, h, c), pivot, ppu);
    }

    /// A camera object at (x, y, -10) tagged "MainCamera".
    Camera* makeCamera(float orthographicSize, Vec2 at = {0, 0}, Color background = Color::black()) {
        GameObject* o = engine->world().create("Main Camera");
        o->tag = "MainCamera";
        o->transform().setPosition({at.x, at.y, -10});
        auto* cam = o->addComponent<Camera>();
        cam->orthographicSize = orthographicSize;
        cam->backgroundColor = background;
        return cam;
    }

    /// The last drawn frame.
    Bitmap frameImage() { return media().capture(1); }

    static bool haveFonts() { return !resolveFontFile(Font::kDefaultFile).empty(); }

    /// A fresh, empty folder under the system temp folder (the caller removes it).
    static std::string tempFolder(const std::string& name) {
        return uniqueTempDir("tarnhold-media-" + name + "-").string();
    }
};

/// Rows of a picture as characters, one per pixel, from a palette of
/// (character, colour) pairs; '?' for any other colour. Makes expected
/// images readable in test sources.
std::vector<std::string> asciiRows(const Bitmap& b, const std::vector<std::pair<char, Rgba8>>& palette);

}  // namespace th::test
