/*
 * Checks that save records keep their values on the way between memory, byte stream, file and
 * JSON, and that bad input is refused without losing what the player has. The golden tests compare
 * decoding and encoding with files Mono wrote; the decode and growth tests build their own streams
 * with streamWith and tableWithNullSlots. The SaveLoadTest cases go through Save and Load in a
 * folder of their own, where the file paths and the on-screen notice belong to the engine and the
 * log lines to the fixture. The last tests cover coin arithmetic and the JSON form, which the
 * golden tests also rely on for their expected values.
 */
#include "progress/SaveData.h"

#include "platform/save/GenericList.h"
#include "platform/save/NrbfStreamBuilder.h"
#include "platform/save/NrbfWriter.h"
#include "platform/save/SaveTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <limits>

#include "level/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/World.h"
#include <sstream>

namespace {

using nlohmann::json;
using th::test::readBytes;
using th::test::writeBytes;
using ::testing::HasSubstr;

// The golden files were written by tests/progress/mono/SaveReference.cs with
// Mono's BinaryFormatter ("mono Tarnhold.exe write CASE CASE.gd CASE.json");
// cases.txt lists "CASE KIND SAME_BYTES". They stand for players' files of
// earlier builds, and the save.mono_round_trip test regenerates them live.
const std::string golden = std::string(TARNHOLD_TEST_DIR) + "/progress/mono/golden/";

// One line of cases.txt. The name selects the .gd and .json files, the kind is the record name
// that fromJson takes, and sameBytes says whether a record built from the JSON must encode to
// exactly the bytes of the .gd file.
struct GoldenCase {
    std::string name;
    std::string kind;
    bool sameBytes;
};

// A missing cases.txt gives an empty list, not an error, so the callers check how many cases they
// got; otherwise their loops would pass without testing anything.
std::vector<GoldenCase> goldenCases() {
    std::vector<GoldenCase> cases;
    std::ifstream in(golden + "cases.txt");
    GoldenCase c;
    int same = 0;
    // Reading stops at the end of the file or at the first line that does not fit the three
    // fields, so a malformed line also drops the cases after it.
    while (in >> c.name >> c.kind >> same) {
        c.sameBytes = same != 0;
        cases.push_back(c);
    }
    return cases;
}

// A missing or empty file makes the parser throw, which fails the calling test.
json goldenJson(const std::string& name) {
    std::ifstream in(golden + name + ".json");
    return json::parse(in);
}

TEST(SaveDataGolden, ReadsEveryFileMonoWrote) {
    auto cases = goldenCases();
    ASSERT_GE(cases.size(), 20u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveData::AnyRecord record = SaveData::decodeAny(readBytes(golden + c.name + ".gd"));
        EXPECT_EQ(SaveData::toJson(record), goldenJson(c.name));
    }
}

// The records come from the JSON and not from the .gd files, so the writer is tested without help
// from the reader: nothing the reader might carry over from the file can make the bytes match.
TEST(SaveDataGolden, WritesMonosBytesForListsBuiltFromValues) {
    int compared = 0;
    for (const auto& c : goldenCases()) {
        // Cases marked 0 are still decoded by the read test above; only the byte comparison leaves
        // them out.
        if (!c.sameBytes) continue;
        SCOPED_TRACE(c.name);
        SaveData::AnyRecord record = SaveData::fromJson(c.kind, goldenJson(c.name));
        auto bytes = std::visit([](const auto& r) { return SaveData::encode(r); }, record);
        EXPECT_EQ(bytes, readBytes(golden + c.name + ".gd"));
        ++compared;
    }
    // Guards against a cases.txt whose flags have been cleared, which would leave the loop with
    // nothing to compare.
    EXPECT_GE(compared, 14);
}

TEST(SaveDataGolden, SpareCapacityAndOtherLibrariesReadByCountAndClassName) {
    auto scores = SaveData::decode<SaveData::CorvaneLevelScores>(readBytes(golden + "scores_spare_capacity.gd"));
    // The array in the file has 16 slots but the list counts three values, so the reader must stop
    // at the count and not return the unused slots.
    EXPECT_EQ(scores.corvaneLevelScores, (std::vector<std::int32_t>{1700, 1800, 2300}));  // capacity 16 in the file
    auto player = SaveData::decode<SaveData::PlayerData>(readBytes(golden + "player_other_version.gd"));
    EXPECT_EQ(player.coins, 7);  // library "Tarnhold, Version=1.2.3.4"
    auto other = SaveData::decode<SaveData::CorvaneLevelScores>(readBytes(golden + "scores_other_library.gd"));
    EXPECT_EQ(other.corvaneLevelScores->size(), 6u);  // library "Assembly-CSharp, Version=3.0.0.0"
}

TEST(SaveDataGolden, FilesOfBuildsWithAMemberFewerOrMoreReadAndWriteBackWhatTheyHold) {
    auto player = SaveData::decode<SaveData::PlayerData>(readBytes(golden + "player_member_fewer.gd"));
    EXPECT_EQ(player.coins, 4200);  // no hairColorValue in the file
    // The member missing from the file keeps the value a new record has, and the members that are
    // there still load.
    EXPECT_EQ(player.hairColorValue, 0.0f);
    auto tutorial = SaveData::decode<SaveData::CorvaneTutorial>(readBytes(golden + "tutorial_member_fewer.gd"));
    EXPECT_EQ(tutorial.corvaneTutorialMessageAt, 3);
    // Written back, a newer build's record is the very file that build wrote.
    for (const char* name : {"player_members_more", "scores_member_more"}) {
        SCOPED_TRACE(name);
        const auto bytes = readBytes(golden + name + ".gd");
        SaveData::AnyRecord record = SaveData::decodeAny(bytes);
        // Shows that the file really holds something this build does not know. Without this check
        // the byte comparison below could pass on a file with today's members only.
        EXPECT_FALSE(std::visit([](const auto& r) { return r.unknownMembers.empty(); }, record));
        // The bytes can match because in these files the additional members follow the ones of
        // today, which is the order encode writes.
        EXPECT_EQ(std::visit([](const auto& r) { return SaveData::encode(r); }, record), bytes);
    }
}

// --- binder ---

TEST(VersionDeserializationBinder, BindsGameClassesWhateverTheirLibrary) {
    // The binder answers with the qualified name of the record type, or with nullopt when the
    // class is not a record of the game. The version in the library name makes no difference, but
    // an empty library or class name is refused, and so is a system class such as the generic
    // list.
    SaveData::VersionDeserializationBinder binder;
    struct Case {
        const char* library;
        const char* className;
        std::optional<std::string> bound;
    } cases[] = {
        {"Tarnhold, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null", "SaveData.PlayerData",
         SaveData::qualifiedName<SaveData::PlayerData>()},
        {"Tarnhold, Version=7.1.0.0, Culture=neutral, PublicKeyToken=null", "SaveData.CorvaneTutorial",
         SaveData::qualifiedName<SaveData::CorvaneTutorial>()},
        {"Assembly-CSharp", "SaveData.CorvaneCollectiveScores",
         SaveData::qualifiedName<SaveData::CorvaneCollectiveScores>()},
        {"", "SaveData.PlayerData", std::nullopt},
        {"Tarnhold", "", std::nullopt},
        {"Tarnhold", "SaveData.Unknown", std::nullopt},
        {"mscorlib", "System.Collections.Generic.List`1[[System.Int32]]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " / " + c.className);
        EXPECT_EQ(binder.bindToType(c.library, c.className), c.bound);
    }
}

// --- damaged streams ---

/// A stream whose root is `className` of the game's library with the given members.
std::vector<std::uint8_t> streamWith(const char* className, void (*fill)(th::nrbf::SerializationInfo&)) {
    // The tree is built directly and not through a record, so a test can give members that encode
    // would not write: wrong types, missing ones or new ones. The parameter fill is a plain
    // function pointer, so the lambdas passed here cannot capture anything.
    th::nrbf::Document doc;
    th::nrbf::Node& root = doc.addObject(className, SaveData::LibraryName);
    doc.setRoot(&root);
    // The info object adds members to root in the order of the calls, and that order is the one in
    // the stream.
    th::nrbf::SerializationInfo info(doc, root);
    fill(info);
    return th::nrbf::write(doc);
}

TEST(SaveDataDecode, RejectsWrongRootAndMembersOfAnotherType) {
    auto tutorial = SaveData::encode(SaveData::CorvaneTutorial{});
    // The value 1 would fit an Int32 without loss, yet the stored type decides: a Single is not
    // converted.
    auto coinsAsFloat = streamWith("SaveData.PlayerData", [](th::nrbf::SerializationInfo& i) {
        i.addSingle("coins", 1);
        i.addSingle("skinColorValue", 0.5f);
        i.addSingle("hairColorValue", 0.5f);
    });
    // The member holds the plain number 3 where the record has a list.
    auto listOfFloats = streamWith("SaveData.CorvaneLevelScores",
                                   [](th::nrbf::SerializationInfo& i) { i.addInt32("corvaneLevelScores", 3); });
    auto foreignClass = streamWith("Game.Other", [](th::nrbf::SerializationInfo& i) { i.addInt32("coins", 1); });
    struct Case {
        const char* name;
        // A reference, so the streams built above must outlive the table; they are locals of the
        // same test.
        const std::vector<std::uint8_t>& bytes;
        const char* message;
    } cases[] = {
        {"wrong root class", tutorial, "SaveData.CorvaneTutorial"},
        {"foreign class", foreignClass, "Game.Other"},
        {"member of another type", coinsAsFloat, "'coins' holds Single, expected Int32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SaveData::decode<SaveData::PlayerData>(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const th::nrbf::FormatError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    // Checked apart from the table because it decodes into another record type than the PlayerData
    // used in the loop.
    EXPECT_THROW(SaveData::decode<SaveData::CorvaneLevelScores>(listOfFloats), th::nrbf::FormatError);
}

// Records grow between builds: a build reads files of builds with a member
// fewer or more, and writes back what it does not know.

/// The members of the root object of `bytes` as the raw tree shows them.
json rootMembers(const std::vector<std::uint8_t>& bytes) {
    // Primitives come out as text, so 4200 is the string "4200" in the expectations, while lists
    // stay arrays of numbers. Going through the raw tree and not through a record lets the tests
    // see members that no record field stands for.
    SaveData::VersionDeserializationBinder binder;
    th::nrbf::Document doc = th::nrbf::read(bytes, &binder);
    json out = json::object();
    for (const auto& m : doc.root()->members) {
        // The order of the checks matters: a primitive has its value in place, and null must be
        // ruled out before node is followed. A member that fits none of the branches is left out
        // of the result.
        if (m.value.kind == th::nrbf::Value::Kind::Primitive) out[m.name] = m.value.primitive.toText();
        else if (m.value.isNull()) out[m.name] = nullptr;
        else if (m.value.node->kind == th::nrbf::Node::Kind::String) out[m.name] = m.value.node->text;
        else if (auto list = th::nrbf::readInt32List(m.value, m.name)) out[m.name] = *list;
    }
    return out;
}

// Needed beside rootMembers because a json object sorts its keys and so loses the order of the
// stream.
std::vector<std::string> memberOrder(const std::vector<std::uint8_t>& bytes) {
    SaveData::VersionDeserializationBinder binder;
    th::nrbf::Document doc = th::nrbf::read(bytes, &binder);
    std::vector<std::string> names;
    for (const auto& m : doc.root()->members) names.push_back(m.name);
    return names;
}

/// A newer build's player data: the three members of today and three more,
/// one of them a list shared with a fourth member.
std::vector<std::uint8_t> newerPlayerData() {
    // The member gems stands between two members of today on purpose, so a test can see that
    // writing back moves it behind them.
    return streamWith("SaveData.PlayerData", [](th::nrbf::SerializationInfo& i) {
        i.addInt32("coins", 4200);
        i.addInt32("gems", 7);
        i.addSingle("skinColorValue", 0.25f);
        i.addSingle("hairColorValue", 0.75f);
        i.addObject("hatName", &i.document().addString("tricorn"));
        const std::vector<std::int32_t> ids{3, 1, 4};
        const th::nrbf::Node& hats = th::nrbf::ListBuilder(i.document()).int32List(ids);
        // Both members refer to the same node, so the stream holds the list once and points to it
        // twice.
        i.addObject("unlockedHats", &hats);
        i.addObject("wornHats", &hats);
    });
}

TEST(SaveDataGrowth, MembersAStreamLacksReadAsNewRecordValues) {
    auto noHair = streamWith("SaveData.PlayerData", [](th::nrbf::SerializationInfo& i) {
        i.addInt32("coins", 4200);
        i.addSingle("skinColorValue", 0.5f);
    });
    auto player = SaveData::decode<SaveData::PlayerData>(noHair);
    EXPECT_EQ(player.coins, 4200);
    EXPECT_EQ(player.skinColorValue, 0.5f);
    EXPECT_EQ(player.hairColorValue, 0.0f);
    // A member that is absent from the stream is not an unknown one; only members without a field
    // in the record are kept there.
    EXPECT_TRUE(player.unknownMembers.empty());

    auto onlyMessage = streamWith("SaveData.CorvaneTutorial",
                                  [](th::nrbf::SerializationInfo& i) { i.addInt32("corvaneTutorialMessageAt", 3); });
    auto tutorial = SaveData::decode<SaveData::CorvaneTutorial>(onlyMessage);
    EXPECT_EQ(tutorial.corvaneTutorialMessageAt, 3);
    EXPECT_FALSE(tutorial.corvaneTutorialEnabled);

    auto nothing = streamWith("SaveData.CorvaneCollectiveScores", [](th::nrbf::SerializationInfo&) {});
    // With no member in the stream the optional stays unset, which is different from a list that
    // is present and empty.
    EXPECT_FALSE(SaveData::decode<SaveData::CorvaneCollectiveScores>(nothing).corvaneCollectiveScores);
    // What the record writes back is today's full record.
    EXPECT_EQ(SaveData::encode(player), SaveData::encode([] {
                  // The expected record leaves hairColorValue at its default, so equal bytes show
                  // that the missing member is written out as 0 and not left out a second time.
                  SaveData::PlayerData p;
                  p.coins = 4200;
                  p.skinColorValue = 0.5f;
                  return p;
              }()));
}

TEST(SaveDataGrowth, MembersThisBuildDoesNotKnowAreWrittenBack) {
    auto player = SaveData::decode<SaveData::PlayerData>(newerPlayerData());
    EXPECT_EQ(player.coins, 4200);
    EXPECT_EQ(player.hairColorValue, 0.75f);
    EXPECT_EQ(player.unknownMembers.names(), (std::vector<std::string>{"gems", "hatName", "unlockedHats", "wornHats"}));

    // Changing a known member must not disturb the kept ones: 4200 + 145 gives the 4345 expected
    // below.
    player.coins += 145;
    SaveData::PlayerData copy = player;  // records copy with what they keep
    auto bytes = SaveData::encode(copy);
    EXPECT_EQ(rootMembers(bytes), (json{{"coins", "4345"},
                                        {"skinColorValue", "0.25"},
                                        {"hairColorValue", "0.75"},
                                        {"gems", "7"},
                                        {"hatName", "tricorn"},
                                        {"unlockedHats", {3, 1, 4}},
                                        {"wornHats", {3, 1, 4}}}));
    // Today's members first, then the kept ones in the order they came.
    EXPECT_EQ(memberOrder(bytes), (std::vector<std::string>{"coins", "skinColorValue", "hairColorValue", "gems",
                                                            "hatName", "unlockedHats", "wornHats"}));
    // The two members that shared one list still share it.
    SaveData::VersionDeserializationBinder binder;
    // The nodes are compared by address, so both must come from this one document. Equal contents
    // in two separate lists would not pass.
    th::nrbf::Document doc = th::nrbf::read(bytes, &binder);
    EXPECT_EQ(doc.root()->findMember("unlockedHats")->value.node, doc.root()->findMember("wornHats")->value.node);
    // Read again, the record keeps them still.
    EXPECT_EQ(SaveData::encode(SaveData::decode<SaveData::PlayerData>(bytes)), bytes);
}

/// A collective-score stream whose outer list counts `size` rows in an array
/// of `slots` null slots.
std::vector<std::uint8_t> tableWithNullSlots(std::int32_t size, std::size_t slots) {
    using namespace th::nrbf;
    // Built by hand so that the count and the array can contradict each other. The count goes into
    // _size and the slots into _items, as in the library's own list class.
    Document doc;
    Node& root = doc.addObject("SaveData.CorvaneCollectiveScores", SaveData::LibraryName);
    doc.setRoot(&root);
    Node& items = doc.addArray(TypeInfo::systemClass(int32ListClass()));
    // Each slot is null, so a row that the count includes is a null row, and a slot beyond the
    // count is spare.
    items.elements.assign(slots, Value::null());
    Node& outer = doc.addObject(int32ListListClass(), "");
    outer.addMember("_items", TypeInfo::systemClass(int32ListClass() + "[]"), Value::ref(items));
    outer.addMember("_size", TypeInfo::primitiveOf(PrimitiveType::Int32), Value::of(Primitive::int32(size)));
    outer.addMember("_version", TypeInfo::primitiveOf(PrimitiveType::Int32), Value::of(Primitive::int32(0)));
    root.addMember("corvaneCollectiveScores", TypeInfo::systemClass(outer.className), Value::ref(outer));
    return write(doc);
}

TEST(SaveDataDecode, RejectsListsWhoseCountPassesTheirArrayAndNullRows) {
    struct Case {
        std::int32_t size;
        std::size_t slots;
        const char* message;
    } cases[] = {
        {2, 1, "counts 2 values but its array holds 1"},
        {-1, 1, "negative"},
        {1, 3, "row 0: the row is null"},
    };
    // A count of 2 over one slot would read past the array, and -1 is no count at all. With a
    // count of 1 over three slots the count itself is valid, but row 0 lies within it and is null.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            SaveData::decode<SaveData::CorvaneCollectiveScores>(tableWithNullSlots(c.size, c.slots));
            ADD_FAILURE() << "decoded";
        } catch (const th::nrbf::FormatError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    // Null slots past the count are the spare capacity of a list.
    auto spare = SaveData::decode<SaveData::CorvaneCollectiveScores>(tableWithNullSlots(0, 3));
    // The list is present but has no rows; following the optional here relies on it being set.
    EXPECT_TRUE(spare.corvaneCollectiveScores->empty());
}

// --- save and load in the persistent folder ---

// Save and Load keep their state in the engine, as in the game.
class SaveLoadTest : public th::test::SaveFolderTest {
protected:
    // An optional, so that a test can destroy the engine and build another within one test, which
    // stands for quitting and starting the game again.
    std::optional<th::Engine> engine{std::in_place};
};

TEST_F(SaveLoadTest, CurrentFilePathsStartAsTheFileNamesInEveryRun) {
    // The function returns a reference, so assigning to it changes the path that later Save and
    // Load calls use, until the engine is replaced.
    SaveData::SaveLoadPlayerData::currentFilePath() = "Other.gd";
    engine.reset();
    engine.emplace();  // the next run
    EXPECT_EQ(SaveData::SaveLoadPlayerData::currentFilePath(), "PlayerData3.gd");
    EXPECT_EQ(SaveData::SaveLoadCorvaneLevelScores::currentFilePath(), "CorvaneScores3.gd");
    EXPECT_EQ(SaveData::SaveLoadCorvaneCollectiveScores::currentFilePath(), "CorvaneCollectiveScores3.gd");
    EXPECT_EQ(SaveData::SaveLoadCorvaneTutorial::currentFilePath(), "CorvaneTutorial3.gd");
}

TEST_F(SaveLoadTest, LoadWithoutFileGivesNewRecordAndCreatesNothing) {
    auto player = SaveData::SaveLoadPlayerData::Load();
    EXPECT_FALSE(player.loaded);
    EXPECT_EQ(player.coins, 0);
    EXPECT_EQ(player.skinColorValue, 0.0f);
    EXPECT_FALSE(SaveData::SaveLoadCorvaneLevelScores::Load().corvaneLevelScores.has_value());
    EXPECT_FALSE(SaveData::SaveLoadCorvaneCollectiveScores::Load().corvaneCollectiveScores.has_value());
    auto tutorial = SaveData::SaveLoadCorvaneTutorial::Load();
    // Any flag set or any message number other than 0 makes the expression true, so one check
    // covers the whole record.
    EXPECT_FALSE(tutorial.loaded || tutorial.corvaneTutorialEnabled || tutorial.corvaneTutorialMessageAt);
    EXPECT_TRUE(th::test::filesIn(folder).empty());
    // A first start without a save file is normal and must not leave a warning.
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SaveLoadTest, LoadedComesFromReadingNotFromTheFile) {
    SaveData::CorvaneTutorial zero;
    // Set before saving to show that the flag does not reach the file: the bytes below equal those
    // of a record where it was never set.
    zero.loaded = true;
    ASSERT_TRUE(SaveData::SaveLoadCorvaneTutorial::Save(zero));
    EXPECT_EQ(readBytes(file("CorvaneTutorial3.gd")), SaveData::encode(SaveData::CorvaneTutorial{}));
    auto read = SaveData::SaveLoadCorvaneTutorial::Load();
    EXPECT_TRUE(read.loaded);
    EXPECT_EQ(read.corvaneTutorialMessageAt, 0);
}

TEST_F(SaveLoadTest, SavingTwiceLeavesOnlyTheSecondRecord) {
    SaveData::CorvaneCollectiveScores big;
    // The large record goes first. If the second save only wrote over the beginning of the file,
    // the rest of the seven rows would remain and the byte comparison would fail.
    big.corvaneCollectiveScores = std::vector<std::vector<std::int32_t>>(7, {1, 2, 3, 4, 5, 15});
    SaveData::CorvaneCollectiveScores small;
    // Gives a list that is present and empty; without emplace the record would have no list.
    small.corvaneCollectiveScores.emplace();
    ASSERT_TRUE(SaveData::SaveLoadCorvaneCollectiveScores::Save(big));
    ASSERT_TRUE(SaveData::SaveLoadCorvaneCollectiveScores::Save(small));
    EXPECT_EQ(readBytes(file("CorvaneCollectiveScores3.gd")), SaveData::encode(small));
    EXPECT_EQ(th::test::filesIn(folder), std::vector<std::string>{"CorvaneCollectiveScores3.gd"});  // no temporary left
    EXPECT_TRUE(SaveData::SaveLoadCorvaneCollectiveScores::Load().corvaneCollectiveScores->empty());
}

TEST_F(SaveLoadTest, ReassignedCurrentFilePathIsUsed) {
    SaveData::SaveLoadPlayerData::currentFilePath() = "Other.gd";
    SaveData::PlayerData p;
    p.coins = 42;
    EXPECT_TRUE(SaveData::SaveLoadPlayerData::Save(p));
    EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, 42);
    // The default file name must not turn up beside the reassigned one.
    EXPECT_EQ(th::test::filesIn(folder), std::vector<std::string>{"Other.gd"});
}

TEST_F(SaveLoadTest, UnreadableFileIsKeptAsideAndTheGameGoesOnWithANewRecord) {
    auto good = SaveData::encode(SaveData::PlayerData{});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
        {"empty", {}},
        {"foreign bytes", {'{', '"', 'c', 'o', 'i', 'n', 's', '"', ':', '1', '}'}},
        {"root of another class", SaveData::encode(SaveData::CorvaneTutorial{})},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The files set aside in earlier passes stay in the folder, so each pass must get the next
        // free number: damaged-1 for the first, damaged-4 for the last.
        ++n;
        logLines.clear();
        writeBytes(file("PlayerData3.gd"), c.bytes);
        auto record = SaveData::SaveLoadPlayerData::Load();
        EXPECT_FALSE(record.loaded);
        EXPECT_EQ(record.coins, 0);
        std::string aside = "PlayerData3.gd.damaged-" + std::to_string(n);
        // The damaged bytes are kept unchanged, so nothing that might still be recovered is lost.
        EXPECT_EQ(readBytes(file(aside)), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(file("PlayerData3.gd")));
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_THAT(logLines[0], HasSubstr(file("PlayerData3.gd")));
        EXPECT_THAT(logLines[0], HasSubstr(aside));
    }
    // The next save creates a fresh file next to the kept ones.
    SaveData::PlayerData p;
    p.coins = 5;
    EXPECT_TRUE(SaveData::SaveLoadPlayerData::Save(p));
    EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, 5);
    // Four files set aside and the fresh save.
    EXPECT_EQ(th::test::filesIn(folder).size(), 5u);
}

TEST_F(SaveLoadTest, UnreadableFileThatCannotBeMovedIsNeverOverwritten) {
    std::vector<std::uint8_t> damaged{0, 1, 2, 3};
    writeBytes(file("CorvaneTutorial3.gd"), damaged);
    // Takes up the names from 1 to 1000, so that Load finds no name to move the damaged file to
    // and has to leave it in place.
    for (int n = 1; n <= 1000; ++n) writeBytes(file("CorvaneTutorial3.gd.damaged-" + std::to_string(n)), {});
    EXPECT_FALSE(SaveData::SaveLoadCorvaneTutorial::Load().loaded);
    SaveData::CorvaneTutorial t;
    t.corvaneTutorialEnabled = true;
    // Saving is refused because it would replace the only copy of the damaged data.
    EXPECT_FALSE(SaveData::SaveLoadCorvaneTutorial::Save(t));
    EXPECT_EQ(readBytes(file("CorvaneTutorial3.gd")), damaged);
    // Once a name is free the save goes through and the damaged file is kept.
    std::filesystem::remove(file("CorvaneTutorial3.gd.damaged-17"));
    // Save tries again to move the file, so it recovers without another Load and without a
    // restart. It finds the one gap at 17 although higher numbers are taken.
    EXPECT_TRUE(SaveData::SaveLoadCorvaneTutorial::Save(t));
    EXPECT_EQ(readBytes(file("CorvaneTutorial3.gd.damaged-17")), damaged);
    EXPECT_TRUE(SaveData::SaveLoadCorvaneTutorial::Load().corvaneTutorialEnabled);
}

TEST_F(SaveLoadTest, FailedSaveReportsOnScreenAndLeavesTheOldFile) {
    SaveData::PlayerData first;
    first.coins = 1;
    ASSERT_TRUE(SaveData::SaveLoadPlayerData::Save(first));
    EXPECT_EQ(engine->notice(), "");
    SaveData::PlayerData second;
    second.coins = 2;
    {
        // The limit holds only within this block, so the file is writable again before the checks
        // that follow.
        th::test::FileSizeLimit full(8);  // the disk is full
        EXPECT_FALSE(SaveData::SaveLoadPlayerData::Save(second));
    }
    EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, 1);
    // Checked before the next failing save, which is expected to fail as well and could add a line
    // of its own.
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_THAT(logLines[0], HasSubstr("PlayerData3.gd"));
    EXPECT_THAT(engine->notice(), HasSubstr("Progress could not be saved"));
    EXPECT_FALSE(SaveData::SaveLoadPlayerData::Save("no-such-folder/PlayerData3.gd", second));
    // The notice goes after a few seconds.
    for (int i = 0; i < 10; ++i) engine->runFrame({}, 1.0);
    EXPECT_EQ(engine->notice(), "");
}

TEST_F(SaveLoadTest, AFileOfABuildWithAMemberFewerKeepsThePlayersCoins) {
    writeBytes(file("PlayerData3.gd"), streamWith("SaveData.PlayerData", [](th::nrbf::SerializationInfo& i) {
                   i.addInt32("coins", 4200);
                   i.addSingle("skinColorValue", 0.5f);
               }));
    auto player = SaveData::SaveLoadPlayerData::Load();
    EXPECT_TRUE(player.loaded);
    EXPECT_EQ(player.coins, 4200);
    // The message after << is evaluated only when the check fails, and then there is a first line;
    // on success the empty list is not indexed.
    EXPECT_TRUE(logLines.empty()) << logLines[0];
    // The shorter file counts as readable, so it is not set aside as damaged.
    EXPECT_EQ(th::test::filesIn(folder), std::vector<std::string>{"PlayerData3.gd"});
}

TEST_F(SaveLoadTest, SavingOverANewerBuildsFileKeepsWhatThisBuildDoesNotKnow) {
    const json kept = {{"gems", "7"}, {"hatName", "tricorn"}, {"unlockedHats", {3, 1, 4}}, {"wornHats", {3, 1, 4}}};
    auto keptIn = [&](const std::string& name) {
        // Not const on purpose: looking up a missing key then adds a null, which compares unequal
        // to the kept value and makes the check fail in an orderly way.
        json members = rootMembers(readBytes(file(name)));
        for (const auto& [key, value] : kept.items()) {
            if (members[key] != value) return false;
        }
        return true;
    };
    // Read, changed and saved (the reward at the end of a level).
    writeBytes(file("PlayerData3.gd"), newerPlayerData());
    // Here the loaded record itself carries the unknown members into the save.
    auto player = SaveData::SaveLoadPlayerData::Load();
    player.coins += 10;
    ASSERT_TRUE(SaveData::SaveLoadPlayerData::Save(player));
    EXPECT_TRUE(keptIn("PlayerData3.gd"));
    EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, 4210);
    // A new record saved over it (the avatar menu writes one).
    SaveData::PlayerData fresh;
    // This record was never loaded and carries no unknown members, so Save has to take them from
    // the file it replaces. For members both sides know, the new record wins: coins becomes 99 and
    // not 4210.
    fresh.coins = 99;
    ASSERT_TRUE(SaveData::SaveLoadPlayerData::Save(fresh));
    EXPECT_TRUE(keptIn("PlayerData3.gd"));
    EXPECT_EQ(rootMembers(readBytes(file("PlayerData3.gd")))["coins"], "99");
    EXPECT_TRUE(logLines.empty());
}

TEST_F(SaveLoadTest, AKeptMemberThatCannotBeWrittenAgainIsGivenUpNotTheRecord) {
    // Player data with a member "grid" holding a 2 x 3 array, which the
    // reader takes and our writer does not write.
    th::test::StreamBuilder s;
    s.header().library(2, SaveData::LibraryName);
    s.u8(5).i32(1).str("SaveData.PlayerData").i32(2).str("coins").str("grid").raw({0, 2}).u8(8).i32(2);
    s.i32(4200).u8(9).i32(3);
    s.u8(7).i32(3).u8(2).i32(2).i32(2).i32(3).u8(0).u8(8);
    // The 2 x 3 array needs six values.
    for (int i = 0; i < 6; ++i) s.i32(i);
    s.end();
    writeBytes(file("PlayerData3.gd"), s.bytes);
    auto player = SaveData::SaveLoadPlayerData::Load();
    EXPECT_EQ(player.coins, 4200);
    EXPECT_EQ(player.unknownMembers.names(), std::vector<std::string>{"grid"});
    player.coins += 10;
    // Given the choice between losing grid and losing the new coin balance, the save drops grid:
    // 4200 + 10 is stored, and the log names the member that was given up.
    EXPECT_TRUE(SaveData::SaveLoadPlayerData::Save(player));
    EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, 4210);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_THAT(logLines[0], HasSubstr("without the members this build does not know (grid)"));
}

TEST_F(SaveLoadTest, ARecordTheReaderWouldRefuseIsNotWritten) {
    SaveData::CorvaneLevelScores before;
    before.corvaneLevelScores = std::vector<std::int32_t>{1, 2};
    ASSERT_TRUE(SaveData::SaveLoadCorvaneLevelScores::Save(before));
    const auto old = readBytes(file("CorvaneScores3.gd"));
    // 1,100,000 values of four bytes are 4,400,000 bytes, above the limit of 4,194,304.
    SaveData::CorvaneLevelScores huge;  // 4.4 MB: over the size a save file may have
    huge.corvaneLevelScores = std::vector<std::int32_t>(1'100'000, 7);
    SaveData::CorvaneCollectiveScores many;  // small, but more lists than a stream may hold
    many.corvaneCollectiveScores = std::vector<std::vector<std::int32_t>>(40'000);
    std::string error;
    // This function hands its reason back in error and adds no log line, so the single line
    // counted below comes from the Save call.
    EXPECT_FALSE(SaveData::writeRecordFile(file("CorvaneScores3.gd"), huge, error));
    EXPECT_THAT(error, HasSubstr("more than the 4194304 a save file may hold"));
    EXPECT_FALSE(SaveData::writeRecordFile(file("CorvaneCollectiveScores3.gd"), many, error));
    EXPECT_THAT(error, HasSubstr("would not read back"));
    EXPECT_FALSE(SaveData::SaveLoadCorvaneLevelScores::Save(huge));
    EXPECT_EQ(readBytes(file("CorvaneScores3.gd")), old);
    // The refused collective scores leave neither a file nor a temporary one behind.
    EXPECT_EQ(th::test::filesIn(folder), std::vector<std::string>{"CorvaneScores3.gd"});
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_THAT(logLines[0], HasSubstr("cannot save " + file("CorvaneScores3.gd")));
}

TEST_F(SaveLoadTest, SaveKeepsAnUnreadableFileAsideThoughThisRunNeverLoadedIt) {
    writeBytes(file("CorvaneTutorial3.gd"), {0, 1, 2, 3});
    SaveData::CorvaneTutorial t;
    t.corvaneTutorialMessageAt = 2;
    // Save looks at the file already in place by itself, so the damaged bytes survive even when no
    // Load came first.
    ASSERT_TRUE(SaveData::SaveLoadCorvaneTutorial::Save(t));
    EXPECT_EQ(readBytes(file("CorvaneTutorial3.gd.damaged-1")), (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(SaveData::SaveLoadCorvaneTutorial::Load().corvaneTutorialMessageAt, 2);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_THAT(logLines[0], HasSubstr("kept as " + file("CorvaneTutorial3.gd.damaged-1")));
}

TEST_F(SaveLoadTest, AFifoInPlaceOfASaveIsSetAsideWithoutWaiting) {
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a loader
    // that simply opened the path would hang here.
    ASSERT_EQ(::mkfifo(file("CorvaneScores3.gd").c_str(), 0644), 0);
    EXPECT_FALSE(SaveData::SaveLoadCorvaneLevelScores::Load().loaded);  // returns at once
    EXPECT_TRUE(std::filesystem::is_fifo(file("CorvaneScores3.gd.damaged-1")));
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_THAT(logLines[0], HasSubstr("not a regular file"));
}

TEST_F(SaveLoadTest, ALevelsRewardKeepsAFullPurseFull) {
    SaveData::PlayerData rich;
    // The balance already has the largest 32-bit value, so a plain addition of 145 would overflow.
    rich.coins = std::numeric_limits<std::int32_t>::max();
    ASSERT_TRUE(SaveData::SaveLoadPlayerData::Save(rich));
    auto* manager = th::world().create("Game Manager")->addComponent<GameManager>();
    manager->RewardPlayer(145);
    EXPECT_EQ(SaveData::SaveLoadPlayerData::Load().coins, std::numeric_limits<std::int32_t>::max());
}

TEST(SaveDataCoins, RewardsSaturateAtTheEdgesOfTheStoredBalance) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t balance;
        // Wider than the balance, so that a reward which does not fit 32 bits, such as 1 << 40,
        // can be passed without being cut first.
        std::int64_t reward;
        std::int32_t expected;
    } cases[] = {
        {10, 145, 155},       {kMax, 145, kMax}, {kMax - 5, 10, kMax},
        {kMin, -1, kMin},     {-5, 3, -2},       {0, std::int64_t{1} << 40, kMax},
        {kMax, -1, kMax - 1},
    };
    // Results within the range are exact, as -5 + 3 = -2; kMax - 5 + 10 would pass the top by 5
    // and stops at kMax. A full balance is not stuck: a reward of -1 still lowers it.
    for (const auto& c : cases)
        EXPECT_EQ(SaveData::addCoins(c.balance, c.reward), c.expected) << c.balance << " + " << c.reward;
}

// --- JSON form ---

TEST(SaveDataJson, RoundTripsEveryRecord) {
    SaveData::PlayerData p;
    p.coins = -3;
    p.skinColorValue = 0.1f;
    p.hairColorValue = 1e-30f;
    SaveData::CorvaneCollectiveScores t;
    // One full row and one empty row, so that an empty row is not dropped or turned into null.
    t.corvaneCollectiveScores = {{1, 2, 3, 4, 5, 15}, {}};
    SaveData::CorvaneTutorial u;
    u.corvaneTutorialMessageAt = 9;
    u.corvaneTutorialEnabled = true;
    // The level scores are passed without a list, which covers the unset optional.
    for (const SaveData::AnyRecord& r : {SaveData::AnyRecord(p), SaveData::AnyRecord(SaveData::CorvaneLevelScores{}),
                                         SaveData::AnyRecord(t), SaveData::AnyRecord(u)}) {
        json j = SaveData::toJson(r);
        SCOPED_TRACE(j.dump());
        // Going through text and not only through the json value also tests that the printed
        // numbers read back to the same floats, down to 1e-30.
        auto back = SaveData::toJson(SaveData::fromJson(j["kind"].get<std::string>(), json::parse(j.dump())));
        EXPECT_EQ(back, j);
    }
    // Widened to double, 0.1f would print as 0.10000000149011612; the file is to show the short
    // form that still gives the same float.
    EXPECT_EQ(SaveData::toJson(p)["skinColorValue"].dump(), "0.1");
}

TEST(SaveDataJson, RejectsWhatCannotBeARecord) {
    struct Case {
        const char* kind;
        const char* text;
        const char* message;
    } cases[] = {
        {"PlayerData", R"({"coins": 1, "skinColorValue": 0})", "hairColorValue"},
        {"PlayerData", R"({"coins": 1.5, "skinColorValue": 0, "hairColorValue": 0})", "whole number"},
        {"PlayerData", R"({"coins": 2147483648, "skinColorValue": 0, "hairColorValue": 0})", "32-bit"},
        {"PlayerData", R"({"coins": 1, "skinColorValue": 1e39, "hairColorValue": 0})", "float"},
        {"PlayerData", R"({"coins": 1, "skinColorValue": 0, "hairColorValue": 0, "hat": 2})", "unknown member"},
        {"PlayerData", R"({"kind": "CorvaneTutorial", "coins": 1, "skinColorValue": 0, "hairColorValue": 0})", "kind"},
        {"CorvaneLevelScores", R"({"corvaneLevelScores": [1, "2"]})", "corvaneLevelScores[1]"},
        {"CorvaneCollectiveScores", R"({"corvaneCollectiveScores": [[1], null]})", "corvaneCollectiveScores[1]"},
        {"CorvaneTutorial", R"({"corvaneTutorialMessageAt": 1, "corvaneTutorialEnabled": 1})", "true or false"},
        {"Coins", R"({})", "unknown record kind"},
    };
    // The JSON form is stricter than the stream: a missing member is an error here, while a stream
    // without it loads with the default. The limits are tested just outside: 2147483648 is one
    // above the largest Int32, and 1e39 is beyond the range of a float.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            SaveData::fromJson(c.kind, json::parse(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            // The message must name the member or the index at fault, such as
            // corvaneLevelScores[1] for the second value.
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}

}  // namespace
