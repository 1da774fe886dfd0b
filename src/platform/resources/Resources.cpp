#include "platform/resources/Resources.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <deque>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <set>

#include "platform/anim/AnimationSet.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/core/JsonBounds.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneLoader.h"
#include "platform/resources/AssetLoader.h"
#include "platform/resources/PendingFiles.h"
#include "platform/draw/Font.h"
#include "platform/draw/ImageCodec.h"
#include "platform/sound/AudioClip.h"

#if !defined(__EMSCRIPTEN__) && !defined(TARNHOLD_NO_THREADS)
#define TARNHOLD_PREPARE_THREAD 1
#endif

namespace th {
namespace {

namespace fs = std::filesystem;

struct SpriteEntry {
    std::string manifest;  // for messages
    std::string root;      // the folder the manifest's files are relative to
    std::string file;
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    PixelRect rect;
    bool loaded = false;
    bool used = false;  // looked up since the last releaseUnused()
    std::string path;   // the picture file on disk, once loaded
    std::unique_ptr<Sprite> sprite;
};

struct ClipEntry {
    std::string manifest;
    std::string root;
    std::string file;
    bool loaded = false;
    std::unique_ptr<AudioClip> clip;  // null when unreadable; without samples while its file is on its way
    bool queued = false;              // its file arrived and is being read (settleArrivals)
    std::string arriving;             // the file whose samples the clip still waits for (see handOverBeforeDecoding)
};

// A clip longer than this many seconds (music) is not waited for: a look-up
// hands it over at its length, without samples, and they follow when a
// worker has decoded them (adoptArrivedClips).
constexpr double kWaitedClipSeconds = 10;

// What a data file names (see namedBy): its picture files on disk and
// its clips, worked out once per file.
struct NamedFiles {
    std::vector<std::string> pictures;
    std::vector<const ClipEntry*> clips;
};

// What namedStrings found: the strings, and each data file it read, parsed
// (by the file's path on disk).
struct NamedScan {
    std::vector<std::string> strings;
    std::vector<std::pair<std::string, Json>> files;
    std::vector<std::string> pictures;       // the picture files the strings name (see namedPictures)
    std::vector<std::pair<int, int>> sizes;  // of each of `pictures` ({0, 0}: unreadable)
};

// Each manifest sprite's folder and file, by name: what finding the picture
// files of a scene needs, unchanging once indexed, so a worker can read it.
using SpriteFiles = std::map<std::string, std::pair<std::string, std::string>, std::less<>>;

// A prepareScene whose reading of the next scene's data files runs on a
// worker (see namedStrings); its release and read-ahead follow once that
// is done (settlePreparation).
struct Preparation {
    std::string next;
    std::future<NamedScan> scan;
};

struct Store {
    bool indexed = false;
    std::vector<std::string> indexedFolders;  // the data search path the index was made from
    std::map<std::string, SpriteEntry, std::less<>> sprites;
    std::map<std::string, ClipEntry, std::less<>> clips;
    std::map<std::string, std::unique_ptr<AnimationSet>, std::less<>> animations;  // null: broken
    std::map<std::pair<std::string, int>, std::unique_ptr<Font>> fonts;
    std::map<std::string, std::shared_ptr<const Bitmap>> textures;  // by file on disk
    std::map<std::uint64_t, std::string> texturePaths;              // bitmap id -> file, for uploaded()
    std::vector<std::shared_ptr<const void>> retired;               // replaced assets stay alive for their holders
    std::set<std::string> reported;
    std::map<std::string, NamedFiles, std::less<>> named;  // by data file
    std::optional<Preparation> preparing;                  // waited for when the store goes
    std::size_t arrivingClips = 0;                         // clips whose samples are still decoded
    std::shared_ptr<const SpriteFiles> spriteFiles;        // the manifests' sprites, shared with workers
    std::map<std::string, std::pair<int, int>, std::less<>> pictureSizes;  // read by a scene's scan, by file
    // The scene a settled preparation read ahead for, until its load, and
    // how far takePreparedPictures has come through what it names.
    std::string prepared;
    std::vector<std::string> preparedOrder;  // its pictures: those it drew first last time, then what it names
    std::size_t preparedDrawnBefore = 0;     // how many of preparedOrder it drew first last time
    std::size_t preparedTaken = 0;           // pictures of preparedOrder gone through
    std::size_t preparedTakenBytes = 0;      // bytes taken for it beyond those it drew last time
    // By scene file: the pictures its first frames drew when it last loaded.
    std::map<std::string, std::vector<std::string>, std::less<>> firstDrawn;
    // Handed out while their files were on their way (see PendingFiles.h),
    // by name: settleArrivals reads them once they are here.
    std::vector<std::string> awaitingSprites;
    std::vector<std::string> awaitingClips;
    // Every picture and sound file the manifests name, read ahead on worker
    // threads from the first look-up on. Declared last: destroyed first, so
    // the workers stop before anything else goes.
    std::unique_ptr<AssetLoader> pictures;
    std::unique_ptr<AssetLoader> sounds;
};

std::shared_ptr<const void> readPicture(const std::string& path, std::string& error) {
    Bitmap bmp;
    if (!loadPicture(path, bmp, error)) return nullptr;
    return std::make_shared<const Bitmap>(std::move(bmp));
}

std::shared_ptr<const void> readSound(const std::string& path, std::string& error) {
    auto clip = std::make_shared<AudioClip>();
    if (!readSoundFile(path, *clip, error)) return nullptr;
    return clip;
}

// The most decoded pictures the read-ahead holds that nothing has taken yet.
constexpr std::size_t kPictureReadAheadBytes = 4u << 20;

std::size_t pictureBytes(const Bitmap& b) {
    if (!b.hasPixels()) return 0;
    return static_cast<std::size_t>(b.width()) * static_cast<std::size_t>(b.height()) * sizeof(Rgba8);
}

// The store and its setting, held by the running engine (ResourceStore
// below): made with the engine and gone with it, workers included, so that
// a new run in the same process (the next test) starts from an empty store.
struct StoreState {
    Store store;
    // Whether pictures keep their pixels once uploaded (see
    // keepPixelsAfterUpload); outside the store, which a change of data
    // folders replaces.
    bool keepPixels = true;
};

// The running engine's store, or nullptr.
StoreState*& engineStore() {
    static StoreState* current = nullptr;
    return current;
}

// Look-ups while no engine runs (a program reading ahead while its window
// opens, a tool): the next engine takes over what they read.
StoreState& storeBeforeEngine() {
    static StoreState before;
    return before;
}

StoreState& storeState() {
    StoreState* current = engineStore();
    return current ? *current : storeBeforeEngine();
}

Store& store() { return storeState().store; }

void reportOnce(const std::string& key, const std::string& message) {
    if (store().reported.insert(key).second) logError(message);
}

std::string whereSuffix(std::string_view where) {
    return where.empty() ? std::string() : " (asked by " + std::string(where) + ")";
}

// Manifests of one kind in a search folder: <root>/<kind>/manifest.json and
// <root>/<folder>/<kind>/manifest.json.
std::vector<std::string> manifestsIn(const std::string& root, const std::string& kind) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::path top = fs::path(root) / kind / "manifest.json";
    if (fs::is_regular_file(top, ec)) out.push_back(top.string());
    std::vector<std::string> nested;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec)) continue;
        fs::path m = it->path() / kind / "manifest.json";
        if (fs::is_regular_file(m, ec)) nested.push_back(m.string());
    }
    std::sort(nested.begin(), nested.end());  // directory order is not stable
    out.insert(out.end(), nested.begin(), nested.end());
    return out;
}

bool readJsonFile(const std::string& path, Json& out) {
    if (takeOfferedDataFile(path, out)) return true;
    std::string text, error;
    if (!readRegularFile(path, text, error, kMaxDataFileBytes)) {
        logError(error + "; its entries are ignored");
        return false;
    }
    if (std::string deep = jsonDepthProblem(text); !deep.empty()) {
        logError(path + ": its JSON is " + deep + "; its entries are ignored");
        return false;
    }
    out = Json::parse(text, nullptr, false);
    if (out.is_discarded()) {
        logError(path + ": not valid JSON; its entries are ignored");
        return false;
    }
    return true;
}

std::string resolveIn(const std::string& root, const std::string& file, const std::vector<std::string>& folders) {
    std::error_code ec;
    fs::path p = fs::path(root) / file;
    if (fs::is_regular_file(p, ec) || filePending(p.string())) return p.string();
    return findDataFile(file, folders);
}

std::string resolveIn(const std::string& root, const std::string& file) {
    return resolveIn(root, file, dataSearchPath());
}

// Files named in a manifest ".../<kind>/manifest.json" are relative to the
// folder holding <kind>/ (a search folder, or a sample folder inside one).
std::string manifestRoot(const std::string& manifest) {
    return fs::path(manifest).parent_path().parent_path().string();
}

void indexSprites(Store& s, const std::string& manifest) {
    const std::string root = manifestRoot(manifest);
    Json j;
    if (!readJsonFile(manifest, j)) return;
    if (!j.is_object() || !j.contains("sprites") || !j["sprites"].is_array()) {
        logError(manifest + ": expected {\"sprites\": [...]}; ignored");
        return;
    }
    for (std::size_t i = 0; i < j["sprites"].size(); ++i) {
        const Json& e = j["sprites"][i];
        std::string where = manifest + ": /sprites/" + std::to_string(i);
        try {
            if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
                !e["file"].is_string()) {
                logError(where + ": expected {\"name\": ..., \"file\": ...}; entry skipped");
                continue;
            }
            std::string name = e["name"].get<std::string>();
            if (s.sprites.count(name)) continue;  // an earlier folder wins
            SpriteEntry se;
            se.manifest = where;
            se.root = root;
            se.file = e["file"].get<std::string>();
            if (e.contains("pivot")) se.pivot = {e["pivot"].at(0).get<float>(), e["pivot"].at(1).get<float>()};
            se.pixelsPerUnit = e.value("pixelsPerUnit", 100.0f);
            if (!(se.pixelsPerUnit > 0)) {
                logError(where + ": pixelsPerUnit must be above 0; entry skipped");
                continue;
            }
            if (e.contains("rect")) {
                const Json& r = e["rect"];
                se.rect = {r.at(0).get<int>(), r.at(1).get<int>(), r.at(2).get<int>(), r.at(3).get<int>()};
            }
            s.sprites.emplace(std::move(name), std::move(se));
        } catch (const Json::exception& ex) {
            logError(where + ": malformed entry (" + ex.what() + "); skipped");
        }
    }
}

void indexClips(Store& s, const std::string& manifest) {
    const std::string root = manifestRoot(manifest);
    Json j;
    if (!readJsonFile(manifest, j)) return;
    if (!j.is_object() || !j.contains("sounds") || !j["sounds"].is_array()) {
        logError(manifest + ": expected {\"sounds\": [...]}; ignored");
        return;
    }
    for (std::size_t i = 0; i < j["sounds"].size(); ++i) {
        const Json& e = j["sounds"][i];
        std::string where = manifest + ": /sounds/" + std::to_string(i);
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
            !e["file"].is_string()) {
            logError(where + ": expected {\"name\": ..., \"file\": ...}; entry skipped");
            continue;
        }
        std::string name = e["name"].get<std::string>();
        if (s.clips.count(name)) continue;
        s.clips.emplace(std::move(name), ClipEntry{where, root, e["file"].get<std::string>(), false, nullptr, {}, {}});
    }
}

// Every string in the data file `file` and in the data files and
// animation sets it names, directly or through those: every "*.json" string
// is a data file, every string without a dot may name an animation set.
// Breadth first: what the file holds itself (drawn as soon as it loads)
// comes before what its templates hold, and those before what theirs hold,
// so reading ahead in this order has the first frame's pictures ready first.
// Each string once, at its first place. Reads files only (under `folders`),
// so it may run on any thread.
NamedScan namedStrings(const std::vector<std::string>& folders, const std::string& file) {
    NamedScan out;
    std::set<std::string> seen;     // strings already in `out`
    std::set<std::string> visited;  // holds misses too: each candidate file is looked for once
    std::deque<std::string> files{file};
    visited.insert(file);
    auto visit = [&](std::string next) {
        if (visited.insert(next).second) files.push_back(std::move(next));
    };
    while (!files.empty()) {
        const std::string path = findDataFile(files.front(), folders);
        files.pop_front();
        if (path.empty()) continue;
        std::string text, error;
        if (!readRegularFile(path, text, error, kMaxDataFileBytes) || !jsonDepthProblem(text).empty()) continue;
        Json j = Json::parse(text, nullptr, false);
        if (j.is_discarded()) continue;
        std::vector<const Json*> stack{&j};
        while (!stack.empty()) {
            const Json& v = *stack.back();
            stack.pop_back();
            if (v.is_structured()) {
                // Pushed last to first, so they come off in order: array
                // items as the file lists them (a scene's objects), members by key.
                std::vector<const Json*> children;
                children.reserve(v.size());
                for (const Json& child : v) children.push_back(&child);
                stack.insert(stack.end(), children.rbegin(), children.rend());
                continue;
            }
            if (!v.is_string()) continue;
            const std::string& str = v.get_ref<const std::string&>();
            if (str.empty() || !seen.insert(str).second) continue;
            out.strings.push_back(str);
            if (str.size() > 5 && str.compare(str.size() - 5, 5, ".json") == 0) visit(str);
            else if (str.find('.') == std::string::npos) visit("animations/" + str + ".json");
        }
        out.files.emplace_back(path, std::move(j));
    }
    return out;
}

// The picture files of the sprites the strings name (see namedStrings):
// every string that is a sprite name or a sprite folder; files resolved
// under `folders` and each listed once. Reads nothing but `sprites` and the
// disk, so it may run on any thread.
std::vector<std::string> namedPictures(const SpriteFiles& sprites, const std::vector<std::string>& strings,
                                       const std::vector<std::string>& folders) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const std::string& str : strings) {
        const std::string folder = str.back() == '/' ? str : str + "/";
        for (auto it = sprites.lower_bound(str); it != sprites.end(); ++it) {
            if (it->first != str && it->first.compare(0, folder.size(), folder) != 0) break;
            std::string path = resolveIn(it->second.first, it->second.second, folders);
            if (!path.empty() && seen.insert(path).second) out.push_back(std::move(path));
        }
    }
    return out;
}

// The clips the strings name, each once.
std::vector<const ClipEntry*> namedClips(const Store& s, const std::vector<std::string>& strings) {
    std::vector<const ClipEntry*> out;
    std::set<const ClipEntry*> seen;
    for (const std::string& str : strings) {
        if (auto it = s.clips.find(str); it != s.clips.end() && seen.insert(&it->second).second)
            out.push_back(&it->second);
    }
    return out;
}

// All a worker works out for a scene: the strings its files hold and the
// picture files they name, with `sizes` their sizes too.
NamedScan scanScene(std::vector<std::string> folders, std::shared_ptr<const SpriteFiles> sprites, std::string file,
                    bool sizes) {
    NamedScan scan = namedStrings(folders, file);
    scan.pictures = namedPictures(*sprites, scan.strings, folders);
    if (!sizes) return scan;
    // A sprite's first look-up needs its picture's size: read from the
    // file's header here, off the scene's load.
    scan.sizes.reserve(scan.pictures.size());
    for (const std::string& path : scan.pictures) {
        int w = 0, h = 0;
        if (!pictureSize(path, w, h)) w = h = 0;
        scan.sizes.emplace_back(w, h);
    }
    return scan;
}

// Keeps the picture sizes a scan read, for the sprites' first look-ups
// (not of files on their way: the scan found nothing to read).
void keepSizes(Store& s, const NamedScan& scan) {
    for (std::size_t i = 0; i < scan.pictures.size() && i < scan.sizes.size(); ++i) {
        if (!filePending(scan.pictures[i])) s.pictureSizes.emplace(scan.pictures[i], scan.sizes[i]);
    }
}

// The files `file` names, directly or through its templates and animation
// sets (scanScene), worked out once per file.
const NamedFiles& namedBy(Store& s, const std::string& file) {
    if (auto it = s.named.find(file); it != s.named.end()) return it->second;
    // On the caller's thread: sizes read here would cost as much as the
    // look-ups reading them, and more for pictures nothing looks up.
    NamedScan scan = scanScene(dataSearchPath(), s.spriteFiles, file, false);
    return s.named.emplace(file, NamedFiles{std::move(scan.pictures), namedClips(s, scan.strings)}).first->second;
}

// Starts reading the files the store does not hold yet, each once: first
// the pictures `leading` lists, then those `first` names (see namedBy),
// then, with `rest`, every other file the manifests name, in name order.
void startReadingAhead(Store& s, const std::string& first, bool rest, const std::vector<std::string>& leading = {}) {
    std::vector<std::string> pictureOrder = leading;
    std::vector<const ClipEntry*> clipOrder;
    if (!first.empty()) {
        const NamedFiles& named = namedBy(s, first);
        pictureOrder.insert(pictureOrder.end(), named.pictures.begin(), named.pictures.end());
        clipOrder = named.clips;
    }
    if (rest) {
        for (const auto& [name, e] : s.sprites) pictureOrder.push_back(resolveIn(e.root, e.file));
        for (const auto& [name, e] : s.clips) clipOrder.push_back(&e);
    }
    std::vector<std::string> pictures, sounds;
    std::set<std::string> seen;
    for (std::string& path : pictureOrder) {
        auto held = s.textures.find(path);
        if (held != s.textures.end() && held->second) continue;
        // What is still on its way is read on its first use after it arrived.
        if (!path.empty() && !filePending(path) && seen.insert(path).second) pictures.push_back(std::move(path));
    }
    for (const ClipEntry* e : clipOrder) {
        if (e->loaded) continue;
        std::string path = resolveIn(e->root, e->file);
        if (!path.empty() && !filePending(path) && seen.insert(path).second) sounds.push_back(std::move(path));
    }
    s.pictures->readAhead(std::move(pictures), 3);
    s.sounds->readAhead(std::move(sounds), 3);
}

Store& indexed() {
    Store& s = store();
    if (s.indexed && s.indexedFolders == dataSearchPath()) return s;
    // Other data folders than the index was made from (a new run in the same
    // process, as in tests): what was indexed and read belongs to the old ones.
    if (s.indexed) s = Store{};
    s.indexed = true;
    s.indexedFolders = dataSearchPath();
    for (const std::string& root : dataSearchPath()) {
        for (const auto& m : manifestsIn(root, "sprites")) indexSprites(s, m);
        for (const auto& m : manifestsIn(root, "sounds")) indexClips(s, m);
    }
    auto files = std::make_shared<SpriteFiles>();
    for (const auto& [name, e] : s.sprites) files->emplace(name, std::make_pair(e.root, e.file));
    s.spriteFiles = std::move(files);
    s.pictures = std::make_unique<AssetLoader>(readPicture);
    // Pictures read ahead wait decoded until their first draw, some (a
    // wave's pirates) for minutes: no more than this waits at a time, the
    // rest is read as those are taken (or, when drawn first, on the spot).
    s.pictures->setHoldLimit(kPictureReadAheadBytes,
                             [](const void* value) { return pictureBytes(*static_cast<const Bitmap*>(value)); });
    s.sounds = std::make_unique<AssetLoader>(readSound);
    return s;
}

// Keeps `tex` (null: a failed read, not tried again) as the picture at `path`.
void holdPicture(Store& s, const std::string& path, const std::shared_ptr<const Bitmap>& tex) {
    s.textures[path] = tex;
    if (tex) s.texturePaths[tex->id()] = path;
}

// The decoded picture at `path`, shared by every sprite cut from it; read
// (or taken from the read-ahead) when no sprite holds it.
std::shared_ptr<const Bitmap> pictureAt(Store& s, const std::string& path, const std::string& manifest) {
    auto it = s.textures.find(path);
    if (it != s.textures.end() && it->second) return it->second;
    if (filePending(path)) return nullptr;  // not kept as failed: read once it is here
    std::string error;
    auto tex = std::static_pointer_cast<const Bitmap>(s.pictures->take(path, error));
    if (!tex) reportOnce("file:" + path, manifest + ": " + error);
    holdPicture(s, path, tex);
    return tex;
}

// The size of the picture at `path`, from a scan when one read it.
bool knownPictureSize(const Store& s, const std::string& path, int& width, int& height) {
    if (pendingPictureSize(path, width, height)) return true;
    auto it = s.pictureSizes.find(path);
    if (it == s.pictureSizes.end()) return pictureSize(path, width, height);
    if (it->second.first <= 0) return false;
    width = it->second.first;
    height = it->second.second;
    return true;
}

PictureRef::Loader spriteLoader(const std::string& path, const std::string& manifest) {
    return [path, manifest] { return pictureAt(store(), path, manifest); };
}

void loadSprite(Store& s, const std::string& name, SpriteEntry& e) {
    e.loaded = true;
    auto sp = std::make_unique<Sprite>();
    sp->name = name;
    sp->pivot = e.pivot;
    sp->pixelsPerUnit = e.pixelsPerUnit;
    std::string path = resolveIn(e.root, e.file);
    PixelRect whole;
    if (path.empty()) {
        reportOnce("file:" + e.file, e.manifest + ": picture \"" + e.file + "\" not found");
    } else {
        e.path = path;
        auto reload = spriteLoader(path, e.manifest);
        auto known = s.textures.find(path);  // a failed read is not tried again
        if (known == s.textures.end() && knownPictureSize(s, path, whole.w, whole.h)) {
            // The picture is decoded on its first use (a draw), taken from
            // the read-ahead by then as a rule: a scene's load does not wait
            // for pictures its first frames do not show. One on its way
            // draws nothing until it is here.
            sp->texture = PictureRef(nullptr, reload);
            if (filePending(path)) s.awaitingSprites.push_back(name);
        } else {
            auto tex = known != s.textures.end() ? known->second : pictureAt(s, path, e.manifest);
            // A picture that was read can be released and read again later.
            if (tex) {
                sp->texture = PictureRef(tex, reload);
                whole = {0, 0, tex->width(), tex->height()};
            }
        }
    }
    if (whole.w > 0 && whole.h > 0) {
        PixelRect r = e.rect.w > 0 && e.rect.h > 0 ? e.rect : whole;
        if (r.x < 0 || r.y < 0 || r.x + r.w > whole.w || r.y + r.h > whole.h) {
            reportOnce("rect:" + name, e.manifest + ": rect lies outside the " + std::to_string(whole.w) + " x " +
                                           std::to_string(whole.h) + " picture; using the whole picture");
            r = whole;
        }
        sp->rect = r;
    }
    e.sprite = std::move(sp);
}

// A clip whose file decodes to more than kWaitedClipSeconds: made now at
// the length its file's header gives, without samples (it plays as silence,
// its time running as usual), and its decoding wanted soon. Always so, even
// when the workers have decoded it already, so that its length and its
// playing are the same in every run. False for a short clip or a file whose
// header gives no length: the caller takes it as usual.
bool handOverBeforeDecoding(Store& s, ClipEntry& e, const std::string& path, const std::string& name) {
    int rate = 0;
    std::size_t frames = 0;
    std::string why;
    if (!readSoundLength(path, rate, frames, why) || static_cast<double>(frames) < kWaitedClipSeconds * rate)
        return false;
    // A clip handed out while its file was on its way is the one filled in:
    // whoever took the pointer keeps it.
    if (!e.clip) e.clip = std::make_unique<AudioClip>();
    e.clip->name = name;
    e.clip->sampleRate = rate;
    e.clip->arrivingFrames = frames;
    e.clip->arriving = false;
    e.arriving = path;
    ++s.arrivingClips;
    s.sounds->readSoon({path}, 1);
    return true;
}

// Gives the clips handed over before decoding the samples the workers have
// decoded since, cut or padded to the length the clip was handed over at
// (so that what plays does not depend on when they arrived). Main thread,
// between frames: the mixer reads the samples there too.
void adoptArrivedClips(Store& s) {
    if (s.arrivingClips == 0 || !s.sounds) return;
    for (auto& [name, e] : s.clips) {
        if (e.arriving.empty() || !s.sounds->ready(e.arriving)) continue;
        std::string error;
        auto read = std::static_pointer_cast<const AudioClip>(s.sounds->take(e.arriving, error));
        if (read && read->sampleRate == e.clip->sampleRate) {
            auto& decoded = *std::const_pointer_cast<AudioClip>(read);
            decoded.samples.resize(e.clip->arrivingFrames, 0);
            e.clip->samples = std::move(decoded.samples);
        } else {
            logError(e.manifest + ": " + (read ? e.arriving + ": its sample rate changed while it was read" : error) +
                     "; the clip stays silent");
        }
        e.arriving.clear();
        --s.arrivingClips;
    }
}

}  // namespace

bool naturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t i2 = i, j2 = j;
            while (i2 < a.size() && a[i2] == '0') ++i2;  // leading zeros do not count
            while (j2 < b.size() && b[j2] == '0') ++j2;
            std::size_t ie = i2, je = j2;
            while (ie < a.size() && digit(a[ie])) ++ie;
            while (je < b.size() && digit(b[je])) ++je;
            if (ie - i2 != je - j2) return ie - i2 < je - j2;
            int c = a.substr(i2, ie - i2).compare(b.substr(j2, je - j2));
            if (c != 0) return c < 0;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // equal up to zeros: keep a strict order
}

namespace {

// Reads the clip's file, or, while the file is on its way, hands out the
// clip without samples (AudioClip::arriving) for settleArrivals to fill in
// place once it is here: whoever took the pointer plays it from then on.
void loadClip(Store& s, const std::string& name, ClipEntry& e) {
    std::string path = resolveIn(e.root, e.file);
    if (filePending(path)) {
        if (!e.clip) {
            e.clip = std::make_unique<AudioClip>();
            e.clip->name = name;
            e.clip->arriving = true;
            s.awaitingClips.push_back(name);
        }
        return;
    }
    e.loaded = true;
    std::string error;
    std::shared_ptr<const void> read;
    if (path.empty()) {
        logError(e.manifest + ": sound file \"" + e.file + "\" not found");
    } else if (handOverBeforeDecoding(s, e, path, name)) {
        return;  // its samples follow (adoptArrivedClips); a scene's load does not wait for them
    } else if ((read = s.sounds->take(path, error))) {
        // take() hands the only reference over: the samples can move.
        auto& clip = *std::const_pointer_cast<AudioClip>(std::static_pointer_cast<const AudioClip>(read));
        if (!e.clip) e.clip = std::make_unique<AudioClip>();
        e.clip->sampleRate = clip.sampleRate;
        e.clip->samples = std::move(clip.samples);
        e.clip->name = name;
    } else {
        logError(e.manifest + ": " + error);
    }
    if (e.clip) e.clip->arriving = false;  // an unreadable file leaves it silent
}

// What was handed out before its file arrived, once the file is here: a
// clip is read between frames and filled in; a sprite's picture is read
// ahead as a scene's are (prepareScene), soon when it was drawn while it
// was missing: for its next draw.
void settleArrivals(Store& s) {
    std::vector<std::string> soon, ahead;
    std::set<std::string> seen;  // sprites cut from one picture read it once
    std::erase_if(s.awaitingSprites, [&](const std::string& name) {
        auto it = s.sprites.find(name);
        if (it == s.sprites.end() || !it->second.sprite) return true;
        const SpriteEntry& e = it->second;
        if (filePending(e.path)) return false;
        if (!e.sprite->texture.resident() && seen.insert(e.path).second)
            (e.sprite->texture.used() ? soon : ahead).push_back(e.path);
        return true;
    });
    if (!soon.empty()) s.pictures->readSoon(std::move(soon), 3);
    if (!ahead.empty()) s.pictures->readAhead(std::move(ahead), 3);
    std::erase_if(s.awaitingClips, [&](const std::string& name) {
        auto it = s.clips.find(name);
        if (it == s.clips.end() || it->second.loaded) return true;
        ClipEntry& e = it->second;
        const std::string path = resolveIn(e.root, e.file);
        if (filePending(path)) return false;
        if (!e.queued) {
            e.queued = true;
            s.sounds->readSoon({path});
            return false;
        }
        if (!s.sounds->ready(path)) return false;
        loadClip(s, name, e);
        return true;
    });
}

}  // namespace

const Sprite* Resources::sprite(std::string_view name, std::string_view where) {
    Store& s = indexed();
    auto it = s.sprites.find(name);
    if (it == s.sprites.end()) {
        reportOnce("sprite:" + std::string(name), "unknown sprite \"" + std::string(name) + "\"" + whereSuffix(where));
        return nullptr;
    }
    SpriteEntry& e = it->second;
    if (!e.loaded) {
        // A sprite whose picture is on its way needs the picture's size
        // (the rect, the sprite's size); without one it is looked up again
        // once the picture is here.
        int w = 0, h = 0;
        const std::string path = resolveIn(e.root, e.file);
        if (filePending(path) && !pendingPictureSize(path, w, h)) return nullptr;
        loadSprite(s, it->first, e);
    }
    e.used = true;
    return e.sprite.get();
}

std::vector<const Sprite*> Resources::sprites(std::string_view path) {
    Store& s = indexed();
    std::string folder(path);
    bool folderOnly = !folder.empty() && folder.back() == '/';
    if (!folderOnly) folder += '/';
    std::vector<std::string> names;
    for (const auto& [name, e] : s.sprites) {
        if ((!folderOnly && name == path) || name.compare(0, folder.size(), folder) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    std::vector<const Sprite*> out;
    for (const auto& n : names) {
        if (const Sprite* sp = sprite(n)) out.push_back(sp);
    }
    return out;
}

const AudioClip* Resources::clip(std::string_view name, std::string_view where) {
    Store& s = indexed();
    auto it = s.clips.find(name);
    if (it == s.clips.end()) {
        reportOnce("clip:" + std::string(name),
                   "unknown sound clip \"" + std::string(name) + "\"" + whereSuffix(where));
        return nullptr;
    }
    if (!it->second.loaded) loadClip(s, it->first, it->second);
    return it->second.clip.get();
}

const AnimationSet* Resources::animation(std::string_view name, std::string_view where) {
    Store& s = indexed();
    auto it = s.animations.find(name);
    if (it != s.animations.end()) return it->second.get();
    std::string file = "animations/" + std::string(name) + ".json";
    std::string path = findDataFile(file);
    if (path.empty()) {
        // Sample folders inside a search folder carry their own animations/.
        for (const std::string& root : dataSearchPath()) {
            std::error_code ec;
            for (fs::directory_iterator it(root, ec), end; !ec && it != end && path.empty(); it.increment(ec)) {
                fs::path p = it->path() / file;
                if (it->is_directory(ec) && fs::is_regular_file(p, ec)) path = p.string();
            }
            if (!path.empty()) break;
        }
    }
    std::unique_ptr<AnimationSet> set;
    Json j;
    if (path.empty()) {
        logError("unknown animation set \"" + std::string(name) + "\": no data file " + file + whereSuffix(where));
    } else if (readJsonFile(path, j)) {
        auto parsed = std::make_unique<AnimationSet>();
        std::string error;
        if (parseAnimationSet(j, path, *parsed, error)) {
            if (parsed->name.empty()) parsed->name = std::string(name);
            set = std::move(parsed);
        } else {
            logError(error);
        }
    }
    const AnimationSet* out = set.get();
    s.animations.emplace(std::string(name), std::move(set));
    return out;
}

const Font* Resources::font(std::string_view file, int size) {
    Store& s = store();
    auto key = std::make_pair(std::string(file.empty() ? Font::kDefaultFile : file), std::max(size, 1));
    auto it = s.fonts.find(key);
    if (it != s.fonts.end()) return it->second.get();
    auto f = std::make_unique<Font>();
    f->file = key.first;
    f->size = key.second;
    std::string error;
    f->path = resolveFontFile(f->file, &error);
    if (f->path.empty()) reportOnce("font:" + f->file, error);
    return s.fonts.emplace(key, std::move(f)).first->second.get();
}

const Sprite* Resources::addSprite(std::string name, std::shared_ptr<const Bitmap> texture, Vec2 pivot,
                                   float pixelsPerUnit, PixelRect rect) {
    Store& s = indexed();
    auto sp = std::make_unique<Sprite>();
    sp->name = name;
    sp->pivot = pivot;
    sp->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    if (texture) sp->rect = rect.w > 0 && rect.h > 0 ? rect : PixelRect{0, 0, texture->width(), texture->height()};
    sp->texture = std::move(texture);
    SpriteEntry& e = s.sprites[name];
    if (e.sprite) s.retired.push_back(std::shared_ptr<const void>(std::move(e.sprite)));
    e.manifest = "(made in code)";
    e.loaded = true;
    e.sprite = std::move(sp);
    return e.sprite.get();
}

const AudioClip* Resources::addClip(AudioClip clip) {
    Store& s = indexed();
    ClipEntry& e = s.clips[clip.name];
    if (e.clip) s.retired.push_back(std::shared_ptr<const void>(std::move(e.clip)));
    e.manifest = "(made in code)";
    e.loaded = true;
    e.clip = std::make_unique<AudioClip>(std::move(clip));
    return e.clip.get();
}

const AnimationSet* Resources::addAnimation(AnimationSet set) {
    Store& s = indexed();
    std::string name = set.name;
    auto& slot = s.animations[name];
    if (slot) s.retired.push_back(std::shared_ptr<const void>(std::move(slot)));
    slot = std::make_unique<AnimationSet>(std::move(set));
    return slot.get();
}

std::vector<std::string> Resources::spriteNames() {
    std::vector<std::string> out;
    for (const auto& [name, e] : indexed().sprites) out.push_back(name);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    return out;
}

namespace {

// Finishes the pending prepareScene, if any, once its worker is done (or,
// with `wait`, waiting for it): records what its scene names, then releases
// and reads ahead as prepareScene does. Pictures are released and read a
// few frames later than the call; what the game shows does not change.
void settlePreparation(Store& s, bool wait) {
    if (!s.preparing) return;
    if (!wait && s.preparing->scan.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    Preparation done = std::move(*s.preparing);
    s.preparing.reset();
    NamedScan scan = done.scan.get();
    keepSizes(s, scan);
    if (!s.named.count(done.next))
        s.named.emplace(done.next, NamedFiles{std::move(scan.pictures), namedClips(s, scan.strings)});
    // The scene's load (and its templates' and animation sets') takes these
    // instead of reading the files again.
    for (auto& [path, contents] : scan.files) offerDataFile(path, std::move(contents));
    Resources::releaseUnused(done.next);
    // What the scene drew first when it last loaded is read (and made into
    // textures) first.
    std::vector<std::string> drawnBefore;
    if (auto it = s.firstDrawn.find(done.next); it != s.firstDrawn.end()) drawnBefore = it->second;
    startReadingAhead(s, done.next, false, drawnBefore);
    s.prepared = done.next;
    s.preparedOrder = drawnBefore;
    s.preparedDrawnBefore = drawnBefore.size();
    std::set<std::string> seen(drawnBefore.begin(), drawnBefore.end());
    for (const std::string& path : namedBy(s, done.next).pictures) {
        if (seen.insert(path).second) s.preparedOrder.push_back(path);
    }
    s.preparedTaken = 0;
    s.preparedTakenBytes = 0;
}

}  // namespace

std::size_t Resources::releaseUnused(const std::string& keep) {
    Store& s = indexed();
    settlePreparation(s, true);
    std::set<std::string> keepPaths;
    if (!keep.empty()) {
        const NamedFiles& named = namedBy(s, keep);
        keepPaths.insert(named.pictures.begin(), named.pictures.end());
    }
    for (auto& [name, e] : s.sprites) {
        if (e.used || (e.sprite && e.sprite->texture.used())) keepPaths.insert(e.path);
    }
    forgetUses();
    for (auto& [name, e] : s.sprites) {
        if (e.sprite && !keepPaths.count(e.path)) e.sprite->texture.release();
    }
    s.pictures->discard([&](const std::string& path) { return keepPaths.count(path) > 0; });
    std::size_t bytes = 0;
    for (auto it = s.textures.begin(); it != s.textures.end();) {
        if (keepPaths.count(it->first)) {
            ++it;
            continue;
        }
        if (it->second) {
            bytes += pictureBytes(*it->second);
            s.texturePaths.erase(it->second->id());
        }
        it = s.textures.erase(it);
    }
    return bytes;
}

void Resources::forgetUses() {
    for (auto& [name, e] : store().sprites) {
        e.used = false;
        if (e.sprite) e.sprite->texture.clearUsed();
    }
}

std::size_t Resources::residentPictureBytes() {
    std::size_t bytes = 0;
    for (const auto& [path, tex] : store().textures) {
        if (tex) bytes += pictureBytes(*tex);
    }
    return bytes;
}

void Resources::keepPixelsAfterUpload(bool keep) { storeState().keepPixels = keep; }

std::shared_ptr<const Bitmap> Resources::uploaded(const Bitmap& picture) {
    if (storeState().keepPixels || !picture.hasPixels()) return nullptr;
    Store& s = store();
    auto named = s.texturePaths.find(picture.id());
    if (named == s.texturePaths.end()) return nullptr;  // not a picture of the store (a text, a capture)
    const std::string path = named->second;
    auto held = s.textures.find(path);
    if (held == s.textures.end() || !held->second || held->second->id() != picture.id()) {
        s.texturePaths.erase(named);  // that picture was released since
        return nullptr;
    }
    // The file is read again wherever pixels are wanted, on any thread: a
    // plain decode, outside the store.
    auto shell = Bitmap::withoutPixels(*held->second, [path] {
        std::string error;
        return std::static_pointer_cast<const Bitmap>(readPicture(path, error));
    });
    held->second = shell;
    for (auto& [name, e] : s.sprites) {
        if (!e.sprite || e.path != path || !e.sprite->texture.resident()) continue;
        const bool used = e.sprite->texture.used();
        e.sprite->texture = PictureRef(shell, spriteLoader(path, e.manifest));
        if (used) (void)e.sprite->texture.get();  // still counts as used by this scene
    }
    return shell;
}

std::vector<std::shared_ptr<const Bitmap>> Resources::takePreparedPictures(std::size_t bytes) {
    // Enough for the pictures a scene shows at once; the rest (a wave's
    // pirates) wait in the read-ahead as they would without this.
    constexpr std::size_t kMostBytes = 3u << 20;
    std::vector<std::shared_ptr<const Bitmap>> out;
    Store& s = store();
    if (s.prepared.empty() || s.preparing || !s.pictures) return out;
    const std::vector<std::string>& pictures = s.preparedOrder;
    std::size_t taken = 0;
    while (s.preparedTaken < pictures.size() && taken < bytes &&
           (s.preparedTaken < s.preparedDrawnBefore || s.preparedTakenBytes < kMostBytes)) {
        const std::string& path = pictures[s.preparedTaken];
        if (filePending(path)) {  // its sprite reads it once it is here
            ++s.preparedTaken;
            continue;
        }
        if (auto held = s.textures.find(path); held == s.textures.end() || !held->second) {
            if (!s.pictures->ready(path)) break;  // taken in this order: the workers read in it too
            std::string error;
            auto picture = std::static_pointer_cast<const Bitmap>(s.pictures->take(path, error));
            // A failed read is left to the sprite's own first use, which
            // reads it again and reports it with its manifest.
            if (picture) {
                holdPicture(s, path, picture);
                taken += pictureBytes(*picture);
                if (s.preparedTaken >= s.preparedDrawnBefore) s.preparedTakenBytes += pictureBytes(*picture);
                out.push_back(std::move(picture));
            }
        }
        ++s.preparedTaken;
    }
    return out;
}

void Resources::readAhead(const std::string& first, bool rest) {
    Store& s = indexed();
    settlePreparation(s, true);
    startReadingAhead(s, first, rest);
}

void Resources::readSoon(const std::vector<const Sprite*>& shown) {
    Store& s = indexed();
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (const Sprite* sp : shown) {
        if (!sp || sp->texture.resident()) continue;
        auto it = s.sprites.find(sp->name);
        if (it == s.sprites.end() || it->second.sprite.get() != sp || it->second.path.empty()) continue;
        if (auto held = s.textures.find(it->second.path); held != s.textures.end() && held->second) continue;
        if (filePending(it->second.path)) continue;
        if (seen.insert(it->second.path).second) paths.push_back(it->second.path);
    }
    if (!paths.empty()) s.pictures->readSoon(std::move(paths), 3);
}

void Resources::prepareScene(const std::string& next) {
    Store& s = indexed();
    settlePreparation(s, true);
    // Working out what the scene names reads and parses its data files and
    // templates (several milliseconds): a worker does it while the game
    // runs on, and the release and read-ahead follow when it is done. The
    // files it parsed are offered to the scene's load (offerDataFile).
#ifdef TARNHOLD_PREPARE_THREAD
    constexpr bool kOnWorker = true;
#else
    constexpr bool kOnWorker = false;
#endif
    s.preparing = Preparation{next, std::async(kOnWorker ? std::launch::async : std::launch::deferred, scanScene,
                                               dataSearchPath(), s.spriteFiles, next, kOnWorker)};
    if (!kOnWorker) settlePreparation(s, true);
}

bool Resources::preparing() { return store().preparing.has_value(); }

bool Resources::filesHere(const std::string& file) {
    if (pendingFileCount() == 0) return true;
    // The data file itself may be on its way (a scene outside the first download).
    for (const std::string& folder : dataSearchPath()) {
        if (fileAwaited((fs::path(folder) / file).string())) {
            noteFilesAwaited();
            return false;
        }
    }
    Store& s = indexed();
    const NamedFiles& named = namedBy(s, file);
    bool here = std::none_of(named.pictures.begin(), named.pictures.end(),
                             [](const std::string& path) { return fileAwaited(path); });
    for (const ClipEntry* e : named.clips) here = here && !fileAwaited(resolveIn(e->root, e->file));
    if (!here) noteFilesAwaited();
    return here;
}

void Resources::reset() { store() = Store{}; }

namespace {

// Holds the engine's store. Made before every other system and gone after
// them, so that they may use the store while they start and stop; what was
// looked up before the engine started is taken over.
class ResourceStore : public EngineSystem {
public:
    ResourceStore() : state_(std::move(storeBeforeEngine())) {
        storeBeforeEngine() = StoreState{};
        engineStore() = &state_;
    }
    // The workers stop and what was read goes with the member, after this.
    ~ResourceStore() override { engineStore() = nullptr; }
    ResourceStore(const ResourceStore&) = delete;
    ResourceStore& operator=(const ResourceStore&) = delete;

private:
    StoreState state_;
};

[[maybe_unused]] const bool kResourceStore = registerEngineSystem(
    -1000, [](const EngineConfig&) -> std::unique_ptr<EngineSystem> { return std::make_unique<ResourceStore>(); });

// Lets go of the pictures a loaded scene does not use: uses are counted from
// the load on, and after the new scene's first frame has been drawn (its
// objects and the survivors of the old one have looked up and drawn what
// they show) whatever that scene neither names nor used is released.
class SceneResources : public EngineSystem {
public:
    void sceneLoaded() override {
        if (!store().indexed) return;  // nothing looked up yet: nothing to release
        // A preparation for this scene still under way finishes first, as
        // if it had been done in time: its release belongs to the old scene.
        settlePreparation(store(), true);
        store().prepared.clear();  // loaded: its first draw makes what is left into textures
        Resources::forgetUses();
        framesSinceLoad_ = 0;
    }
    void endFrame() override {
        adoptArrivedClips(store());
        settlePreparation(store(), false);
        settleArrivals(store());
        if (framesSinceLoad_ < 0 || ++framesSinceLoad_ < 2) return;
        framesSinceLoad_ = -1;
        if (Engine* e = Engine::current()) {
            const std::string& scene = e->world().activeScene().path;
            std::vector<std::string>& drawn = store().firstDrawn[scene];
            drawn.clear();
            std::set<std::string> seen;
            for (const auto& [name, entry] : store().sprites) {
                if (entry.sprite && entry.sprite->texture.used() && !entry.path.empty() &&
                    seen.insert(entry.path).second)
                    drawn.push_back(entry.path);
            }
            Resources::releaseUnused(scene);
        }
        dropOfferedDataFiles();  // what the load did not take
    }

private:
    int framesSinceLoad_ = -1;  // -1: no release due
};

[[maybe_unused]] const bool kSceneResources = registerEngineSystem(
    800, [](const EngineConfig&) -> std::unique_ptr<EngineSystem> { return std::make_unique<SceneResources>(); });

}  // namespace

}  // namespace th
