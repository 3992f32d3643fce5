/*
 * Shows texts of several lengths through WinInfoMsg on the headless host and reads the recorded
 * boxes to see where a text is cut.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/headless/headless.h"
#include "platform/WinInfoMsg.h"

TEST(WinInfoMsg, BoundsTheTextAt255Characters) {
    ::setenv("LUMENFALL_HOST", "headless", 1);
    ASSERT_TRUE(host::Init());
    // A text of 256 characters gives two boxes: the complaint first, then its first 255
    // characters.
    struct { size_t length; size_t boxes; } cases[] = {{10, 1}, {255, 1}, {256, 2}, {400, 2}};
    for (const auto& c : cases) {
        host::headless::Reset();
        std::string text(c.length, 'x');
        EXPECT_EQ(WinInfoMsg("%s", text.c_str()), host::IDOK);
        const auto& boxes = host::headless::Boxes();
        ASSERT_EQ(boxes.size(), c.boxes) << c.length;
        if (c.boxes == 2) EXPECT_EQ(boxes[0].text, "WinInfoMsg: StringTooLarge");
        EXPECT_EQ(boxes.back().caption, "INFO");
        EXPECT_EQ(boxes.back().text, std::string(c.length > 255 ? 255 : c.length, 'x'));
    }
    host::Quit();
}
