// The sdl backend's file dialog: zenity's command line and its answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/sdl/filedialog.h"

namespace {

using Args = std::vector<std::string>;

}  // namespace

TEST(ZenityDialog, CommandLinesOfOpenAndSave) {
    struct Case {
        const char* name;
        host::FileDialogDesc desc;
        Args expected;
    };
    // A description and its pattern each end in a NUL, and the literal's own closing NUL is the
    // empty string that ends the list. The padding of the descriptions is cut off in the result.
    const char fonts[] = "Corvid Font File          \0*.TFF\0Corvid ALL Pool           \0*.TAP\0";
    // GTK patterns mind case, so each letter becomes a pair: *.Tbf turns into *.[tT][bB][fF].
    // Semicolons give way to spaces.
    const char mixed[] = "Pictures\0*.pcx; *.Tbf\0All Files\0*.*\0";
    const char noPattern[] = "Texts\0*.TXT\0Dangling\0";
    // A bar parts name and patterns in zenity's argument, so one in the description becomes a
    // slash. The digit has no case and stays bare.
    const char piped[] = "A|B\0*.A1\0";
    // Titles come in as Windows-1252 and leave as UTF-8. The literals are split after \xFC because
    // a hex escape would swallow the b and e that follow.
    Case cases[] = {
        {"open, no filter", {false, nullptr, nullptr, 0}, {"zenity", "--file-selection", "--modal"}},
        {"save with the overwrite question and a title",
         {true, "Sichern \xFC" "ber", fonts, host::OFN_LONGNAMES | host::OFN_OVERWRITEPROMPT},
         {"zenity", "--file-selection", "--modal", "--save", "--confirm-overwrite", "--title=Sichern \xC3\xBC" "ber",
          "--file-filter=Corvid Font File | *.[tT][fF][fF]", "--file-filter=Corvid ALL Pool | *.[tT][aA][pP]"}},
        {"save without the question", {true, "", nullptr, host::OFN_LONGNAMES},
         {"zenity", "--file-selection", "--modal", "--save"}},
        {"several patterns, and *.* for every name", {false, nullptr, mixed, host::OFN_FILEMUSTEXIST},
         {"zenity", "--file-selection", "--modal", "--file-filter=Pictures | *.[pP][cC][xX] *.[tT][bB][fF]",
          "--file-filter=All Files | *"}},
        {"a description without its pattern ends the list", {false, nullptr, noPattern, 0},
         {"zenity", "--file-selection", "--modal", "--file-filter=Texts | *.[tT][xX][tT]"}},
        {"zenity's separator in a description", {false, nullptr, piped, 0},
         {"zenity", "--file-selection", "--modal", "--file-filter=A/B | *.[aA]1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(host::sdl::ZenityArgs(c.desc), c.expected) << c.name;
}

TEST(ZenityDialog, AnswersBecomeWindows1252Paths) {
    struct Case { std::string utf8; bool ok; std::string path; size_t size; };
    const Case cases[] = {
        {"/home/a/Gr\xC3\xB6\xC3\x9F" "e.tff\n", true, "/home/a/Gr\xF6\xDF" "e.tff", 64},
        {"/tmp/\xE2\x82\xAC.txt\n", true, "/tmp/\x80.txt", 64},       // the euro sign is 0x80
        {"/tmp/\xE4\xB8\xAD.txt\n", false, "", 64},                    // no such character
        {"/tmp/\xC3.txt\n", false, "", 64},                            // broken UTF-8
        {"\n", false, "", 64},
        {"/tmp/abcdefgh\n", true, "/tmp/abcdefgh", 14},                // 13 characters and the NUL
        {"/tmp/abcdefghi\n", false, "", 14},                           // one too many
    };
    for (const Case& c : cases) {
        // The buffer starts without a NUL, so a refused answer reads as empty only if ZenityAnswer
        // writes the terminator itself. The closing newline needs no room.
        std::vector<char> out(c.size, 'x');
        EXPECT_EQ(host::sdl::ZenityAnswer(c.utf8, out.data(), out.size()), c.ok) << c.utf8;
        EXPECT_EQ(std::string(out.data()), c.path) << c.utf8;
    }
}
