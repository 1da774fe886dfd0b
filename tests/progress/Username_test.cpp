// The device's name rules against the service's own: a name the device
// lets through is one the service takes, stored the same way.
#include "progress/Username.h"

#include <gtest/gtest.h>

#include <string>

#include "service/ServiceRules.h"

namespace {

TEST(Username, TheDeviceJudgesNamesAsTheServiceDoes) {
    // Only agreement is checked here, not which names pass. The 16 and 17 letter names differ by
    // one character, so length limits that part ways at that point would show up.
    const char* typed[] = {"Ahab",
                           "  Ahab   the  Whale ",
                           "Al",
                           "Jos\u00e9",
                           "abcdefghijklmnop",
                           "abcdefghijklmnopq",
                           "---",
                           "a.b",
                           "a\tb",
                           "",
                           "   ",
                           "Zed_2-x.y",
                           "Ahab\x7f",
                           "a  b",
                           "x;DROP"};
    for (const char* t : typed) {
        // Adds the typed text to a failure, since the assertions below don't print it.
        SCOPED_TRACE(t);
        std::string deviceWhy, serviceWhy;
        const auto device = username::normalise(t, &deviceWhy);
        const auto service = th::service::normaliseUsername(t, &serviceWhy);
        // Has to stop the test on a mismatch: the next check reads service->name whenever the
        // device accepted.
        ASSERT_EQ(device.has_value(), service.has_value());
        if (device) {
            EXPECT_EQ(*device, service->name);
        } else {
            EXPECT_EQ(deviceWhy, serviceWhy);
        }
    }
}

TEST(Username, TheDefaultNameIsNeverRegistered) {
    for (const char* t : {"Pellam", "pellam", " PELLAM "}) {
        std::string why;
        EXPECT_FALSE(username::normalise(t, &why)) << t;
        // The reason must spell the name as "Pellam" even when it was typed in another case or
        // with spaces around it.
        EXPECT_NE(why.find("Pellam"), std::string::npos) << why;
    }
    // One letter more makes it a different name, so a prefix match would fail here.
    EXPECT_TRUE(username::normalise("Pellamy", nullptr));
}

}  // namespace
