/*
 * Checks the rules that turn posted text into a game, from the form decoder through user names and
 * numbers to readGamePost, and compares the rules' level table with the game's data files. The
 * game tests start from one valid post built by postFields and change a few fields, so the
 * accepted and refused tables together mark both sides of a limit. Refusals have to come with a
 * reason wherever the error text is examined. The last test reads scenes and tower templates from
 * the source tree, so an edit to that data can fail it without any change to the rules.
 */
#include "service/ServiceRules.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "progress/HighScores.h"

namespace th::service {
namespace {

TEST(ServiceForm, DecodesFieldsAndRefusesWhatIsMalformed) {
    std::string error;
    // Fields are split before they are decoded: %26 becomes an ampersand inside the name instead
    // of starting a new field. A plus sign becomes a space, and %C3%B6 the two UTF-8 bytes of "ö".
    auto f = parseForm("a=1&name=Ann+%26+B%C3%B6&empty=", &error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(*f, (FormFields{{"a", "1"}, {"name", "Ann & Bö"}, {"empty", ""}}));
    // An empty body is valid and gives an empty list, which is not the same as a refusal.
    EXPECT_TRUE(parseForm("", &error)->empty());
    // Refused are a field without "=", an empty name, broken escapes, a repeated name and control
    // characters, the last case being U+0085 in UTF-8. %FF is never valid UTF-8, %C0%AF is an
    // overlong "/", and %ED%A0%80 encodes a surrogate.
    const char* bad[] = {"a",     "a=1&b", "=1",    "a=%4",     "a=%zz",       "a=1&a=2",
                         "a=%00", "a=%0A", "a=%FF", "a=%C0%AF", "a=%ED%A0%80", "a=%C2%85"};
    for (const char* text : bad) EXPECT_FALSE(parseForm(text, &error)) << text;
}

TEST(ServiceUsername, TrimsFoldsAndChecksLengthAndAlphabet) {
    // Names of 3 to 16 characters pass, counted after trimming and folding: "   a b  " shrinks to
    // "a b" and just fits. Inner runs of spaces become one, but a tab is refused, and so is "---",
    // although hyphens are allowed within a name.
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
    // `name` keeps the spelling as typed while `key` is in lower case, so "Ahab" and "AhAb" share
    // the key "ahab". The error pointer may be null.
    EXPECT_EQ(normaliseUsername("AhAb", nullptr)->key, "ahab");
}

TEST(ServiceCount, WholeNonNegative32BitNumbersOnly) {
    EXPECT_EQ(readCount("0"), 0);
    EXPECT_EQ(readCount("2147483647"), 2147483647);
    // The whole text must be digits: signs, blanks, fractions, exponents and hex are refused.
    // 2147483648 is one past the largest 32-bit value and has to be refused, not wrapped.
    for (const char* t : {"", "-1", "+1", "1.0", "1e3", " 7", "0x10", "2147483648", "99999999999"}) {
        EXPECT_EQ(readCount(t), std::nullopt) << t;
    }
    // Bonus and final score may be below zero.
    EXPECT_EQ(readInteger("-1030"), -1030);
    // Both ends of the signed 32-bit range are accepted; -2147483649 in the list below is the
    // first value outside it.
    EXPECT_EQ(readInteger("-2147483648"), -2147483648LL);
    EXPECT_EQ(readInteger("2147483647"), 2147483647);
    for (const char* t : {"", "-", "--1", "+1", "-2147483649", "- 1", "-1.5", "1-"}) {
        EXPECT_EQ(readInteger(t), std::nullopt) << t;
    }
}

/// A posted game's fields: open waters, 5 waves in 200 s, 30 hits of 40
/// taps, score 2000 and the bonus those give, 700; `changes` replace fields.
FormFields postFields(std::vector<std::pair<std::string, std::string>> changes = {}) {
    // `final_score` is not recomputed from the other fields. A case that changes `score` or
    // `bonus` has to bring a matching final score, or it is refused for the sum and not for the
    // rule it is about.
    FormFields f = {{"device_uid", "0123456789abcdef"},
                    {"username", "Ahab"},
                    {"platform", "Linux"},
                    {"game_sid", "tarnhold"},
                    {"mode", "corvane"},
                    {"level", "7"},
                    {"score", "2000"},
                    {"wave", "5"},
                    {"seconds", "200"},
                    {"taps", "40"},
                    {"hits", "30"},
                    {"bonus", "700"},
                    {"final_score", "2700"}};
    for (auto& [name, value] : changes) {
        bool found = false;
        for (auto& [n, v] : f) {
            // Replaces the value in place, so the field order stays and no name appears twice.
            if (n == name) v = value, found = true;
        }
        // Fields without a default, such as `game_id`, are added at the end.
        if (!found) f.emplace_back(name, value);
    }
    return f;
}

TEST(ServiceGame, AcceptsWhatRealGamesPost) {
    // The final score may differ by one from score plus bonus, because each number loses its
    // fraction separately: 1700 + 671 is 2371, yet 2372 is posted. The highest score for five
    // waves and 30 hits is 6750 + 30875 + 3500 = 41125, and with the bonus of 700 that makes
    // 41825. `level` is the build index, so level 1 of the game is posted as 2.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> changes;
    } cases[] = {
        {"open waters, as the defaults", {}},
        {"final score one above the sum of the cut parts", {{"final_score", "2701"}}},
        {"final score one below", {{"final_score", "2699"}}},
        // 1700.90 + 671.16 = 2372.06 on level 1 (67 s budget) won after 29.88 s.
        {"fractions cut one by one",
         {{"level", "2"}, {"score", "1700"}, {"seconds", "29"}, {"bonus", "671"}, {"final_score", "2372"}}},
        {"won far over the time budget: bonus and final score below zero",
         {{"level", "2"}, {"score", "500"}, {"seconds", "200"}, {"bonus", "-1035"}, {"final_score", "-535"}}},
        {"a lost game has no bonus", {{"level", "6"}, {"bonus", "0"}, {"final_score", "2000"}}},
        {"a won level 5 game in its first second",
         {{"level", "6"},
          {"seconds", "0"},
          {"taps", "20"},
          {"hits", "20"},
          {"bonus", "3170"},
          {"final_score", "5170"}}},
        {"open waters, one wave", {{"wave", "1"}, {"seconds", "60"}, {"bonus", "905"}, {"final_score", "2905"}}},
        {"the defence map: towers score without taps",
         {{"level", "8"}, {"taps", "0"}, {"hits", "0"}, {"score", "40000"}, {"bonus", "0"}, {"final_score", "40000"}}},
        {"the win code's passing score on top of the hits",
         {{"taps", "0"}, {"hits", "0"}, {"score", "3500"}, {"final_score", "4200"}}},
        // 30 fast-cannon hits sinking far from the target (30 x 225), every
        // pirate five waves can send sunk whole by blasts (65 x 475) and the
        // win code's 3500.
        {"every hit and every pirate the best it can be", {{"score", "41125"}, {"final_score", "41825"}}},
        {"a name the rules refuse", {{"username", "Jos\xc3\xa9"}}},
        {"no name at all", {{"username", ""}}},
        {"a game identifier", {{"game_id", "01J9Z8-x_7Qk2mPq"}}},
    };
    for (const auto& c : cases) {
        std::string error;
        auto g = readGamePost(postFields(c.changes), &error);
        EXPECT_TRUE(g) << c.what << ": " << error;
    }
    // 64 characters is the longest game identifier accepted; 65 is among the refusals below. "-0"
    // has to read as plain zero, so the final score is the bare 2000.
    auto g = readGamePost(postFields({{"game_id", std::string(64, 'z')}, {"bonus", "-0"}, {"final_score", "2000"}}),
                          nullptr);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->gameId, std::string(64, 'z'));
    EXPECT_EQ(g->bonus, 0);
    // "Al" is one character too short. A bad name does not cost the player the game: the post is
    // accepted and the name left empty.
    EXPECT_EQ(readGamePost(postFields({{"username", "Al"}}), nullptr)->username.name, "") << "kept only when valid";
}

TEST(ServiceGame, RefusesWhatNoGameCanPost) {
    // Most cases keep the sum right so that another rule has to refuse them. The forged post adds
    // up exactly, 2147483647 + 0, and fails only because no hits in no time can earn that. 41126
    // is one above the best possible score, 2702 two away from the sum of 2700, and 41 hits one
    // more than the 40 taps.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> changes;
    } cases[] = {
        {"final score two off", {{"final_score", "2702"}}},
        {"final score far off", {{"final_score", "2147483647"}}},
        {"forged: everything in no time with no hits",
         {{"score", "2147483647"},
          {"hits", "0"},
          {"taps", "0"},
          {"seconds", "0"},
          {"bonus", "0"},
          {"final_score", "2147483647"}}},
        {"more than every hit, every pirate and the win code", {{"score", "41126"}, {"final_score", "41826"}}},
        {"a win bonus for more time than was left",
         {{"level", "2"}, {"seconds", "29"}, {"bonus", "682"}, {"final_score", "2682"}}},
        {"a win bonus for less time", {{"level", "2"}, {"seconds", "29"}, {"bonus", "668"}, {"final_score", "2668"}}},
        {"a negative bonus in good time",
         {{"level", "2"}, {"seconds", "100"}, {"bonus", "-1035"}, {"final_score", "965"}}},
        {"a bonus on the defence map", {{"level", "8"}, {"bonus", "300"}, {"final_score", "2300"}}},
        {"the open-waters bonus without a wave", {{"wave", "0"}}},
        {"the open-waters bonus below its 300", {{"bonus", "299"}, {"final_score", "2299"}}},
        {"a negative score", {{"score", "-1"}, {"final_score", "699"}}},
        {"bonus past 32 bits", {{"bonus", "-2147483649"}}},
        {"more hits than taps", {{"hits", "41"}}},
        {"taps past any cannon", {{"taps", "100000"}}},
        {"a day and more", {{"seconds", "90000"}}},
        {"a wave past any game", {{"wave", "100001"}}},
        {"an unknown level", {{"level", "9"}}},
        {"a short game identifier", {{"game_id", "123456789012345"}}},
        {"a long game identifier", {{"game_id", std::string(65, 'a')}}},
        {"a game identifier with other characters", {{"game_id", "0123456789abcdef/"}}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(readGamePost(postFields(c.changes), &error)) << c.what;
        // An empty reason counts as a failure too, so every refusal in the table must explain
        // itself.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

/// Calls `visit` on every JSON object inside `j`, `j` included.
void eachObject(const nlohmann::json& j, const std::function<void(const nlohmann::json&)>& visit) {
    // A parent is visited before what it contains. Arrays are walked through but not reported, and
    // plain values end the recursion.
    if (j.is_object()) visit(j);
    if (j.is_object() || j.is_array()) {
        for (const auto& child : j) eachObject(child, visit);
    }
}

nlohmann::json readData(const std::string& path) {
    std::ifstream in(std::string(TARNHOLD_TEST_DIR) + "/../data/" + path);
    // With exceptions turned off, a missing or broken file gives a discarded value. is_object() is
    // false for it, so the caller's check fails with a message instead of an exception.
    return nlohmann::json::parse(in, nullptr, false);
}

// The rules' table of levels is the game's own data: a level whose budget,
// kind or tower sites change must change the table too.
TEST(ServiceGame, TheLevelTableMatchesTheScenes) {
    const nlohmann::json build = readData("scenes/build.json");
    ASSERT_TRUE(build.is_object()) << "data/scenes/build.json";
    const auto& scenes = build["scenes"];
    // Runs two indexes past the last scene, so that a table entry with no scene behind it is
    // noticed. With 9 scenes it checks 0 to 10.
    for (int level = 0; level < static_cast<int>(scenes.size()) + 2; ++level) {
        SCOPED_TRACE("build index " + std::to_string(level));
        EXPECT_EQ(levelRules(level) != nullptr, isKnownLevel(level));
        // Scenes the rules do not know are passed over; the line above has already checked that
        // isKnownLevel agrees.
        if (!levelRules(level)) continue;
        // Stops before `scenes` is indexed past its end when the table has more levels than the
        // game.
        ASSERT_LT(level, static_cast<int>(scenes.size()));
        const nlohmann::json scene = readData(scenes[level].get<std::string>());
        nlohmann::json settings;
        int sites = 0;
        // One walk gathers both facts: the fields of the LevelSettings object and the number of
        // tower sites, at whatever depth they sit.
        eachObject(scene, [&](const nlohmann::json& o) {
            if (o.value("type", "") == "LevelSettings") settings = o["fields"];
            if (o.value("template", "") == "templates/defence/tower_site.json") ++sites;
        });
        // Still null when the scene holds no LevelSettings, which must fail here, before the
        // defaults below could hide it.
        ASSERT_TRUE(settings.is_object());
        const LevelRules& rules = *levelRules(level);
        // A scene that leaves out `levelType` counts as "Corvane", hence as a numbered level. Any
        // value other than the two named below is expected to be a defence map.
        const std::string type = settings.value("levelType", "Corvane");
        EXPECT_EQ(rules.kind, type == "Corvane"       ? LevelKind::Numbered
                              : type == "CorvaneOpen" ? LevelKind::OpenWaters
                                                      : LevelKind::Defence);
        // The time budget is compared for numbered levels only, so a difference on the other kinds
        // goes unreported.
        if (rules.kind == LevelKind::Numbered) {
            EXPECT_EQ(rules.maxLevelTime, settings.value("maxLevelTime", 0));
        }
        const int levelNum = settings.value("levelNum", 0);
        // The range check comes before the cast, since a negative number would turn into a huge
        // index. Levels outside the high-score table must have 0 cheat points.
        EXPECT_EQ(rules.cheatPoints, levelNum >= 0 && levelNum < HighScores::corvaneLevels
                                         ? HighScores::LevelLowest[static_cast<std::size_t>(levelNum)]
                                         : 0);
        EXPECT_EQ(rules.towerSites, sites);
    }
    // No tower fires faster than the machine gun (a gun of "None" fires
    // on every frame).
    for (const char* tower : {"templates/defence/tower1.json", "templates/defence/tower2.json"}) {
        eachObject(readData(tower), [&](const nlohmann::json& o) {
            if (o.value("type", "") == "Tower") {
                // A tower without a `gunType` counts as "Default" and passes; only an explicit
                // "None" fails.
                EXPECT_NE(o["fields"].value("gunType", "Default"), "None") << tower;
            }
        });
    }
}

}  // namespace
}  // namespace th::service
