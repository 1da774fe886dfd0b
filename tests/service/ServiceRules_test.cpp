/*
 * Feeds literal text to the three text rules of the service and compares what comes back: a form
 * body split into decoded fields, a player name brought to its stored form, and a count read as a
 * 32-bit number. Good input must give the exact value and bad input an empty optional. The tests
 * share no state and need no database or running service.
 */
#include "service/ServiceRules.h"

#include <gtest/gtest.h>

namespace th::service {
namespace {

TEST(ServiceForm, DecodesFieldsAndRefusesWhatIsMalformed) {
    std::string error;
    auto f = parseForm("a=1&name=Ann+%26+B%C3%B6&empty=", &error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(*f, (FormFields{{"a", "1"}, {"name", "Ann & Bö"}, {"empty", ""}}));
    EXPECT_TRUE(parseForm("", &error)->empty());
    // Refused here are a field without "=", an empty key, cut or non-hex escapes, a repeated key,
    // control characters (%C2%85 is U+0085) and invalid UTF-8: %C0%AF is an overlong "/",
    // %ED%A0%80 a surrogate.
    const char* bad[] = {"a",     "a=1&b", "=1",    "a=%4",     "a=%zz",       "a=1&a=2",
                         "a=%00", "a=%0A", "a=%FF", "a=%C0%AF", "a=%ED%A0%80", "a=%C2%85"};
    for (const char* text : bad) EXPECT_FALSE(parseForm(text, &error)) << text;
}

TEST(ServiceUsername, TrimsFoldsAndChecksLengthAndAlphabet) {
    // Length counts after trimming and joining spaces: 3 and 16 characters pass, 2 and 17 do not.
    const struct {
        const char* raw;
        const char* name;  // nullptr: refused
    } cases[] = {
        {"Ahab", "Ahab"},
        {"  Ahab  ", "Ahab"},
        {"Ahab   the  Bold", "Ahab the Bold"},
        {"pip_2.0-x", "pip_2.0-x"},
        {"abc", "abc"},
        {"sixteen_chars_ok", "sixteen_chars_ok"},
        {"ab", nullptr},
        {"   a b  ", "a b"},
        {"seventeen_chars_x", nullptr},
        {"---", nullptr},
        {"O'Brien", nullptr},
        {"Zoë", nullptr},
        {"x;DROP", nullptr},
        {"tab\there", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        std::string error;
        auto u = normaliseUsername(c.raw, &error);
        if (c.name) {
            ASSERT_TRUE(u) << c.raw << ": " << error;
            EXPECT_EQ(u->name, c.name);
        } else {
            EXPECT_FALSE(u) << c.raw;
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_EQ(normaliseUsername("AhAb", nullptr)->key, "ahab");
}

TEST(ServiceCount, WholeNonNegative32BitNumbersOnly) {
    EXPECT_EQ(readCount("0"), 0);
    EXPECT_EQ(readCount("2147483647"), 2147483647);
    // 2147483648 is one more than a signed 32-bit number holds.
    for (const char* t : {"", "-1", "+1", "1.0", "1e3", " 7", "0x10", "2147483648", "99999999999"}) {
        EXPECT_EQ(readCount(t), std::nullopt) << t;
    }
}

}  // namespace
}  // namespace th::service
