// The service's command line: the pages allowed to call it from a browser,
// the verified-only board.
#include "service/ServiceOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace th::service::test {
namespace {

TEST(ServiceOptionsOrigins, AllowOriginIsRepeatableAndChecked) {
    std::string error;
    // Both values must be kept, in the order given; the second shows that a bracketed IPv6 host
    // with a port is accepted.
    auto o =
        parseServiceOptions({"--allow-origin", "https://a.example", "--allow-origin", "http://[::1]:8080"}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->config.allowedOrigins, (std::vector<std::string>{"https://a.example", "http://[::1]:8080"}));
    EXPECT_TRUE(parseServiceOptions({}, &error)->config.allowedOrigins.empty());
    // Each value breaks the scheme, host and optional port form in its own way: a wildcard, no
    // scheme, a trailing slash, a path, another scheme, no host, a space.
    for (const char* bad : {"*", "a.example", "https://a.example/", "https://a.example/x", "ftp://a.example",
                            "https://", "https://a b"}) {
        EXPECT_FALSE(parseServiceOptions({"--allow-origin", bad}, &error)) << bad;
        EXPECT_NE(error.find("--allow-origin"), std::string::npos) << error;
    }
}

TEST(ServiceOptionsBoard, VerifiedOnlyIsOffUnlessAsked) {
    std::string error;
    EXPECT_FALSE(parseServiceOptions({}, &error)->config.verifiedOnly);
    // The flag takes no value: what follows it is read as the next option.
    auto o = parseServiceOptions({"--verified-only", "--quiet"}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->config.verifiedOnly);
    // The help text is checked too, so the option cannot drop out of it unnoticed.
    EXPECT_NE(serviceUsage().find("--verified-only"), std::string::npos);
}

}  // namespace
}  // namespace th::service::test
