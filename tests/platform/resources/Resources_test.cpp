/*
 * Drives the resource store through a small data folder that each test writes for itself. A name
 * leads through a manifest to a file, and the tests follow what comes back: the sprite, clip or
 * animation set, the pixels or samples behind it, and the message logged when something is wrong.
 * Pictures can leave memory and be read again while their sprites stay, so many checks compare
 * pointers as well as contents. Tests with scenes also need the engine, because scene loads,
 * preparation and late samples move on as frames run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/anim/AnimationSet.h"
#include "platform/core/Paths.h"
#include "platform/core/World.h"
#include "platform/draw/MediaTestSupport.h"
#include "platform/draw/SpriteRenderer.h"
#include "platform/draw/CaptureQueue.h"
#include "platform/draw/ImageCodec.h"
#include "platform/headless/SoftwareRenderer.h"
#include "platform/resources/PendingFiles.h"
#ifdef TARNHOLD_HAS_SDL
#include "platform/sdl/SdlOffscreen.h"
#endif
#include "platform/sound/AudioClip.h"
#include "platform/sound/SoundSource.h"

namespace th {
namespace {

// A data folder written by the test: a sprite manifest with a PNG, a nested
// sample manifest, a sound manifest and an animation set.
class ResourcesTest : public test::MediaTest {
protected:
    // The search path is set before the store is reset, so that the look-ups of the test start
    // from this folder and not from anything the base set-up may have read.
    void SetUp() override {
        MediaTest::SetUp();
        dir_ = tempFolder("resources");
        setDataSearchPath({dir_});
        Resources::reset();
    }
    // Some tests turn pixel keeping off, so it is put back here for whichever test runs next. The
    // folder goes last, after the base class has finished with the engine that reads from it.
    void TearDown() override {
        Resources::keepPixelsAfterUpload(true);
        MediaTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    // Writes text to a path relative to the data folder, making the parent folders first. The
    // stream is a temporary, closed at the end of its statement, so a look-up straight after the
    // call finds the whole file.
    void write(const std::string& rel, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + rel).parent_path());
        std::ofstream(dir_ + "/" + rel) << text;
    }
    // A failed ASSERT returns from this helper alone: the failure is recorded, but the calling
    // test goes on to its next line.
    void writePng(const std::string& rel, int w, int h, Rgba8 c) {
        std::string error;
        ASSERT_TRUE(savePng(dir_ + "/" + rel, Bitmap(w, h, c), error)) << error;
    }
    // A scene object named `sprite` that shows it.
    static std::string shows(const std::string& sprite) {
        // The name is pasted into the JSON as it stands, so it must hold no quotes or backslashes.
        return R"({"name": ")" + sprite + R"(", "components": [{"type": "SpriteRenderer", "fields": {"sprite": ")" +
               sprite + R"("}}]})";
    }
    std::string dir_;
};

// Covers one sprite per kind of manifest entry: complete, cut out by a rect, rect outside the
// picture, file missing and name missing. A bad entry must not keep the good ones beside it from
// loading.
TEST_F(ResourcesTest, SpritesComeFromManifestsWithPivotScaleAndRect) {
    writePng("sprites/boat.png", 8, 4, {10, 20, 30, 255});
    writePng("samples/sprites/sheet.png", 4, 4, {200, 0, 0, 255});
    write("sprites/manifest.json", R"({"sprites": [
        {"name": "Pirates/Boat", "file": "sprites/boat.png", "pivot": [0.5, 0], "pixelsPerUnit": 4},
        {"name": "Half", "file": "sprites/boat.png", "rect": [4, 0, 4, 4]},
        {"name": "Outside", "file": "sprites/boat.png", "rect": [6, 0, 4, 4]},
        {"name": "Missing", "file": "sprites/none.png"},
        {"file": "no name"}]})");
    // The file is given relative to the samples folder: the picture itself was written to
    // samples/sprites/sheet.png.
    write("samples/sprites/manifest.json", R"({"sprites": [{"name": "Sample/Sheet", "file": "sprites/sheet.png"}]})");
    const Sprite* boat = Resources::sprite("Pirates/Boat");
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(boat->rect, (PixelRect{0, 0, 8, 4}));
    EXPECT_EQ(boat->pivot, (Vec2{0.5f, 0}));
    // 8 x 4 pixels at 4 pixels per unit come to 2 x 1 world units.
    EXPECT_EQ(boat->worldSize(), (Vec2{2, 1}));
    EXPECT_EQ(boat->texture->at(0, 0), (Rgba8{10, 20, 30, 255}));
    EXPECT_EQ(Resources::sprite("Half")->rect, (PixelRect{4, 0, 4, 4}));
    EXPECT_EQ(Resources::sprite("Half")->texture, boat->texture) << "one picture, loaded once";
    // The rect starts at x 6 and is 4 wide, so it would end at 10 in a picture only 8 wide. The
    // sprite falls back to the whole picture and a message says so.
    EXPECT_EQ(Resources::sprite("Outside")->rect, (PixelRect{0, 0, 8, 4}));
    EXPECT_TRUE(logged("rect lies outside"));
    ASSERT_NE(Resources::sprite("Sample/Sheet"), nullptr) << "manifests one folder down are read too";
    // A listed sprite whose file is missing still exists, with a null texture, whereas a name that
    // no manifest lists gives a null sprite, as the look-up of Nobody below shows.
    const Sprite* missing = Resources::sprite("Missing");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->texture, nullptr);
    EXPECT_TRUE(logged("none.png\" not found"));
    EXPECT_TRUE(logged("entry skipped"));
    // The second argument says who is asking. It ends up in the message, so that a wrong name can
    // be traced to the scene object that holds it.
    EXPECT_EQ(Resources::sprite("Nobody", "scene.json: /objects/0"), nullptr);
    EXPECT_TRUE(logged("unknown sprite \"Nobody\" (asked by scene.json: /objects/0)"));
}

// Pictures no scene names and no look-up asked for go; a sprite reads its
// picture again on its next use, and a held bitmap stays valid.
TEST_F(ResourcesTest, UnusedPicturesAreReleasedAndReadAgainOnUse) {
    writePng("sprites/sheet.png", 8, 4, {10, 20, 30, 255});
    writePng("sprites/boat.png", 2, 2, {1, 2, 3, 255});
    writePng("sprites/rock.png", 4, 4, {9, 9, 9, 255});
    write("sprites/manifest.json", R"({"sprites": [
        {"name": "Left", "file": "sprites/sheet.png", "rect": [0, 0, 4, 4]},
        {"name": "Right", "file": "sprites/sheet.png", "rect": [4, 0, 4, 4]},
        {"name": "Boat", "file": "sprites/boat.png"},
        {"name": "Rock", "file": "sprites/rock.png"}]})");
    write("scenes/next.json", R"({"objects": [{"sprite": "Right"}]})");
    const Sprite* left = Resources::sprite("Left");
    const Sprite* boat = Resources::sprite("Boat");
    const Sprite* rock = Resources::sprite("Rock");
    ASSERT_TRUE(left && boat && rock && left->texture && boat->texture && rock->texture);
    // A second owner of the bitmap, taken before the release so that it can be shown to outlive
    // the store's own hold.
    const std::shared_ptr<const Bitmap> held = boat->texture;
    // Besides releasing, the call starts a new period: the next release counts the uses made after
    // this one. That is why nothing goes here, yet the boat goes two lines further down.
    EXPECT_EQ(Resources::releaseUnused("scenes/next.json"), 0u) << "every picture was looked up since the start";
    EXPECT_TRUE(Resources::sprite("Rock")->texture.resident());  // a look-up in the new scene
    // Only the boat's 2 x 2 picture at 4 bytes a pixel goes, 16 bytes in all. The sheet is kept
    // because the scene names Right, and the rock because it was looked up since the last release.
    EXPECT_EQ(Resources::releaseUnused("scenes/next.json"), static_cast<std::size_t>(2 * 2 * 4));
    EXPECT_TRUE(left->texture.resident()) << "the scene names Right, cut from the same picture";
    EXPECT_TRUE(rock->texture.resident());
    // Asking whether a picture is resident does not bring it back; reaching through the texture,
    // as the check after next does, reads the file again and counts as a use.
    EXPECT_FALSE(boat->texture.resident());
    EXPECT_EQ(held->at(0, 0), (Rgba8{1, 2, 3, 255})) << "a holder keeps its bitmap";
    EXPECT_EQ(boat->texture->at(1, 1), (Rgba8{1, 2, 3, 255})) << "read again on use";
    // All three pictures are in memory again: 32 + 4 + 16 = 52 pixels at 4 bytes each, 208 bytes.
    EXPECT_EQ(Resources::residentPictureBytes(), static_cast<std::size_t>((8 * 4 + 2 * 2 + 4 * 4) * 4));
    Resources::releaseUnused({});
    EXPECT_TRUE(boat->texture.resident()) << "used since the last release";
    // With the uses forgotten and no scene given, nothing protects a picture any more, so the
    // release that follows empties the store down to zero bytes.
    Resources::forgetUses();
    Resources::releaseUnused({});
    EXPECT_EQ(Resources::residentPictureBytes(), 0u);
    EXPECT_EQ(left->texture, Resources::sprite("Right")->texture) << "sprites of one picture share it again";
    EXPECT_EQ(left->rect, (PixelRect{0, 0, 4, 4}));
    // The texture is the whole 8 x 4 sheet and not the part cut out by the rect, so (7, 3) is a
    // valid pixel, the last one.
    EXPECT_EQ(Resources::sprite("Right")->texture->at(7, 3), (Rgba8{10, 20, 30, 255}));
}

// A 3 x 2 list drawing `picture` over the whole target, once per texture given.
DrawList listDrawing(std::initializer_list<std::shared_ptr<const Bitmap>> pictures) {
    DrawList list;
    list.reset(3, 2, Color::black());
    // The corners run from (0, 0) to (3, 2) and carry texture coordinates from 0 to 1, so a 3 x 2
    // picture lands with one of its pixels on each target pixel. Given several pictures, each gets
    // a quad of its own in the same place.
    for (const auto& p : pictures)
        list.addQuad(p, Color::white(), {{0, 0}, {3, 0}, {3, 2}, {0, 2}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    return list;
}

// In a window a picture lives on as a texture: once uploaded the store keeps
// only its size and id, and captures (and a texture made again) read its
// pixels from the file, the same as before. Headless runs keep the pixels.
TEST_F(ResourcesTest, UploadedPicturesLetGoOfTheirPixelsOnlyInAWindowAndReadThemAgainWhereNeeded) {
    Bitmap picture(3, 2);
    // Red runs 40, 120, 200 along x and green 30, 180 along y, so the six pixels all differ and a
    // flipped or shifted read-back would show.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x)
            picture.at(x, y) = Rgba8{std::uint8_t(40 + 80 * x), std::uint8_t(30 + 150 * y), 7, 255};
    }
    std::string error;
    ASSERT_TRUE(savePng(dir_ + "/sprites/boat.png", picture, error)) << error;
    write("sprites/manifest.json", R"({"sprites": [
        {"name": "Boat", "file": "sprites/boat.png"},
        {"name": "Mast", "file": "sprites/boat.png", "rect": [0, 0, 1, 2]}]})");
    const Sprite* boat = Resources::sprite("Boat");
    const Sprite* mast = Resources::sprite("Mast");
    ASSERT_TRUE(boat && mast && boat->texture && mast->texture);
    // This reference keeps the bitmap with its pixels alive for the comparisons below, after the
    // store has let go of its own.
    const std::shared_ptr<const Bitmap> full = boat->texture;
    const Bitmap expected = rasterize(listDrawing({full}));

    // The upload is reported under the default setting first, where it must change nothing: 3 x 2
    // pixels at 4 bytes are still counted, 24 bytes.
    Resources::uploaded(*full);
    EXPECT_TRUE(boat->texture->hasPixels()) << "headless by default: the pixels stay";
    EXPECT_EQ(Resources::residentPictureBytes(), 3u * 2u * 4u);

    // The same report now has the opposite effect. The store swaps the bitmap for a shell with the
    // same id and size but no pixels, and its byte count drops to zero although the test still
    // holds the full one.
    Resources::keepPixelsAfterUpload(false);
    Resources::uploaded(*full);
    const std::shared_ptr<const Bitmap> shell = boat->texture;
    ASSERT_TRUE(shell);
    EXPECT_FALSE(shell->hasPixels());
    EXPECT_EQ(shell->id(), full->id()) << "draws find the texture by the picture's id";
    EXPECT_EQ(shell->width(), 3);
    EXPECT_EQ(shell->height(), 2);
    EXPECT_EQ(mast->texture.get(), shell) << "every sprite of the picture lets go";
    EXPECT_EQ(mast->rect, (PixelRect{0, 0, 1, 2}));
    EXPECT_EQ(Resources::sprite("Boat")->texture.get(), shell) << "a look-up does not read it again";
    EXPECT_EQ(Resources::residentPictureBytes(), 0u);

    // The shell stays as it is; the pixels come back in a bitmap returned to the caller, read from
    // the file on disk.
    const std::shared_ptr<const Bitmap> again = withPixels(shell);
    ASSERT_TRUE(again && again->hasPixels());
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(again->at(x, y), picture.at(x, y)) << x << "," << y;
    }
    // Two draws share one shell. Restoring has to give both commands the same new bitmap, which
    // shows that the file was not read once per draw, and the result must match the image made
    // before the pixels went.
    DrawList capture = listDrawing({shell, shell});
    restorePixels(capture);
    ASSERT_EQ(capture.commands.size(), 2u);
    EXPECT_EQ(capture.commands[0].texture, capture.commands[1].texture) << "read once per capture";
    const Bitmap captured = rasterize(capture);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(captured.at(x, y), expected.at(x, y)) << x << "," << y;
    }
#ifdef TARNHOLD_HAS_SDL
    // The SDL drawer makes a texture for a bitmap without pixels from the file.
    const Bitmap viaSdl = drawWithSdlSoftware(listDrawing({shell}), error);
    // The full picture goes through the same SDL drawer, so the check compares SDL with SDL and
    // does not depend on SDL and the software rasterizer agreeing.
    const Bitmap viaSdlFull = drawWithSdlSoftware(listDrawing({full}), error);
    ASSERT_EQ(viaSdl.width(), 3) << error;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(viaSdl.at(x, y), viaSdlFull.at(x, y)) << x << "," << y;
    }
#endif

    // A file gone since: nothing is drawn, nothing breaks.
    std::filesystem::remove(dir_ + "/sprites/boat.png");
    // The command stays in the list but loses its vertices, so it draws nothing. A direct request
    // for the pixels answers null, which callers have to expect.
    DrawList lost = listDrawing({shell});
    restorePixels(lost);
    EXPECT_EQ(lost.commands[0].vertexCount, 0u);
    EXPECT_EQ(withPixels(shell), nullptr);
}

// The store is the engine's: the next engine (a new run in the same process,
// the next test) finds none of the last one's sprites nor its keep-pixels
// setting, and takes over what was looked up while no engine ran.
TEST_F(ResourcesTest, TheStoreEndsWithItsEngineAndTheNextTakesOverEarlierLookUps) {
    writePng("sprites/boat.png", 3, 2, {1, 2, 3, 255});
    write("sprites/manifest.json", R"({"sprites": [{"name": "Boat", "file": "sprites/boat.png"}]})");
    // This sprite has no file behind it, so the next store could not find it again by reading the
    // manifest. If it turned up later, it could only have leaked from the old engine.
    ASSERT_TRUE(Resources::addSprite("Made/InCode", std::make_shared<Bitmap>(2, 2, Rgba8{9, 9, 9, 255})));
    // Leaves a setting other than the default behind, so that the check after the restart can tell
    // whether it was carried over.
    Resources::keepPixelsAfterUpload(false);
    engine.reset();

    // No engine exists at this point. The look-up still works from the data folder, and the
    // pointer has to stay valid when the next engine takes the store over.
    const Sprite* early = Resources::sprite("Boat");
    ASSERT_TRUE(early && early->texture);
    engine = std::make_unique<Engine>(config());
    EXPECT_EQ(Resources::sprite("Boat"), early) << "read before the engine started";
    // A null answer means that no shell took the picture's place, so its pixels stay.
    EXPECT_EQ(Resources::uploaded(*early->texture), nullptr) << "a new engine keeps pixels";
    EXPECT_EQ(Resources::sprite("Made/InCode"), nullptr) << "the last engine's sprite went with it";
}

// Scene loads through the engine: after the new scene's first frame the
// store keeps what that scene names and what is drawn (a survivor's sprite),
// and a picture released on the way reads again, with its pixels, when a
// later scene shows it.
TEST_F(ResourcesTest, SceneLoadsReleaseWhatTheNewSceneNeitherNamesNorDraws) {
    writePng("sprites/a.png", 2, 2, {200, 0, 0, 255});
    writePng("sprites/b.png", 2, 2, {0, 200, 0, 255});
    writePng("sprites/shared.png", 2, 2, {0, 0, 200, 255});
    writePng("sprites/keeper.png", 2, 2, {90, 90, 90, 255});
    write("sprites/manifest.json", R"({"sprites": [
        {"name": "A", "file": "sprites/a.png", "pixelsPerUnit": 1}, {"name": "B", "file": "sprites/b.png", "pixelsPerUnit": 1},
        {"name": "Shared", "file": "sprites/shared.png", "pixelsPerUnit": 1},
        {"name": "Keeper", "file": "sprites/keeper.png", "pixelsPerUnit": 1}]})");
    // Builds one object that shows the sprite at the given x. At one pixel per unit the 2 x 2
    // pictures cover two units, and the positions -2 and 2 keep the two objects of a scene apart.
    auto scene = [](const std::string& sprite, float x) {
        return R"({"name": ")" + sprite + R"(", "position": [)" + std::to_string(x) +
               R"(, 0], "components": [{"type": "SpriteRenderer", "fields": {"sprite": ")" + sprite + R"("}}]})";
    };
    write("scenes/a.json", R"({"objects": [)" + scene("A", -2) + "," + scene("Shared", 2) + "]}");
    write("scenes/b.json", R"({"objects": [)" + scene("B", -2) + "," + scene("Shared", 2) + "]}");
    write("scenes/build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
    ASSERT_TRUE(engine->world().loadBuildList());
    // Files are queued for reading before the scene is loaded, so the load below runs with a
    // read-ahead under way and must come to the same result.
    Resources::readAhead("scenes/a.json", false);
    ASSERT_TRUE(engine->world().loadSceneNow(0));
    Camera* camera = makeCamera(5);
    // The camera has to survive the scene changes, as later frames are drawn through it.
    engine->world().dontDestroyOnLoad(camera->gameObject());
    GameObject* keeper = engine->world().create("Keeper");
    keeper->transform().setPosition({0, 3, 0});
    // No scene file mentions this sprite. Being drawn by a surviving object is the one thing that
    // can keep its picture through the releases.
    keeper->addComponent<SpriteRenderer>()->sprite = Resources::sprite("Keeper");
    engine->world().dontDestroyOnLoad(keeper);
    frames(3);
    const Sprite* a = Resources::sprite("A");
    const Sprite* keeperSprite = Resources::sprite("Keeper");
    ASSERT_TRUE(a && keeperSprite && a->texture.resident() && keeperSprite->texture.resident());

    // Asks for the scene and then runs frames, which carry out the load and get past the new
    // scene's first frame, after which the store releases what is no longer needed.
    auto show = [&](int index) {
        engine->world().loadScene(index);
        frames(3);
    };
    show(1);
    EXPECT_FALSE(a->texture.resident()) << "only the old scene showed A";
    EXPECT_TRUE(Resources::sprite("B")->texture.resident());
    EXPECT_TRUE(Resources::sprite("Shared")->texture.resident());
    EXPECT_TRUE(keeperSprite->texture.resident()) << "a survivor draws it, though no scene file names it";
    // B, Shared and Keeper remain: three pictures of 2 x 2 pixels at 4 bytes, 48 bytes.
    EXPECT_EQ(Resources::residentPictureBytes(), static_cast<std::size_t>(3 * 2 * 2 * 4));

    show(0);
    // The address must not change when a picture is released and read again, since components hold
    // plain pointers to sprites.
    EXPECT_EQ(Resources::sprite("A"), a) << "the sprite stays; only its picture went";
    ASSERT_TRUE(a->texture.resident());
    EXPECT_EQ(a->texture->at(1, 1), (Rgba8{200, 0, 0, 255}));
    EXPECT_FALSE(Resources::sprite("B")->texture.resident());
    EXPECT_TRUE(keeperSprite->texture.resident());
    const Bitmap shown = frameImage();
    // Screen points count y from the bottom while image rows count from the top, hence the flip:
    // in an image 100 rows high, y 30 is row 69.
    const Vec3 at = camera->worldToScreenPoint({-2, 0, 0});
    EXPECT_EQ(shown.at(static_cast<int>(at.x), shown.height() - 1 - static_cast<int>(at.y)), (Rgba8{200, 0, 0, 255}))
        << "the picture read again is the one drawn";
}

// A fader prepares the next scene while the old one still runs: what the
// old scene has not shown since and the next does not name goes, what the
// next one names (through its templates too) stays, whether the preparation
// is done before the load or the load comes first.
TEST_F(ResourcesTest, PreparingTheNextSceneReleasesWhatNeitherSceneShows) {
    write("sprites/manifest.json", R"({"sprites": [
        {"name": "A", "file": "sprites/a.png"}, {"name": "B", "file": "sprites/b.png"},
        {"name": "T", "file": "sprites/t.png"}, {"name": "Old", "file": "sprites/old.png"}]})");
    writePng("sprites/a.png", 2, 2, {200, 0, 0, 255});
    writePng("sprites/b.png", 2, 2, {0, 200, 0, 255});
    writePng("sprites/t.png", 2, 2, {0, 0, 200, 255});
    writePng("sprites/old.png", 2, 2, {9, 9, 9, 255});
    // Scenes b and c get the same content under two names, so each case below prepares a scene
    // that has not been prepared or loaded before.
    const std::string next = R"({"objects": [)" + shows("B") + R"(, {"template": "templates/t.json"}]})";
    write("scenes/a.json", R"({"objects": [)" + shows("A") + "]}");
    write("scenes/b.json", next);
    write("scenes/c.json", next);
    // T is named here and in no scene file, so keeping it requires the preparation to follow the
    // template reference.
    write("templates/t.json", R"({"object": )" + shows("T") + "}");
    write("scenes/build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json", "scenes/c.json"]})");
    ASSERT_TRUE(engine->world().loadBuildList());
    Camera* camera = makeCamera(5);
    engine->world().dontDestroyOnLoad(camera->gameObject());
    struct Case {
        int scene;
        bool loadAtOnce;
    };
    // The second case starts from what the first left behind, so scene 0 is loaded again at the
    // top of the loop to bring A back on screen.
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.loadAtOnce ? "loaded at once" : "prepared before the load");
        ASSERT_TRUE(engine->world().loadSceneNow(0));
        frames(3);
        // The look-ups bring both pictures into memory although no object shows them. Old is the
        // one that has to go; T has to stay for the next scene.
        const Sprite* old = Resources::sprite("Old");  // read, never shown
        const Sprite* t = Resources::sprite("T");
        ASSERT_TRUE(old && t && old->texture && t->texture);
        // The look-ups just made count as uses and would protect Old, so they are wiped before the
        // preparation decides what to release.
        Resources::forgetUses();
        Resources::prepareScene(engine->world().buildList()[static_cast<std::size_t>(c.scene)]);
        if (!c.loadAtOnce) {
            // Preparation moves on as frames run and workers read, so frames are mixed with short
            // sleeps. The limit of 2000 rounds only keeps a hang from blocking the run.
            for (int i = 0; i < 2000 && Resources::preparing(); ++i) {
                frames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_FALSE(Resources::preparing());
            EXPECT_FALSE(old->texture.resident()) << "neither scene shows Old";
            EXPECT_TRUE(t->texture.resident()) << "the next scene names T through its template";
            EXPECT_TRUE(Resources::sprite("A")->texture.resident()) << "the old scene still shows A";
        }
        // In the second case no frame has run since the preparation began, so the load overtakes
        // it. The end state has to be the same as in the first case.
        engine->world().loadScene(c.scene);
        frames(3);
        EXPECT_FALSE(Resources::preparing());
        EXPECT_FALSE(old->texture.resident());
        EXPECT_FALSE(Resources::sprite("A")->texture.resident()) << "only the old scene showed A";
        EXPECT_EQ(t->texture->at(1, 1), (Rgba8{0, 0, 200, 255}));
        EXPECT_EQ(Resources::sprite("B")->texture->at(1, 1), (Rgba8{0, 200, 0, 255}));
    }
}

// While a prepared scene waits for its load, the pictures it names come out
// decoded in its order (its own objects before its templates'), for a window
// to make textures of; its sprites then show those very pictures.
TEST_F(ResourcesTest, PreparedPicturesComeOutInTheNextScenesOrder) {
    write("sprites/manifest.json", R"({"sprites": [
        {"name": "A", "file": "sprites/a.png"}, {"name": "B", "file": "sprites/b.png"},
        {"name": "T", "file": "sprites/t.png"}]})");
    writePng("sprites/a.png", 2, 2, {200, 0, 0, 255});
    writePng("sprites/b.png", 2, 2, {0, 200, 0, 255});
    writePng("sprites/t.png", 2, 2, {0, 0, 200, 255});
    write("scenes/a.json", R"({"objects": [)" + shows("A") + "]}");
    // The template reference stands before B in the file. B still has to come out first, which
    // shows that the order is not simply that of the text.
    write("scenes/b.json", R"({"objects": [{"template": "templates/t.json"}, )" + shows("B") + "]}");
    write("templates/t.json", R"({"object": )" + shows("T") + "}");
    write("scenes/build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
    ASSERT_TRUE(engine->world().loadBuildList());
    ASSERT_TRUE(engine->world().loadSceneNow(0));
    frames(3);
    EXPECT_TRUE(Resources::takePreparedPictures(1u << 20).empty()) << "nothing is prepared";

    Resources::prepareScene("scenes/b.json");
    std::vector<std::shared_ptr<const Bitmap>> taken;
    // The pictures arrive as the workers finish them, so they are gathered over several calls. The
    // order in which they are appended is the order under test.
    for (int i = 0; i < 2000 && taken.size() < 2; ++i) {
        frames(1);
        for (auto& p : Resources::takePreparedPictures(1)) taken.push_back(std::move(p));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stops the test if a picture never came, since the checks below index both elements.
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0]->at(1, 1), (Rgba8{0, 200, 0, 255})) << "the scene's own B first";
    EXPECT_EQ(taken[1]->at(1, 1), (Rgba8{0, 0, 200, 255})) << "then its template's T";
    EXPECT_TRUE(Resources::takePreparedPictures(1u << 20).empty()) << "each comes out once";

    engine->world().loadScene(1);
    frames(3);
    // Comparing addresses and not pixels proves that the scene uses the very bitmaps handed out
    // earlier; a second read of the file would give equal pixels at another address.
    EXPECT_EQ(Resources::sprite("B")->texture.get(), taken[0]) << "not read again";
    EXPECT_EQ(Resources::sprite("T")->texture.get(), taken[1]);
    EXPECT_TRUE(Resources::takePreparedPictures(1u << 20).empty()) << "loaded: nothing waits";
}

// The look-up takes a path and returns the sprites under it, with runs of digits compared as
// numbers. All entries share one picture, since only names and order matter here.
TEST_F(ResourcesTest, SpritesUnderAPathComeInNaturalOrder) {
    writePng("sprites/p.png", 2, 2, {1, 2, 3, 255});
    std::string entries;
    // The names are listed out of order, 10 before 2 before 0, so the manifest's own order cannot
    // pass for the sorted one. Plain text order would fail as well, as it puts 10 before 2.
    for (const char* n : {"Avatar/Hair/default/10", "Avatar/Hair/default/2", "Avatar/Hair/default/0",
                          "Avatar/Hair/long/1", "Avatar/Hair", "Avatar/Hairy/0", "Avatar/Head/default/0"}) {
        entries += std::string(entries.empty() ? "" : ",") + R"({"name": ")" + n + R"(", "file": "sprites/p.png"})";
    }
    write("sprites/manifest.json", "{\"sprites\": [" + entries + "]}");
    auto names = [](const std::vector<const Sprite*>& v) {
        std::vector<std::string> out;
        for (const Sprite* s : v) out.push_back(s->name);
        return out;
    };
    EXPECT_EQ(names(Resources::sprites("Avatar/Hair/default")),
              (std::vector<std::string>{"Avatar/Hair/default/0", "Avatar/Hair/default/2", "Avatar/Hair/default/10"}));
    // With the slash at the end, the sprite named exactly Avatar/Hair is left out; without it,
    // that sprite comes first. Avatar/Hairy/0 stays out because the path has to end at a slash and
    // not in the middle of a word.
    EXPECT_EQ(names(Resources::sprites("Avatar/Hair/")),
              (std::vector<std::string>{"Avatar/Hair/default/0", "Avatar/Hair/default/2", "Avatar/Hair/default/10",
                                        "Avatar/Hair/long/1"}));
    EXPECT_EQ(names(Resources::sprites("Avatar/Hair")).front(), "Avatar/Hair") << "the sprite of that very name first";
    EXPECT_TRUE(Resources::sprites("Avatar/Nose/default").empty());
    EXPECT_TRUE(naturalLess("Idle_2", "Idle_10"));
    EXPECT_FALSE(naturalLess("Idle_10", "Idle_2"));
    // When one name is the beginning of the other, the shorter one sorts first.
    EXPECT_TRUE(naturalLess("a", "a0"));
}

// Two kinds of damage with two messages: text that does not parse, and valid JSON whose list has
// the wrong key. Either way the look-ups answer null and the test carries on.
TEST_F(ResourcesTest, BrokenManifestsAreReportedAndSkipped) {
    write("sprites/manifest.json", "{ not json");
    write("sounds/manifest.json", R"({"clips": []})");
    EXPECT_EQ(Resources::sprite("Anything"), nullptr);
    EXPECT_EQ(Resources::clip("Anything"), nullptr);
    EXPECT_TRUE(logged("sprites/manifest.json: not valid JSON"));
    EXPECT_TRUE(logged("expected {\"sounds\": [...]}"));
}

TEST_F(ResourcesTest, ClipsAndAnimationSetsLoadByName) {
    // 16-bit mono, 4 samples at 8 kHz.
    std::string wav = std::string("RIFF") + std::string("\x2c\0\0\0", 4) + "WAVEfmt " +
                      std::string("\x10\0\0\0\x01\0\x01\0", 8) +
                      std::string("\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 12) + "data" + std::string("\x08\0\0\0", 4) +
                      std::string("\0\0\0\x40\0\xc0\xff\x7f", 8);
    write("sounds/beep.wav", wav);
    write("sounds/manifest.json", R"({"sounds": [{"name": "Beep", "file": "sounds/beep.wav", "seconds": 0.0005}]})");
    writePng("sprites/f.png", 2, 2, {9, 9, 9, 255});
    write("sprites/manifest.json", R"({"sprites": [{"name": "F0", "file": "sprites/f.png"}]})");
    // F9 is not in the sprite manifest. The set loads all the same, with a null in that frame's
    // place, so the later frames keep their index and users of a set have to cope with null
    // frames.
    write("animations/Flag.json",
          R"({"name": "Flag", "states": [{"name": "Wave", "frames": ["F0", "F9"], "fps": 4}]})");
    // A state that moves on to one that does not exist is treated more severely than a missing
    // frame: the whole set is refused and the look-up gives null.
    write("animations/Bad.json", R"({"name": "Bad", "states": [{"name": "A", "frames": [], "next": "Nowhere"}]})");
    const AudioClip* beep = Resources::clip("Beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep->sampleRate, 8000);
    EXPECT_EQ(beep->samples, (std::vector<std::int16_t>{0, 16384, -16384, 32767})) << "16-bit PCM is kept exactly";
    const AnimationSet* flag = Resources::animation("Flag");
    ASSERT_NE(flag, nullptr);
    ASSERT_EQ(flag->states.size(), 1u);
    EXPECT_EQ(flag->states[0].frames[0], Resources::sprite("F0"));
    EXPECT_EQ(flag->states[0].frames[1], nullptr);
    EXPECT_TRUE(logged("unknown sprite \"F9\""));
    EXPECT_EQ(Resources::animation("Bad"), nullptr);
    EXPECT_TRUE(logged("moves on to unknown state \"Nowhere\""));
    // For animation sets there is no manifest: the name itself gives the path, as the message with
    // animations/Nope.json shows.
    EXPECT_EQ(Resources::animation("Nope"), nullptr);
    EXPECT_TRUE(logged("no data file animations/Nope.json"));
}

// A 16-bit mono WAV of `frames` samples at `rate`, each sample `value`.
std::string wavOf(std::uint32_t frames, std::uint32_t rate, std::int16_t value) {
    // WAV numbers are stored low byte first: 8000 is 0x1F40 and becomes the bytes 40 1F 00 00.
    auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    std::string data;
    data.reserve(frames * 2);
    // Each sample takes two bytes, low byte first, so 1000, which is 0x03E8, is written as E8 03.
    for (std::uint32_t i = 0; i < frames; ++i) {
        data += static_cast<char>(value & 0xff);
        data += static_cast<char>((value >> 8) & 0xff);
    }
    // The RIFF size counts everything after its own eight bytes: 36 bytes of header plus the data.
    // For 800 samples the data is 1600 bytes and the size 1636. The rate is followed by the bytes
    // per second, two for each mono sample.
    return "RIFF" + le32(36 + frames * 2) + "WAVEfmt " + le32(16) + std::string("\x01\0\x01\0", 4) + le32(rate) +
           le32(rate * 2) + std::string("\x02\0\x10\0", 4) + "data" + le32(frames * 2) + data;
}

TEST_F(ResourcesTest, ALongClipIsInUseAtItsLengthBeforeItsSamplesAreDecoded) {
    // Music (12 s) is handed over at once, at the length its header gives,
    // playing as silence until its samples arrive; a short sound is decoded
    // on its look-up as before; one longer than a clip may last is refused.
    write("sounds/music.wav", wavOf(12 * 8000, 8000, 1000));
    write("sounds/short.wav", wavOf(800, 8000, 2000));
    // One sample more than the limit, to test the exact boundary: 14400001 samples at 48000 a
    // second, which the message rounds to 300 s.
    write("sounds/endless.wav", wavOf(static_cast<std::uint32_t>(AudioClip::kMaxClipFrames) + 1, 48000, 0));
    write("sounds/manifest.json", R"({"sounds": [{"name": "Music", "file": "sounds/music.wav"},
                                                 {"name": "Short", "file": "sounds/short.wav"},
                                                 {"name": "Endless", "file": "sounds/endless.wav"}]})");
    const AudioClip* music = Resources::clip("Music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->sampleRate, 8000);
    // 12 s at 8000 samples a second are 96000 frames. The count has to be right already, even
    // though the samples vector may still be empty.
    EXPECT_EQ(music->frameCount(), 96000u);
    EXPECT_FLOAT_EQ(music->length(), 12.0f);
    const AudioClip* shortClip = Resources::clip("Short");
    ASSERT_NE(shortClip, nullptr);
    EXPECT_EQ(shortClip->samples.size(), 800u) << "a short clip is there on its look-up";
    EXPECT_EQ(Resources::clip("Endless"), nullptr);
    EXPECT_TRUE(logged("lasts 300 s (14400001 samples), more than a clip may (14400000 samples"));

    auto* speaker = engine->world().create("Speaker")->addComponent<SoundSource>();
    // Turned off so that the explicit play call below is what starts the sound.
    speaker->playOnAwake = false;
    speaker->clip = music;
    speaker->play();
    EXPECT_TRUE(speaker->isPlaying());
    // Frames until the worker's samples arrive (a hang guard, not a timing).
    int frames = 0;
    // The samples are filled into the clip that was handed out, so the loop watches the same
    // pointer. Each round moves the game clock on by 0.01 s and is counted for the time check
    // below; the sleep gives the worker real time without adding game time.
    for (; music->samples.empty() && frames < 100000; ++frames) {
        frame(0.01);
        if (music->samples.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(music->samples.size(), 96000u) << "the samples arrive at the length the clip was handed over at";
    EXPECT_EQ(music->samples[5000], 1000);
    // The expected time is 0.01 s per frame run: 50 frames of waiting give 0.5 s. It is capped
    // just below the 12 s length, and the tolerance is two frames.
    EXPECT_NEAR(speaker->time(), std::min(0.01f * static_cast<float>(frames), 11.99f), 0.02f)
        << "the clip's time ran while its samples were on their way";
}

// Files still downloading (the web build's packs): look-ups answer "not yet"
// without a message and without remembering a failure, a scene naming them
// is not ready, and once they arrive everything reads as usual.
TEST_F(ResourcesTest, FilesOnTheirWayAreNotYetThereRatherThanMissing) {
    writePng("sprites/here.png", 2, 2, {1, 2, 3, 255});
    write("sprites/manifest.json", R"({"sprites": [{"name": "Here", "file": "sprites/here.png"},
        {"name": "Coming", "file": "sprites/coming.png"}, {"name": "Lost", "file": "sprites/lost.png"}]})");
    write("sounds/manifest.json", R"({"sounds": [{"name": "Horn", "file": "sounds/horn.wav"}]})");
    write("scenes/next.json", "{\"objects\": [" + shows("Coming") + "]}");
    write("scenes/first.json", "{\"objects\": [" + shows("Here") + "]}");
    // The second path holds a needless dot step, while the check below asks for it without one.
    // The two match only if both are normalised.
    const std::vector<std::string> coming = {dir_ + "/sprites/coming.png", dir_ + "/./sounds/horn.wav"};
    markFilesPending(coming);
    struct Arrive {
        const std::vector<std::string>& paths;
        ~Arrive() { markFilesArrived(paths); }  // whatever the test's end, the next test sees none pending
    } arrive{coming};
    EXPECT_TRUE(filePending(dir_ + "/sounds/horn.wav")) << "paths compare in their normal form";
    EXPECT_TRUE(Resources::filesHere("scenes/first.json"));
    // The flag stays down after a scene whose files are all here, goes up when a scene has to
    // wait, and is cleared by the call that reads it. That is why the third call answers false
    // again.
    EXPECT_FALSE(takeFilesAwaited());
    EXPECT_FALSE(Resources::filesHere("scenes/next.json"));
    EXPECT_TRUE(takeFilesAwaited()) << "a wait is told to whoever shows it";
    EXPECT_FALSE(takeFilesAwaited());
    Resources::readAhead("scenes/next.json");  // passes over what is not here
    EXPECT_EQ(Resources::sprite("Coming"), nullptr) << "without its picture's size a sprite waits for the picture";
    // Unlike a sprite of unknown size, a clip can be handed out empty. Its address is kept here
    // because the samples have to appear in this same object later.
    const AudioClip* waiting = Resources::clip("Horn");
    ASSERT_NE(waiting, nullptr) << "a clip is handed out without samples";
    EXPECT_TRUE(waiting->arriving);
    EXPECT_TRUE(waiting->samples.empty());
    // Lost has no file either but was never marked as pending, so it gets the usual treatment: a
    // sprite without a picture, and a message.
    ASSERT_NE(Resources::sprite("Lost"), nullptr) << "a file nobody is bringing is missing as before";
    EXPECT_TRUE(logged("lost.png\" not found"));
    EXPECT_FALSE(logged("coming.png"));
    EXPECT_FALSE(logged("horn.wav"));

    // The files are put in place before they are marked as arrived, since from that mark on a
    // look-up expects to find them.
    writePng("sprites/coming.png", 4, 2, {7, 8, 9, 255});
    write("sounds/horn.wav", std::string("RIFF") + std::string("\x28\0\0\0", 4) + "WAVEfmt " +
                                 std::string("\x10\0\0\0\x01\0\x01\0", 8) +
                                 std::string("\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 12) + "data" +
                                 std::string("\x04\0\0\0", 4) + std::string("\0\0\0\x40", 4));
    markFilesArrived(coming);
    EXPECT_EQ(pendingFileCount(), 0u);
    EXPECT_TRUE(Resources::filesHere("scenes/next.json"));
    // The same look-up answered null earlier. It succeeds now because that answer was not
    // remembered as a failure.
    const Sprite* sprite = Resources::sprite("Coming");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->rect, (PixelRect{0, 0, 4, 2}));
    EXPECT_EQ(sprite->texture->at(0, 0), (Rgba8{7, 8, 9, 255}));
    const AudioClip* horn = Resources::clip("Horn");
    // The address has to be the same, so that a sound source given the clip while it was empty
    // plays it without a new look-up.
    EXPECT_EQ(horn, waiting) << "filled in where it was handed out";
    EXPECT_FALSE(horn->arriving);
    EXPECT_EQ(horn->samples, (std::vector<std::int16_t>{0, 16384}));
}

// A scene may start before its late files (sounds, what it makes while it
// plays): a sprite whose picture's size is known draws nothing until the
// picture is here, music started on a clip still arriving plays once it is
// here, a one-off sound is not heard; the frames after the arrival fill
// them in without anyone looking them up again.
TEST_F(ResourcesTest, WhatAStartedSceneUsesBeforeItsLateFilesArriveFillsInWhenTheyDo) {
    const std::string wav = std::string("RIFF") + std::string("\x28\0\0\0", 4) + "WAVEfmt " +
                            std::string("\x10\0\0\0\x01\0\x01\0", 8) +
                            std::string("\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 12) + "data" +
                            std::string("\x04\0\0\0", 4) + std::string("\0\x40\0\x40", 4);
    writePng("sprites/sea.png", 2, 2, {0, 0, 200, 255});
    write("sprites/manifest.json", R"({"sprites": [{"name": "Sea", "file": "sprites/sea.png"},
        {"name": "Boat", "file": "sprites/boat.png"}, {"name": "Flag", "file": "sprites/flag.png"}]})");
    write("sounds/manifest.json", R"({"sounds": [{"name": "Tune", "file": "sounds/tune.wav"},
        {"name": "Ping", "file": "sounds/ping.wav"}]})");
    write("scenes/level.json", "{\"objects\": [" + shows("Sea") + ", " + shows("Boat") + ", " + shows("Flag") + "]}");
    // Each entry gives the path, the picture's width and height, and whether the file is late,
    // meaning that a scene may start without it. Sounds have no size and give zeros. The flag is
    // the one file here that is not late.
    markFilesPending(std::vector<PendingFile>{{dir_ + "/sprites/boat.png", 6, 3, true},
                                              {dir_ + "/sounds/tune.wav", 0, 0, true},
                                              {dir_ + "/sounds/ping.wav", 0, 0, true},
                                              {dir_ + "/sprites/flag.png", 4, 4, false}});
    // The paths once more without sizes, as needed for marking the arrival. The guard below uses
    // them too, so that a test that stops early leaves no file pending for the next one.
    const std::vector<std::string> coming = {dir_ + "/sprites/boat.png", dir_ + "/sounds/tune.wav",
                                             dir_ + "/sounds/ping.wav", dir_ + "/sprites/flag.png"};
    struct Arrive {
        const std::vector<std::string>& paths;
        ~Arrive() { markFilesArrived(paths); }
    } arrive{coming};
    // Four files are pending, but the flag alone holds the scene back: once it arrives, the same
    // question is answered with yes while the other three are still missing.
    EXPECT_FALSE(Resources::filesHere("scenes/level.json")) << "the flag is not late";
    writePng("sprites/flag.png", 4, 4, {9, 9, 9, 255});
    markFilesArrived({dir_ + "/sprites/flag.png"});
    EXPECT_TRUE(Resources::filesHere("scenes/level.json")) << "late files are not waited for";

    // With the size known in advance the sprite can exist before its picture, with its rect
    // already right. In the test before this one no size was given and the look-up had to answer
    // null.
    const Sprite* boat = Resources::sprite("Boat");
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(boat->rect, (PixelRect{0, 0, 6, 3})) << "the size the page gave";
    EXPECT_FALSE(boat->texture) << "no picture yet, and no failure kept";
    auto* music = engine->world().create("Music")->addComponent<SoundSource>();
    music->playOnAwake = false;
    // Looping is what sets this source apart from the other one: a looping sound waits for its
    // samples, while a sound played once is dropped if they are not here when it starts.
    music->loop = true;
    music->clip = Resources::clip("Tune");
    auto* ping = engine->world().create("Ping")->addComponent<SoundSource>();
    ping->playOnAwake = false;
    ping->clip = Resources::clip("Ping");
    music->play();
    ping->play();
    EXPECT_TRUE(music->isPlaying()) << "music waits for its samples";
    EXPECT_FALSE(ping->isPlaying()) << "a one-off sound that is not here is not heard";
    // A frame passes with no samples to play. The music still counts as playing but its time stays
    // at zero, so nothing of it is skipped, unlike a long clip being decoded, whose time runs on.
    frame(0.05);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->time(), 0.0f);

    // Nothing below looks the boat or the clips up again before checking them, so whatever appears
    // in them was filled in by the frames.
    writePng("sprites/boat.png", 6, 3, {120, 60, 10, 255});
    write("sounds/tune.wav", wav);
    write("sounds/ping.wav", wav);
    markFilesArrived(coming);
    // The workers read them while frames run; the deadline only guards a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((music->clip->arriving || ping->clip->arriving) && std::chrono::steady_clock::now() < giveUp) frame(0.0);
    // The frames run while waiting were zero seconds long, so they let the store pick up the
    // samples without moving the game clock.
    EXPECT_FALSE(music->clip->arriving) << "read between frames once it is here";
    EXPECT_EQ(music->clip->samples, (std::vector<std::int16_t>{16384, 16384}));
    // The ping's clip is filled as well, although its source was turned away, so playing it again
    // would find samples.
    EXPECT_EQ(ping->clip->samples.size(), 2u) << "the same clip, filled in place";
    // Two mono samples are mixed at 8000 a second, the clip's own rate. The buffer starts at zero
    // and both samples of the clip are positive, so a first value above zero means that the music
    // is really heard.
    std::vector<float> out(2, 0.0f);
    music->mixInto(out.data(), out.size(), 8000, 1);
    EXPECT_GT(out[0], 0.0f) << "the music plays from its start";
    // The pointer dates from before the arrival; the picture turns up behind it without a new
    // look-up.
    ASSERT_TRUE(boat->texture);
    EXPECT_EQ(boat->texture->at(0, 0), (Rgba8{120, 60, 10, 255}));
    EXPECT_EQ(Resources::sprite("Boat"), boat);
    // Waiting for a file must leave no message behind, or each late file would look like a missing
    // one in the log.
    EXPECT_FALSE(logged("boat.png"));
    EXPECT_FALSE(logged("tune.wav"));
}

// A damaged clip reads as null with a message naming the file. This differs from a clip still on
// its way, which is handed out empty and filled later: here the bytes are all present and will not
// get better.
TEST_F(ResourcesTest, DamagedCompressedClipIsReportedAndReadsAsNone) {
    // One Ogg page whose 255-byte body the file does not hold.
    write("sounds/cut.ogg", std::string("OggS\0\x02", 6) + std::string(20, '\0') + "\x01\xff" + "abc");
    write("sounds/manifest.json", R"({"sounds": [{"name": "Cut", "file": "sounds/cut.ogg"}]})");
    EXPECT_EQ(Resources::clip("Cut"), nullptr);
    EXPECT_TRUE(logged("sounds/cut.ogg: cut short"));
}

}  // namespace
}  // namespace th
