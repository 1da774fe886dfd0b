/*
 * Checks the filter in front of the browser: a table fixes which addresses pass, then a recording
 * opener shows that openUrl applies the rule before handing an address on.
 */
#include "platform/core/OpenUrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreTestSupport.h"

namespace th::test {
namespace {

TEST(OpenUrl, OnlyWebAddressesWithAHostAndNoSpacesPass) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://tarnhold.example/get-it", true},
        {"http://tarnhold.example", true},
        {"HTTPS://Tarnhold.example/a?b=c&d=e", true},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://tarnhold.example", false},
        {"--help", false},
        {"", false},
        {"https://a.example/ x", false},
        {"https://a.example/\n--x", false},
        {" https://a.example", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWebUrl(c.url), c.ok) << c.url;
}

class OpenUrlTest : public EngineTest {};

TEST_F(OpenUrlTest, RefusedAddressesNeverReachTheBrowserAndAreLogged) {
    std::vector<std::string> opened;
    // Stands in for the real opener, so no browser starts during the test.
    UrlOpener old = setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(openUrl("https://tarnhold.example/get-it"));
    EXPECT_FALSE(openUrl("file:///etc/passwd"));
    // The scheme and host are fine here; the spaces after them get it refused.
    EXPECT_FALSE(openUrl("https://x.example/;rm -rf ~"));
    setUrlOpener(old);
    EXPECT_EQ(opened, std::vector<std::string>{"https://tarnhold.example/get-it"});
    EXPECT_TRUE(logged("Refusing to open \"file:///etc/passwd\""));
}

}  // namespace
}  // namespace th::test
