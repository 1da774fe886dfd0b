// Sections: records, binder, streams and files, coins, JSON form. Save and
// Load, which keep per-run state, are in SaveLoad.cpp.
#include "progress/SaveData.h"

#include "platform/core/Log.h"
#include "platform/save/GenericList.h"
#include "platform/save/NrbfWriter.h"
#include "platform/save/SaveFile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace SaveData {

using th::nrbf::FormatError;
using th::nrbf::SerializationInfo;

// --- records ---

PlayerData::PlayerData(const SerializationInfo& info)
    : coins(info.getInt32("coins", 0)),
      skinColorValue(info.getSingle("skinColorValue", 0)),
      hairColorValue(info.getSingle("hairColorValue", 0)),
      unknownMembers(info.unknownMembers({"coins", "skinColorValue", "hairColorValue"})) {}

// The order of these calls is the order in the stream; the constructor reads by name and does not
// depend on it. Members this build does not know follow the known ones.
void PlayerData::GetObjectData(SerializationInfo& info) const {
    info.addInt32("coins", coins);
    info.addSingle("skinColorValue", skinColorValue);
    info.addSingle("hairColorValue", hairColorValue);
    unknownMembers.addTo(info);
}

CorvaneLevelScores::CorvaneLevelScores(const SerializationInfo& info)
    : corvaneLevelScores(th::nrbf::readInt32List(info.getObject("corvaneLevelScores"), "corvaneLevelScores")),
      unknownMembers(info.unknownMembers({"corvaneLevelScores"})) {}

void CorvaneLevelScores::GetObjectData(SerializationInfo& info) const {
    const th::nrbf::Node* list = nullptr;
    // The temporary ListBuilder is gone when addObject runs, so the node it returns must belong to
    // the document. A null pointer stores an absent list as null, which keeps it apart from an
    // empty one.
    if (corvaneLevelScores) list = &th::nrbf::ListBuilder(info.document()).int32List(*corvaneLevelScores);
    info.addObject("corvaneLevelScores", list);
    unknownMembers.addTo(info);
}

CorvaneCollectiveScores::CorvaneCollectiveScores(const SerializationInfo& info)
    : corvaneCollectiveScores(
          th::nrbf::readInt32ListList(info.getObject("corvaneCollectiveScores"), "corvaneCollectiveScores")),
      unknownMembers(info.unknownMembers({"corvaneCollectiveScores"})) {}

void CorvaneCollectiveScores::GetObjectData(SerializationInfo& info) const {
    const th::nrbf::Node* list = nullptr;
    if (corvaneCollectiveScores) list = &th::nrbf::ListBuilder(info.document()).int32ListList(*corvaneCollectiveScores);
    info.addObject("corvaneCollectiveScores", list);
    unknownMembers.addTo(info);
}

CorvaneTutorial::CorvaneTutorial(const SerializationInfo& info)
    : corvaneTutorialMessageAt(info.getInt32("corvaneTutorialMessageAt", 0)),
      corvaneTutorialEnabled(info.getBoolean("corvaneTutorialEnabled", false)),
      unknownMembers(info.unknownMembers({"corvaneTutorialMessageAt", "corvaneTutorialEnabled"})) {}

void CorvaneTutorial::GetObjectData(SerializationInfo& info) const {
    info.addInt32("corvaneTutorialMessageAt", corvaneTutorialMessageAt);
    info.addBoolean("corvaneTutorialEnabled", corvaneTutorialEnabled);
    unknownMembers.addTo(info);
}

// --- binder ---

namespace {

/// The game's own classes that a stream may name, by qualified name.
std::optional<std::string> findClass(const std::string& qualified) {
    for (const std::string& known : {qualifiedName<PlayerData>(), qualifiedName<CorvaneLevelScores>(),
                                     qualifiedName<CorvaneCollectiveScores>(), qualifiedName<CorvaneTutorial>()}) {
        if (known == qualified) return known;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> VersionDeserializationBinder::bindToType(std::string_view library,
                                                                    std::string_view className) const {
    if (library.empty() || className.empty()) return std::nullopt;
    return findClass(std::string(className) + ", " + LibraryName);
}

// --- streams and files ---

namespace {

std::string describeRoot(const th::nrbf::Node& root) {
    switch (root.kind) {
        case th::nrbf::Node::Kind::Array: return "an array";
        case th::nrbf::Node::Kind::String: return "a string";
        case th::nrbf::Node::Kind::Object: break;
    }
    return root.systemClass ? root.className : root.className + " (library " + root.library + ")";
}

th::nrbf::Document readStream(std::span<const std::uint8_t> bytes) {
    VersionDeserializationBinder binder;
    return th::nrbf::read(bytes, &binder);
}

// Compares the bound name, not the recorded one, so the library version in the stream does not
// matter. The constructor of R may throw FormatError as well, when a member holds the wrong type.
template <class R>
R fromRoot(const th::nrbf::Node& root) {
    if (root.kind != th::nrbf::Node::Kind::Object || root.boundType != qualifiedName<R>())
        throw FormatError("the file holds " + describeRoot(root) + ", not a " + R::className);
    return R(SerializationInfo(root));
}

}  // namespace

// root is held by reference while GetObjectData may add list nodes to the same document, so adding
// nodes must not move it. The loaded flag is not written.
template <class R>
std::vector<std::uint8_t> encode(const R& record) {
    th::nrbf::Document doc;
    th::nrbf::Node& root = doc.addObject(R::className, LibraryName);
    doc.setRoot(&root);
    SerializationInfo info(doc, root);
    record.GetObjectData(info);
    return th::nrbf::write(doc);
}

template <class R>
R decode(std::span<const std::uint8_t> bytes) {
    th::nrbf::Document doc = readStream(bytes);
    return fromRoot<R>(*doc.root());
}

AnyRecord decodeAny(std::span<const std::uint8_t> bytes) {
    th::nrbf::Document doc = readStream(bytes);
    const th::nrbf::Node& root = *doc.root();
    if (root.boundType == qualifiedName<PlayerData>()) return fromRoot<PlayerData>(root);
    if (root.boundType == qualifiedName<CorvaneLevelScores>()) return fromRoot<CorvaneLevelScores>(root);
    if (root.boundType == qualifiedName<CorvaneCollectiveScores>()) return fromRoot<CorvaneCollectiveScores>(root);
    if (root.boundType == qualifiedName<CorvaneTutorial>()) return fromRoot<CorvaneTutorial>(root);
    throw FormatError("the file holds " + describeRoot(root) + ", which is not a save record");
}

// error comes from readWholeFile when the bytes cannot be had, and from the FormatError when they
// cannot be understood. Other exceptions pass through to the caller.
template <class R>
std::optional<R> readRecordFile(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!th::readWholeFile(path, bytes, error)) return std::nullopt;
    try {
        R record = decode<R>(bytes);
        // decode leaves this false, so a record made from bytes alone can be told from one read
        // out of a file.
        record.loaded = true;
        return record;
    } catch (const FormatError& e) {
        error = e.what();
        return std::nullopt;
    }
}

namespace {

/// The stream of `record`, if it reads back as it must: a file the reader
/// refuses would be set aside as damaged at the next start, and the record
/// lost. Otherwise nullopt and `error`.
template <class R>
std::optional<std::vector<std::uint8_t>> streamThatReadsBack(const R& record, std::string& error) {
    try {
        std::vector<std::uint8_t> bytes = encode(record);
        if (bytes.size() > th::maxSaveFileBytes) {
            error = "the record takes " + std::to_string(bytes.size()) + " bytes, more than the " +
                    std::to_string(th::maxSaveFileBytes) + " a save file may hold";
            return std::nullopt;
        }
        // The record it returns is dropped; the call is here for the FormatError it throws when
        // the reader would refuse the stream.
        decode<R>(bytes);
        return bytes;
    } catch (const FormatError& e) {
        error = std::string("the record would not read back (") + e.what() + ")";
        return std::nullopt;
    }
}

}  // namespace

// Builds the stream in at most two tries: with the unknown members, then without them. If no try
// succeeds, nothing is written and error holds the last reason. error may keep text from a failed
// first try, so look at it only after false.
template <class R>
bool writeRecordFile(const std::string& path, const R& record, std::string& error) {
    // A copy, since unknownMembers may be filled in or cleared below and the caller's record must
    // stay as it is. The old file is read just when the record brings no unknown members; one that
    // has its own keeps them.
    R out = record;
    if (out.unknownMembers.empty()) {
        std::string unreadable;  // a missing or damaged file has nothing to keep
        if (std::optional<R> old = readRecordFile<R>(path, unreadable)) out.unknownMembers = old->unknownMembers;
    }
    std::optional<std::vector<std::uint8_t>> bytes = streamThatReadsBack(out, error);
    if (!bytes && !out.unknownMembers.empty()) {
        // Kept members that cannot be written again (a stream no build of
        // the game wrote) are given up rather than the record itself.
        std::string names;
        for (const auto& n : out.unknownMembers.names()) names += (names.empty() ? "" : ", ") + n;
        out.unknownMembers = {};
        if ((bytes = streamThatReadsBack(out, error)))
            th::logWarning("saving " + path + " without the members this build does not know (" + names + ")");
    }
    return bytes && th::writeFileAtomic(path, *bytes, error);
}

// --- coins ---

std::int32_t addCoins(std::int32_t balance, std::int64_t reward) {
    // The reward is cut to the 32-bit range first, so the 64-bit sum cannot overflow whatever is
    // passed. Balance 2147483000 with reward 1000 gives 2147484000, which the second clamp turns
    // into 2147483647; balance 5 with reward -20 gives -15, as negative results are kept.
    const std::int64_t sum =
        static_cast<std::int64_t>(balance) + std::clamp<std::int64_t>(reward, INT32_MIN, INT32_MAX);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The template bodies live in this file, so each record type needs its instantiation here for
// other files to link against them. A new type needs a line below as well as a place in AnyRecord,
// findClass, decodeAny, toJson and fromJson.
#define SAVEDATA_INSTANTIATE(R)                                                    \
    template std::vector<std::uint8_t> encode<R>(const R&);                        \
    template R decode<R>(std::span<const std::uint8_t>);                           \
    template std::optional<R> readRecordFile<R>(const std::string&, std::string&); \
    template bool writeRecordFile<R>(const std::string&, const R&, std::string&);
SAVEDATA_INSTANTIATE(PlayerData)
SAVEDATA_INSTANTIATE(CorvaneLevelScores)
SAVEDATA_INSTANTIATE(CorvaneCollectiveScores)
SAVEDATA_INSTANTIATE(CorvaneTutorial)
#undef SAVEDATA_INSTANTIATE

// --- JSON form ---

namespace {

using nlohmann::json;

// Because it does not return, the code after a failed check may rely on the check, and fromJson
// can end without a return.
[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument(what); }

/// A float as the shortest decimal that reads back as the same float, so
/// 0.1f shows as 0.1 and not as the nearest double's digits.
json floatJson(float v) {
    // JSON has no number for these values and the library would write them as null; floatOf reads
    // the three strings back.
    if (!std::isfinite(v)) return std::isnan(v) ? json("NaN") : json(v > 0 ? "Infinity" : "-Infinity");
    char buf[32];
    // 0.1f widened directly would show as 0.10000000149011612. Here it becomes the text "0.1" and
    // then the double 0.1, which floatOf narrows to the same 0.1f.
    auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    double d = 0;
    std::from_chars(buf, end, d);
    return d;
}

json listJson(const std::optional<std::vector<std::int32_t>>& list) { return list ? json(*list) : json(nullptr); }

// The reference points into j, so j must outlive it.
const json& field(const json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end()) bad(std::string("member \"") + name + "\" is missing");
    return *it;
}

// The parser keeps numbers without a minus sign as unsigned and the others as signed, hence the
// two range tests: 2147483648 fails the first, -2147483648 passes the second. 3.0 is a
// floating-point number to the library and is refused.
std::int32_t int32Of(const json& v, const std::string& where) {
    if (!v.is_number_integer()) bad(where + " must be a whole number");
    if (v.is_number_unsigned()
            ? v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
            : (v.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
               v.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()))
        bad(where + " is outside the 32-bit range");
    return static_cast<std::int32_t>(v.get<std::int64_t>());
}

float floatOf(const json& v, const std::string& where) {
    if (v.is_string()) {
        auto s = v.get<std::string>();
        if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<float>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
    }
    if (!v.is_number()) bad(where + " must be a number");
    // The range is tested before the cast because converting a double beyond the float range is
    // undefined. The comparison is negated so that a NaN is refused too.
    double d = v.get<double>();
    // Anything below halfway to the next power of two still rounds to the largest float.
    if (!(std::fabs(d) < 0x1.ffffffp+127)) bad(where + " is outside the range of a 32-bit float");
    return static_cast<float>(d);
}

bool boolOf(const json& v, const std::string& where) {
    if (!v.is_boolean()) bad(where + " must be true or false");
    return v.get<bool>();
}

// null gives nullopt and [] an empty list, the reverse of listJson. The index goes into the
// message: a third entry of 1.5 reports "corvaneLevelScores[2] must be a whole number".
std::optional<std::vector<std::int32_t>> listOf(const json& v, const std::string& where) {
    if (v.is_null()) return std::nullopt;
    if (!v.is_array()) bad(where + " must be a list of whole numbers or null");
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < v.size(); ++i) out.push_back(int32Of(v[i], where + "[" + std::to_string(i) + "]"));
    return out;
}

// Together with field this makes the set of members exact: a misspelt "coin" is refused by name
// and not silently dropped. "kind" is passed over because fromJson has checked it by then.
void onlyMembers(const json& j, std::initializer_list<const char*> names) {
    for (const auto& [key, value] : j.items()) {
        if (key == "kind") continue;
        bool known = false;
        for (const char* n : names) known = known || key == n;
        if (!known) bad("unknown member \"" + key + "\"");
    }
}

}  // namespace

// loaded and unknownMembers are left out. A record that goes through JSON and back therefore
// carries no unknown members, and writeRecordFile then takes those of the file it replaces.
json toJson(const AnyRecord& record) {
    return std::visit(
        [](const auto& r) -> json {
            using R = std::decay_t<decltype(r)>;
            json j;
            // sizeof counts the closing zero of the literal, so 10 - 1 = 9 characters are cut and
            // "SaveData.PlayerData" becomes "PlayerData".
            j["kind"] = std::string(R::className).substr(sizeof("SaveData.") - 1);
            if constexpr (std::is_same_v<R, PlayerData>) {
                j["coins"] = r.coins;
                j["skinColorValue"] = floatJson(r.skinColorValue);
                j["hairColorValue"] = floatJson(r.hairColorValue);
            } else if constexpr (std::is_same_v<R, CorvaneLevelScores>) {
                j["corvaneLevelScores"] = listJson(r.corvaneLevelScores);
            } else if constexpr (std::is_same_v<R, CorvaneCollectiveScores>) {
                if (!r.corvaneCollectiveScores) {
                    j["corvaneCollectiveScores"] = nullptr;
                } else {
                    json rows = json::array();
                    for (const auto& row : *r.corvaneCollectiveScores) rows.push_back(row);
                    j["corvaneCollectiveScores"] = rows;
                }
            } else {
                j["corvaneTutorialMessageAt"] = r.corvaneTutorialMessageAt;
                j["corvaneTutorialEnabled"] = r.corvaneTutorialEnabled;
            }
            return j;
        },
        record);
}

// Checks run from the outside in: the object itself, its "kind", unknown members, then the values
// one by one. The first failure throws, so no half-filled record gets out.
AnyRecord fromJson(std::string_view kind, const json& j) {
    if (!j.is_object()) bad("the record must be a JSON object");
    if (auto k = j.find("kind"); k != j.end() && (!k->is_string() || k->get<std::string>() != kind))
        bad("its \"kind\" is " + k->dump() + ", not \"" + std::string(kind) + "\"");
    if (kind == "PlayerData") {
        onlyMembers(j, {"coins", "skinColorValue", "hairColorValue"});
        PlayerData r;
        r.coins = int32Of(field(j, "coins"), "coins");
        r.skinColorValue = floatOf(field(j, "skinColorValue"), "skinColorValue");
        r.hairColorValue = floatOf(field(j, "hairColorValue"), "hairColorValue");
        return r;
    }
    if (kind == "CorvaneLevelScores") {
        onlyMembers(j, {"corvaneLevelScores"});
        CorvaneLevelScores r;
        r.corvaneLevelScores = listOf(field(j, "corvaneLevelScores"), "corvaneLevelScores");
        return r;
    }
    if (kind == "CorvaneCollectiveScores") {
        onlyMembers(j, {"corvaneCollectiveScores"});
        CorvaneCollectiveScores r;
        const json& rows = field(j, "corvaneCollectiveScores");
        if (!rows.is_null()) {
            if (!rows.is_array()) bad("corvaneCollectiveScores must be a list of rows or null");
            // Makes the table present before the loop, so [] gives a table with no rows while null
            // leaves it absent.
            r.corvaneCollectiveScores.emplace();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                std::string where = "corvaneCollectiveScores[" + std::to_string(i) + "]";
                auto row = listOf(rows[i], where);
                // listOf lets null through as an absent list, but a row has no absent state to
                // hold it.
                if (!row) bad(where + " must be a list, not null");
                r.corvaneCollectiveScores->push_back(std::move(*row));
            }
        }
        return r;
    }
    if (kind == "CorvaneTutorial") {
        onlyMembers(j, {"corvaneTutorialMessageAt", "corvaneTutorialEnabled"});
        CorvaneTutorial r;
        r.corvaneTutorialMessageAt = int32Of(field(j, "corvaneTutorialMessageAt"), "corvaneTutorialMessageAt");
        r.corvaneTutorialEnabled = boolOf(field(j, "corvaneTutorialEnabled"), "corvaneTutorialEnabled");
        return r;
    }
    bad("unknown record kind \"" + std::string(kind) +
        "\" (PlayerData, CorvaneLevelScores, CorvaneCollectiveScores or CorvaneTutorial)");
}

}  // namespace SaveData
