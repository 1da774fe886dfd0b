/*
 * Checks the writer by its exact bytes: against files read from disk, against streams spelled out
 * with StreamBuilder, and by counting texts in the output. Trees are made through Document, which
 * creates the nodes and needs setRoot before write can succeed. Output is also read back, so that
 * the shape and sharing of nodes can be compared as well as the bytes.
 */
#include "platform/save/NrbfWriter.h"

#include "platform/save/NrbfReader.h"
#include "platform/save/NrbfStreamBuilder.h"
#include "platform/save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace th::nrbf;

// Reading a Mono-written file and writing the tree again gives Mono's bytes,
// spare list capacity, null runs, shared empty arrays and all.
TEST(NrbfWriter, WritesBackEveryMonoFileByteForByte) {
    int files = 0;
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(TARNHOLD_TEST_DIR) + "/progress/mono/golden")) {
        if (e.path().extension() != ".gd") continue;
        SCOPED_TRACE(e.path().filename().string());
        auto bytes = th::test::readBytes(e.path().string());
        EXPECT_EQ(write(read(bytes)), bytes);
        ++files;
    }
    // Keeps an emptied folder from passing the test, since the loop would then compare nothing.
    EXPECT_GE(files, 20);
}

TEST(NrbfWriter, WritesNullRunsByTheirLength) {
    // One null is record 10, a run of up to 255 is record 13 with a one-byte count, and from 256
    // on it is record 14 with a four-byte count, lowest byte first: 70000 is 0x11170, hence 70 11
    // 01 00.
    struct Case {
        std::size_t nulls;
        std::vector<std::uint8_t> records;
    } cases[] = {
        {1, {10}}, {2, {13, 2}}, {255, {13, 255}}, {256, {14, 0, 1, 0, 0}}, {70000, {14, 0x70, 0x11, 0x01, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nulls);
        Document doc;
        Node& array = doc.addArray(TypeInfo::object());
        array.elements.assign(c.nulls, Value::null());
        // A value after the nulls makes the run end inside the array instead of at its end.
        array.elements.push_back(Value::of(Primitive::int32(7)));
        doc.setRoot(&array);
        th::test::StreamBuilder expected;
        expected.header().u8(16).i32(1).i32(static_cast<std::int64_t>(c.nulls + 1));
        for (auto b : c.records) expected.u8(b);
        expected.u8(8).u8(8).i32(7).end();
        auto bytes = write(doc);
        EXPECT_EQ(bytes, expected.bytes);
        EXPECT_EQ(read(bytes).root()->elements.size(), c.nulls + 1);
    }
}

std::size_t occurrences(const std::vector<std::uint8_t>& bytes, const std::string& text) {
    std::size_t n = 0;
    // Going on one byte after a match's start, not after its end, counts overlapping matches too.
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), text.begin(), text.end())) != bytes.end(); ++it)
        ++n;
    return n;
}

TEST(NrbfWriter, RepeatsOnlyTheFirstLayoutOfAClassAndWritesStringsOnce) {
    Document doc;
    Node& root = doc.addObject("Root", "Lib");
    doc.setRoot(&root);
    Node& text = doc.addString("a text");
    // Attaching the new node is left to the caller. `root` and `text` are still used after more
    // nodes are added, so Document must keep its nodes at fixed addresses.
    auto item = [&](bool extra) -> Node& {
        Node& n = doc.addObject("Some.Item", "Lib");
        n.addMember("v", TypeInfo::primitiveOf(PrimitiveType::Int32), Value::of(Primitive::int32(1)));
        if (extra) n.addMember("w", TypeInfo::primitiveOf(PrimitiveType::Int32), Value::of(Primitive::int32(2)));
        n.addMember("t", TypeInfo{BinaryType::String, PrimitiveType::Null, {}, {}}, Value::ref(text));
        return n;
    };
    // The differing third item comes before the fourth on purpose: a writer that compared only
    // with the latest layout would write the fourth in full, and "Some.Item" would occur 3 + 4 = 7
    // times.
    for (bool extra : {false, false, true, false}) {
        Node& n = item(extra);
        root.addMember("i" + std::to_string(root.members.size()),
                       TypeInfo{BinaryType::Class, PrimitiveType::Null, n.className, "Lib"}, Value::ref(n));
    }
    auto bytes = write(doc);
    // Items 1, 2 and 4 share one layout; item 3 differs and is written in full.
    EXPECT_EQ(occurrences(bytes, "Some.Item"), 2u + 4u);  // four member types name it too
    EXPECT_EQ(occurrences(bytes, "a text"), 1u);
    EXPECT_EQ(occurrences(bytes, "Lib"), 1u);

    Document back = read(bytes);
    const Node* first = back.root()->members[0].value.node;
    const Node* fourth = back.root()->members[3].value.node;
    EXPECT_EQ(first->findMember("t")->value.node, fourth->findMember("t")->value.node);
    EXPECT_EQ(back.root()->members[2].value.node->members.size(), 3u);
    EXPECT_EQ(write(back), bytes);
}

TEST(NrbfWriter, RefusesTreesItCannotWrite) {
    Document empty;
    EXPECT_THROW(write(empty), FormatError);
    Document doc;
    Node& root = doc.addObject("R", "L");
    doc.setRoot(&root);
    // Int32 and Single are both four bytes wide, so without a type check 1.0f would go out as
    // 0x3F800000 and read back as 1065353216 coins.
    root.addMember("coins", TypeInfo::primitiveOf(PrimitiveType::Int32), Value::of(Primitive::single(1.0f)));
    EXPECT_THROW(write(doc), FormatError);
}

}  // namespace
