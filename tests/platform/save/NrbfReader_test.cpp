/*
 * Feeds .NET binary-format streams to th::nrbf::read and checks the tree that comes back or the
 * text of the FormatError it throws. Streams are spelled out record by record with StreamBuilder
 * where a case needs an unusual or broken layout, or loaded from the .gd files of the golden
 * folder. In a built stream the order counts: the header names the root id, a library comes before
 * the classes that use it, and a class's member values follow its layout directly.
 */
#include "platform/save/NrbfReader.h"

#include "platform/save/NrbfStreamBuilder.h"
#include "platform/save/SaveTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using th::nrbf::FormatError;
using th::nrbf::Node;
using th::nrbf::PrimitiveType;
using th::nrbf::Value;
using th::test::StreamBuilder;
using ::testing::HasSubstr;

std::vector<std::vector<std::uint8_t>> goldenStreams() {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(TARNHOLD_TEST_DIR) + "/progress/mono/golden")) {
        if (e.path().extension() == ".gd") out.push_back(th::test::readBytes(e.path().string()));
    }
    return out;
}

// Reads without a binder and hands back the exception's text. A stream that reads without
// complaint gives "no error", so a HasSubstr check on the result fails with a plain reason. Other
// exception types are not caught here.
std::string readError(const std::vector<std::uint8_t>& bytes, const th::nrbf::ReadLimits& limits = {}) {
    try {
        th::nrbf::read(bytes, nullptr, limits);
    } catch (const FormatError& e) {
        return e.what();
    }
    return "no error";
}

// Records the reader never gets from our writer: untyped class records,
// strings, object arrays, typed primitives, null runs, forward references,
// ids in any order, a library defined inside a member value.
TEST(NrbfReader, ReadsRecordsInAnyOrderWithForwardReferences) {
    StreamBuilder s;
    s.header(7).library(100, "Lib");
    // After the id, name, member count and names comes one type byte per member: 1 makes s a
    // String, 2 makes o and n Objects, 5 makes arr an Object array. The library id closes the
    // layout, and the four values follow in member order.
    s.u8(5).i32(7).str("A").i32(4).str("s").str("o").str("arr").str("n").raw({1, 2, 5, 2}).i32(100);
    s.u8(6).i32(9).str("hi");                                        // s: a string where first met
    s.u8(9).i32(20);                                                 // o: a forward reference
    s.u8(9).i32(30);                                                 // arr
    s.u8(10);                                                        // n: null
    // Top-level records now begin to settle the ids left open above. Five value records fill the
    // six slots, since the null run covers two: 1 + 1 + 2 + 1 + 1 = 6.
    s.u8(16).i32(30).i32(6);                                         // object array of 6
    s.u8(8).u8(8).i32(5);                                            //   a typed Int32
    s.u8(9).i32(9);                                                  //   the string again
    s.u8(13).u8(2);                                                  //   two nulls
    s.u8(9).i32(20);                                                 //   the object again
    s.library(101, "Other").u8(3).i32(41).str("B").i32(0).i32(101);  //   an inline object of a library defined in place
    // This layout has no type bytes, so the value must state its own type: 8 for a typed
    // primitive, 11 for Single, then the bits 0x3FC00000, which are 1.5.
    s.u8(2).i32(20).str("System.Foo").i32(1).str("x").u8(8).u8(11).i32(0x3FC00000);  // untyped system class, x = 1.5f
    s.end();

    th::nrbf::Document doc = th::nrbf::read(s.bytes);
    const Node& root = *doc.root();
    EXPECT_EQ(root.className, "A");
    EXPECT_EQ(root.library, "Lib");
    ASSERT_EQ(root.members.size(), 4u);
    const Node* str = root.findMember("s")->value.node;
    EXPECT_EQ(str->text, "hi");
    const Node* foo = root.findMember("o")->value.node;
    EXPECT_TRUE(foo->systemClass);
    EXPECT_EQ(foo->members[0].value.primitive.asSingle(), 1.5f);
    EXPECT_TRUE(root.findMember("n")->value.isNull());
    const Node& arr = *root.findMember("arr")->value.node;
    ASSERT_EQ(arr.elements.size(), 6u);
    EXPECT_EQ(arr.elements[0].primitive.asInt32(), 5);
    EXPECT_EQ(arr.elements[1].node, str);  // one node behind both references
    EXPECT_TRUE(arr.elements[2].isNull() && arr.elements[3].isNull());
    EXPECT_EQ(arr.elements[4].node, foo);
    EXPECT_EQ(arr.elements[5].node->library, "Other");
}

TEST(NrbfReader, ReadsEveryPrimitiveTypeAndMultiDimensionalArrays) {
    StreamBuilder s;
    s.header(1).library(2, "L");
    s.u8(5).i32(1).str("P").i32(12);
    for (const char* n : {"bo", "by", "ch", "de", "do", "i16", "i64", "sb", "ts", "u16", "u32", "grid"}) s.str(n);
    // One type byte per name: 0 marks a primitive, 7 a primitive array. Both need a further byte
    // naming the primitive type, and those follow as a second list.
    s.raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    s.raw({1, 2, 3, 5, 6, 7, 9, 10, 12, 14, 15, 8});  // additional info: the primitive types, then the array's
    s.i32(2);
    // Values stand in member order without record bytes, because the layout has already typed
    // them. A Char is stored as UTF-8: E2 82 AC is U+20AC, so its text is 8364. A decimal is
    // stored as a string.
    s.u8(1).u8(200).raw({0xE2, 0x82, 0xAC}).str("-12.5");                // true, 200, euro sign, decimal
    s.raw({0, 0, 0, 0, 0, 0, 0xF8, 0x3F});                               // 1.5
    s.raw({0xFE, 0xFF});                                                 // Int16 -2
    s.raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});             // Int64 -1
    s.u8(0x80).raw({1, 0, 0, 0, 0, 0, 0, 0}).raw({0xFF, 0xFF}).i32(-1);  // SByte -128, TimeSpan 1, 65535, 4294967295
    s.u8(9).i32(3);
    s.u8(7).i32(3).u8(2).i32(2).i32(2).i32(3).u8(0).u8(8);  // rectangular 2 x 3 of Int32
    for (int v = 1; v <= 6; ++v) s.i32(v);
    s.end();

    th::nrbf::Document doc = th::nrbf::read(s.bytes);
    const Node& p = *doc.root();
    std::vector<std::string> texts;
    for (const auto& m : p.members) {
        if (m.value.kind == Value::Kind::Primitive) texts.push_back(m.value.primitive.toText());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"true", "200", "8364", "-12.5", "1.5", "-2", "-1", "-128", "1", "65535",
                                               "4294967295"}));
    const Node& grid = *p.findMember("grid")->value.node;
    EXPECT_EQ(grid.lengths, (std::vector<std::int32_t>{2, 3}));
    // Elements lie flat with the last index running fastest, so index 5 is row 1, column 2 (1 * 3
    // + 2) and holds the last value.
    EXPECT_EQ(grid.elements.at(5).primitive.asInt32(), 6);
}

TEST(NrbfReader, CallsTheBinderOncePerClassLayout) {
    struct Recorder : th::nrbf::TypeBinder {
        mutable std::vector<std::pair<std::string, std::string>> calls;
        std::optional<std::string> bindToType(std::string_view library, std::string_view className) const override {
            calls.emplace_back(library, className);
            // Only the root's class gets a type. The nullopt for the two list layouts must not
            // stop the read, so an unbound class is no error.
            return className == "SaveData.CorvaneCollectiveScores" ? std::optional<std::string>("bound") : std::nullopt;
        }
    } binder;
    auto bytes = th::test::readBytes(std::string(TARNHOLD_TEST_DIR) + "/progress/mono/golden/table_seven_rows.gd");
    th::nrbf::Document doc = th::nrbf::read(bytes, &binder);
    ASSERT_EQ(binder.calls.size(), 3u);  // root, outer list, first inner list; the other six rows repeat its layout
    EXPECT_THAT(binder.calls[0].first, HasSubstr("Tarnhold, Version=0.0.0.0"));
    EXPECT_EQ(binder.calls[1].first, "");  // system classes have no library record
    EXPECT_EQ(doc.root()->boundType, "bound");
}

// The cut lengths run from 0 to size - 1, so the first case is an empty stream and the last lacks
// just the final byte. Reading the complete stream afterwards shows that the cuts, not the file,
// caused the failures.
TEST(NrbfReader, EveryCutOfAValidStreamFailsCleanly) {
    for (const auto& stream : goldenStreams()) {
        for (std::size_t n = 0; n < stream.size(); ++n) {
            std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
            EXPECT_THROW(th::nrbf::read(cut), FormatError) << "cut at byte " << n;
        }
        EXPECT_NO_THROW(th::nrbf::read(stream));
    }
}

/// A stream whose root class "R" has one member of binary type `binaryType`
/// (Object unless given) with additional type bytes `info`, holding `value`.
StreamBuilder rootWith(std::initializer_list<int> value, int binaryType = 2, std::initializer_list<int> info = {}) {
    StreamBuilder s;
    // The bytes of `info` go between the member type and library id 2, where a layout keeps them.
    // No end record is added, so callers append end() themselves. The root's id is 1, which the
    // duplicate-id case uses again.
    s.header(1).library(2, "L").u8(5).i32(1).str("R").i32(1).str("m").u8(binaryType).raw(info).i32(2);
    s.raw(value);
    return s;
}

TEST(NrbfReader, RejectsDamagedStreamsWithAClearMessage) {
    // Member m of each object holds the next one inline, so the records nest 100 deep without any
    // reference, and the final null closes the innermost. Object id 2 appears beside library id 2,
    // so the two kinds of id must not clash if this case is to reach its message.
    auto deep = [] {
        StreamBuilder s;
        s.header(1).library(2, "L");
        for (int i = 0; i < 100; ++i) s.u8(5).i32(i + 1).str("D").i32(1).str("m").u8(2).i32(2);
        s.u8(10);
        return s.end().bytes;
    };
    // The string lengths show three separate checks. FF FF FF FF 7F holds 35 one bits, too many
    // for a length. FF FF FF FF 07 is 0x7FFFFFFF, which fits 31 bits but exceeds the limit. C0 84
    // 3D is 64 + 4 * 128 + 61 * 16384 = 1,000,000, which passes the limit but is longer than the
    // stream. The rectangular array asks for 2^20 * 2^20 = 2^40 elements, a product that overflows
    // 32 bits. In the UTF-8 case C3 starts a two-byte character that 41 cannot continue.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // A part of the expected text. It tells which check fired, since a bare FormatError could
        // come from a different one.
        const char* message;
    } cases[] = {
        {"empty", {}, "the file is empty"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "no stream header"},
        {"version 2.0", StreamBuilder().u8(0).i32(1).i32(-1).i32(2).i32(0).end().bytes,
         "unsupported format version 2.0"},
        {"no message end", StreamBuilder().header().u8(6).i32(1).str("x").bytes, "ends early"},
        {"huge primitive array", StreamBuilder().header().u8(15).i32(1).i32(0x7FFFFFFF).u8(8).bytes, "over the limit"},
        {"primitive array longer than the file", StreamBuilder().header().u8(15).i32(1).i32(100000).u8(8).i32(1).bytes,
         "ends early"},
        {"negative array length", StreamBuilder().header().u8(16).i32(1).i32(-5).bytes, "negative"},
        {"huge member count", StreamBuilder().header().library(2, "L").u8(5).i32(1).str("R").i32(0x7FFFFFFF).bytes,
         "over the limit"},
        {"string length over 31 bits", StreamBuilder().header().u8(6).i32(1).raw({0xFF, 0xFF, 0xFF, 0xFF, 0x7F}).bytes,
         "does not fit 31 bits"},
        {"string longer than the file", StreamBuilder().header().u8(6).i32(1).raw({0xC0, 0x84, 0x3D}).bytes,
         "ends early"},
        {"string over the limit", StreamBuilder().header().u8(6).i32(1).raw({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).bytes,
         "over the limit"},
        {"null run past the array", StreamBuilder().header().u8(16).i32(1).i32(3).u8(13).u8(4).end().bytes,
         "passes the end"},
        {"empty null run", StreamBuilder().header().u8(16).i32(1).i32(3).u8(13).u8(0).end().bytes, "empty run"},
        {"null run in a member", rootWith({13, 2}).end().bytes, "only arrays"},
        {"undefined reference", rootWith({9, 99, 0, 0, 0}).end().bytes, "object id 99"},
        {"id defined twice", rootWith({6, 1, 0, 0, 0, 0}).end().bytes, "defined twice"},
        {"undefined library", StreamBuilder().header().u8(5).i32(1).str("R").i32(0).i32(7).end().bytes, "library id 7"},
        {"library defined twice", StreamBuilder().header().library(2, "L").library(2, "M").end().bytes,
         "defined twice"},
        {"unknown class layout", StreamBuilder().header().u8(1).i32(1).i32(5).end().bytes, "class layout id 5"},
        {"undefined root", StreamBuilder().header(3).u8(6).i32(1).str("x").end().bytes, "root object id 3"},
        {"remoting call", StreamBuilder().header().u8(21).end().bytes, "cannot stand at the top level"},
        {"unknown record", rootWith({30}).end().bytes, "cannot stand as a value"},
        {"primitive type 4", rootWith({}, 0, {4}).end().bytes, "invalid primitive type 4"},
        {"member type 9", rootWith({}, 9).end().bytes, "invalid member type 9"},
        {"rank 2 single array", StreamBuilder().header().u8(7).i32(1).u8(0).i32(2).bytes, "does not fit its kind"},
        {"rectangular array too big",
         StreamBuilder().header().u8(7).i32(1).u8(2).i32(2).i32(1 << 20).i32(1 << 20).bytes, "more than"},
        {"broken UTF-8 char", rootWith({8, 3, 0xC3, 0x41}).end().bytes, "invalid UTF-8"},
        {"nesting bomb", deep(), "nested deeper than 64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(readError(c.bytes), HasSubstr(c.message));
    }
}

TEST(NrbfReader, RepeatedLayoutsAndObjectCountsAreBounded) {
    // Ten members with long names, repeated by 100 nine-byte ClassWithId
    // records: a few kilobytes of stream that would copy 100 KB of names.
    StreamBuilder s;
    s.header(1).library(2, "L").u8(5).i32(1).str("R").i32(10);
    for (int i = 0; i < 10; ++i) s.str(std::string(100, static_cast<char>('a' + i)));
    for (int i = 0; i < 10; ++i) s.u8(2);
    s.i32(2);
    for (int i = 0; i < 10; ++i) s.u8(10);
    for (int id = 2; id < 102; ++id) {
        // Record 1 holds a new object id and then the id of the object whose layout it repeats,
        // here the root's. The new ids run from 3 to 102, and the ten nulls after each are its
        // member values.
        s.u8(1).i32(id + 1).i32(1);
        for (int i = 0; i < 10; ++i) s.u8(10);
    }
    s.end();
    EXPECT_NO_THROW(th::nrbf::read(s.bytes));  // within the default budget
    th::nrbf::ReadLimits small;
    // The 100 repeats would need 100 * 1,000 = 100,000 bytes for names alone, over this budget of
    // 65,536, although the stream itself is far smaller.
    small.maxMemory = 64 * 1024;
    EXPECT_THAT(readError(s.bytes, small), HasSubstr("bytes of memory"));

    StreamBuilder strings;
    strings.header();
    // Eleven strings against a limit of ten, so the last one is refused. The ids must differ, or
    // the duplicate check would answer first.
    for (int id = 1; id <= 11; ++id) strings.u8(6).i32(id).str("s");
    th::nrbf::ReadLimits few;
    few.maxNodes = 10;
    EXPECT_THAT(readError(strings.end().bytes, few), HasSubstr("more than 10 objects"));
}

}  // namespace
