/*
 * Checks two ways of reading JSON: filling a struct through a table of names and member pointers,
 * and picking values out of a parsed tree. Both are held to the same leniency, where an absent
 * member or one of the wrong type gives a default instead of an error. Only a text that is not one
 * whole object makes a fill fail.
 */
#include "platform/net/JsonReader.h"

#include <gtest/gtest.h>

#include <string>

namespace th {
namespace {

// "unset" and -1 occur in no input below, so a field still holding one was not written. success
// starts false, so only true proves a write.
struct Record {
    bool success = false;
    std::string message = "unset";
    int count = -1;
    float ratio = -1;
};

const JsonRecordReader<Record>& reader() {
    static const JsonRecordReader<Record> r = JsonRecordReader<Record>()
                                                  .field("success", &Record::success)
                                                  .field("message", &Record::message)
                                                  .field("count", &Record::count)
                                                  .field("ratio", &Record::ratio);
    return r;
}

TEST(JsonRecordReader, FillsFieldsOfTheSameNamesAndKeepsTheRest) {
    struct Case {
        const char* text;
        bool success;
        const char* message;
        int count;
        float ratio;
    } cases[] = {
        {R"({"success": true, "message": "hi", "count": 3, "ratio": 0.5})", true, "hi", 3, 0.5f},
        {R"({"success": true})", true, "unset", -1, -1},  // missing members keep their values
        {R"({"success": "true", "message": 7, "count": "3"})", false, "unset", -1, -1},  // other types too
        {R"({"count": 2.5, "ratio": 2})", false, "unset", -1, 2},                        // no fraction into an int
        {R"({"count": 99999999999})", false, "unset", -1, -1},                           // out of range
        {R"({"other": {"success": true}, "message": ""})", false, "", -1, -1},           // nested members are not ours
    };
    for (const auto& c : cases) {
        // Fresh for each row: a reused record would carry "hi" from the first row into the second,
        // which expects "unset".
        Record r;
        std::string error;
        ASSERT_TRUE(reader().fill(r, c.text, &error)) << c.text << ": " << error;
        EXPECT_EQ(r.success, c.success) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
        EXPECT_EQ(r.count, c.count) << c.text;
        EXPECT_FLOAT_EQ(r.ratio, c.ratio) << c.text;
    }
}

TEST(JsonRecordReader, TextThatIsNoObjectFailsWithTheReadersMessage) {
    // Broken texts and valid JSON with another kind of root must fail alike.
    for (const char* text : {"", "not json", "{\"success\": true", "[1, 2]", "\"text\"", "null", "{} trailing"}) {
        Record r;
        std::string error;
        EXPECT_FALSE(reader().fill(r, text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(r.message, "unset") << text;
    }
    // Deep nesting is read without running out of stack.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    Record r;
    std::string error;
    EXPECT_FALSE(reader().fill(r, deep, &error));
    // Parsing alone accepts this depth, so the failure above comes from the root being an array.
    EXPECT_TRUE(parseJson(deep).has_value());
}

TEST(JsonTree, MembersArraysAndTexts) {
    auto tree = parseJson(R"({"data": [{"username": "Ann", "hits": 7, "taps": "9", "ok": true, "x": null}], "n": 1})");
    ASSERT_TRUE(tree);
    const Json& data = jsonArray(*tree, "data");
    // Stops the test here if the array is empty, since data[0] needs an element.
    ASSERT_EQ(data.size(), 1u);
    const Json& entry = data[0];
    EXPECT_EQ(jsonMemberText(entry, "username"), "Ann");
    EXPECT_EQ(jsonMemberText(entry, "hits"), "7");
    EXPECT_EQ(jsonMemberText(entry, "taps"), "9");
    EXPECT_EQ(jsonMemberText(entry, "ok"), "true");
    // Null and absent both read as "", so the text alone cannot tell them apart.
    EXPECT_EQ(jsonMemberText(entry, "x"), "");
    EXPECT_EQ(jsonMemberText(entry, "missing"), "");
    EXPECT_EQ(jsonMember(entry, "missing"), nullptr);
    EXPECT_TRUE(jsonArray(*tree, "n").empty());  // not an array
    EXPECT_TRUE(jsonArray(*tree, "missing").empty());
    EXPECT_TRUE(jsonArray(data, "data").empty());  // not an object
    EXPECT_EQ(jsonMember(data, "data"), nullptr);
}

}  // namespace
}  // namespace th
