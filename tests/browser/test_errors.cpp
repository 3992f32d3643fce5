/*
 * Checks the message texts of CError and CInfo, the boxes their Report raises, and the string
 * table lookup. The kind picks the wording, the context is put into it, and Report shows the same
 * text in a box that the fake host records for the test to read back.
 */
#include <gtest/gtest.h>

#include "browser_test_util.h"
#include "model/Error.h"
#include "model/Info.h"
#include "model/StringTable.h"

// The two classes number their kinds separately: kind 0 is "Out of memory" as an error but
// "Couldn't read" as an info, so the flag has to pick the class. A context of "DUMMY" is left out
// of the text, and a kind outside the known ones gives a fixed text without the context.
TEST(BrowserErrors, ReportTextsByKind) {
    struct Case {
        bool error;
        int kind;
        const char* context;
        const char* text;
    } cases[] = {
        {true, 0, "CDatabase::AppendEntry", "Out of memory: CDatabase::AppendEntry !"},
        {true, 1, "CYourSystem::ReadData #02", "Internal error: CYourSystem::ReadData #02 !"},
        {true, 1, "DUMMY", "Internal error: !"},
        {true, 5, "anything", "Undefined error !"},
        {false, 0, "/run/Data/log.blf", "Couldn't read: /run/Data/log.blf !"},
        {false, 1, "/run/Data/Database.ldb", "Couldn't write: /run/Data/Database.ldb !"},
        {false, 2, "Not supported version of database file", "Database: Not supported version of database file !"},
        {false, 3, "x", "System analyse: x !"},
        {false, 7, "x", "Undefined info !"},
        {false, 0, "DUMMY", "Couldn't read: !"},
    };
    for (const Case& c : cases) {
        std::string text = c.error ? CError(c.kind, c.context).Text() : CInfo(c.kind, c.context).Text();
        EXPECT_EQ(text, c.text) << c.kind << " " << c.context;
    }
}

TEST(BrowserErrors, BoxesCarryTheTitleAndTheirIcon) {
    // Clears the boxes recorded so far, so the count of two below belongs to this test alone.
    browser_test::StartHost();
    CError(1, "CMainDLG::OnPaint").Report();
    CInfo(2, GetString(IDS_MAX_ENTRIES)).Report();
    const auto& boxes = browser_test::Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Tallyscope");
    EXPECT_EQ(boxes[0].text, "Internal error: CMainDLG::OnPaint !");
    EXPECT_EQ(boxes[0].type, unsigned(host::MB_OK | host::MB_ICONHAND));
    EXPECT_EQ(boxes[1].caption, "Tallyscope");
    EXPECT_EQ(boxes[1].text, "Database: Max amount of entrys in database reached !");
    EXPECT_EQ(boxes[1].type, unsigned(host::MB_OK | host::MB_ICONASTERISK));
}

TEST(BrowserStrings, TableHoldsTheTextsAsTheyStand) {
    struct { int id; const char* text; } cases[] = {
        {2, "Tallyscope V2.02"},
        {13, "Database changed !\nExit without saving ?"},
        {30, "Sellect Visibility"},
        {85, "N/A"},
        {90, "3DNow![tm)"},
        {119, "Entry with equal data allready exists !\nAdd anyway ?"},
        {148, "Reference clock instable,\ncan't measure CPU frequency"},
        {185, "Changed Database format,\nconversion successful"},
        {232, "Mark minimal and maxmal fraterates"},
        {280, "Database update successful"},
        {57344, "Tallyscope"},
        {4, ""},        // no such string
        {99999, ""},
    };
    // The texts are compared byte for byte, odd spellings included. An unknown id must give an
    // empty string, not null, since EXPECT_STREQ tells the two apart.
    for (const auto& c : cases) EXPECT_STREQ(GetString(c.id), c.text) << c.id;
}
