// The resource store: sprites, sound clips, animation sets and fonts by name,
// loaded on first use and kept while the engine runs (pointers stay valid
// until it goes: the store, its worker threads and its settings belong to
// the engine, and what was looked up before the engine started passes to
// it). A sprite's decoded picture is the exception: after each scene load
// the store lets go of the pictures nothing in the new scene names or draws
// (releaseUnused), and reads one again when it is next used.
//
// Where names come from, in every folder of the data search path (source
// data/ first, then the build's generated/ folder; an earlier folder wins
// when two list the same name):
//   sprites   "sprites/manifest.json" and "<folder>/sprites/manifest.json":
//             {"sprites": [{"name": "Pirates/Pawn/Idle_West_0", "file": "sprites/pirates/pawn/idle_west_0.png",
//                           "pivot": [0.5, 0.5], "pixelsPerUnit": 100, "rect": [x, y, w, h]}, ...]}
//             ("rect", pixels from the top left, is optional: the whole picture)
//   sounds    "sounds/manifest.json" and "<folder>/sounds/manifest.json":
//             {"sounds": [{"name": "CannonShot", "file": "sounds/cannon_shot.ogg", ...}, ...]}
//             (files are WAV or Ogg Vorbis, told apart by their first bytes)
//   animation sets  "animations/<name>.json", else "<folder>/animations/<name>.json"
//             (format in platform/anim/AnimationSet.h)
//   fonts     see platform/draw/Font.h
// Files named in a manifest are relative to the folder that holds the
// manifest's sprites/ or sounds/ folder ("sprites/boat.png" next to
// "<folder>/sprites/manifest.json" is "<folder>/sprites/boat.png"), else
// looked up along the search path.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/Sprite.h"

namespace th {

struct AudioClip;
struct AnimationSet;
struct Font;

class Resources {
public:
    /// The sprite named `name`, its picture read on first use. nullptr when
    /// no manifest lists it (logged once, naming `where` as the asker).
    static const Sprite* sprite(std::string_view name, std::string_view where = {});
    /// Every sprite at `path`: the one named exactly `path` and every one
    /// below "path/" ("Avatar/Hair/" lists that whole folder), in a stable
    /// natural order (by name, runs of digits compared as numbers).
    static std::vector<const Sprite*> sprites(std::string_view path);
    /// The clip named `name`; nullptr when unknown or unreadable (logged once).
    static const AudioClip* clip(std::string_view name, std::string_view where = {});
    /// The animation set `name` ("animations/<name>.json"); nullptr when
    /// missing or broken (logged once).
    static const AnimationSet* animation(std::string_view name, std::string_view where = {});
    /// The font file at a pixel size (Font::path empty, logged once, when the
    /// file is not found).
    static const Font* font(std::string_view file, int size);

    /// Adds a sprite made in code (tests, tools); a whole-picture rect when
    /// `rect` is empty. Replaces an earlier sprite of that name for later lookups.
    static const Sprite* addSprite(std::string name, std::shared_ptr<const Bitmap> texture, Vec2 pivot = {0.5f, 0.5f},
                                   float pixelsPerUnit = 100, PixelRect rect = {});
    static const AudioClip* addClip(AudioClip clip);
    static const AnimationSet* addAnimation(AnimationSet set);

    /// Names of every known sprite, in natural order.
    static std::vector<std::string> spriteNames();
    /// Starts reading picture and sound files the store does not hold yet on
    /// worker threads (see AssetLoader), so that scenes find them decoded:
    /// first those named by the data file `first` (a scene: its sprites,
    /// clips, templates and animation sets, as far as they go), then, with
    /// `rest`, every other file the manifests name. Look-ups give the same
    /// results with or without it. Calls queue after earlier ones.
    static void readAhead(const std::string& first = {}, bool rest = true);
    /// Starts reading the pictures of `shown` that are not held now, ahead
    /// of everything else and whatever the read-ahead holds already, so
    /// that the draw that is about to show them finds them decoded (the
    /// engine calls it at the end of a scene's load frame, with what the
    /// new scene shows). Sprites made in code are passed over.
    static void readSoon(const std::vector<const Sprite*>& shown);
    /// Makes room for the scene in the data file `next` and starts reading
    /// its files: releases what the running scene has not used since its
    /// start (or the last call) and `next` does not name (releaseUnused),
    /// then reads ahead what `next` names. A scene fader calls it as its
    /// fade-out starts. Reading what `next` names (its data files and
    /// templates, kept parsed for its load: see offerDataFile) runs on
    /// a worker, and the release and read-ahead follow at the end of the
    /// frame it is done in (at the latest when a scene loads or another call
    /// here needs it). Without threads all of it happens in the call.
    static void prepareScene(const std::string& next);
    /// Whether a prepareScene is still waiting for its worker.
    static bool preparing();
    /// Whether `file` and every picture and sound the data file `file` names
    /// (see readAhead) is on disk, none of them still on its way (PendingFiles).
    /// A scene change holds while it is not: look-ups of files on their way
    /// answer nullptr. Says so to noteFilesAwaited() when not.
    static bool filesHere(const std::string& file);
    /// Releases the decoded picture of every sprite that neither the data
    /// file `keep` names (a scene: see readAhead) nor a look-up or a use of
    /// its texture (a draw) asked for since the last call or forgetUses();
    /// such a sprite reads its picture again on its next use, with the same
    /// pixels. The engine calls it after the first frame of every scene it
    /// loads, with that scene's file. Holders of the bitmap (draw lists,
    /// captures) keep it alive until they let go. Pictures read ahead and
    /// not taken yet go too unless `keep` names them: pair it with a
    /// readAhead of the scene that comes next. Returns the bytes of the
    /// pictures the store let go of.
    static std::size_t releaseUnused(const std::string& keep);
    /// Starts counting uses afresh: the next releaseUnused keeps only what
    /// its scene names and what is looked up or drawn from now on. The
    /// engine calls it when a scene replaces the loaded one.
    static void forgetUses();
    /// Whether the store keeps a picture's pixels once a window backend has
    /// copied it into a texture (true, the default for every new engine, as
    /// headless runs need).
    /// With false, uploaded() swaps such a picture for one of the same size
    /// and id without pixels (Bitmap::withoutPixels): draws find the texture
    /// by its id, and whatever needs the pixels on the CPU (captures, a
    /// texture made again) reads them again from the file (withPixels).
    static void keepPixelsAfterUpload(bool keep);
    /// Told by the window backend once `picture` is a texture. Returns the
    /// stand-in without pixels the store now holds in its place, or nullptr
    /// when it keeps the picture as it is.
    static std::shared_ptr<const Bitmap> uploaded(const Bitmap& picture);
    /// While a prepared scene (prepareScene) waits for its load: pictures
    /// it names that the workers have read, taken into the store in the
    /// order the scene names them, about `bytes` at a time and at most a
    /// few megabytes for the scene, for a window backend to make them
    /// textures ahead of the scene's first draw. Empty when none is ready.
    static std::vector<std::shared_ptr<const Bitmap>> takePreparedPictures(std::size_t bytes);
    /// Bytes of the decoded pictures the store holds now.
    static std::size_t residentPictureBytes();
    /// Forgets everything (tests that switch data folders). Pointers handed
    /// out earlier dangle afterwards: destroy the engine first.
    static void reset();
};

/// Natural order of names: "Idle_2" before "Idle_10".
bool naturalLess(std::string_view a, std::string_view b);

}  // namespace th
