// The file layer's copies and backups, asking for a name when a reader is given none, a
// file that is no pool, and the overrun warnings of the picture decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine_fixture.h"
#include "picture_fixture.h"
#include "platform/Datei.h"
#include "platform/MemoryManager.h"

using picfix::Bytes;
using picfix::TbfHead;

namespace {

// Checks copying, backup, name dialogs, pool seeking and picture decoding of one MemoryManager
// against real files in a folder and a headless host. A test writes its input under dir_, calls
// the manager with names relative to that folder, then compares return value, ErrorCode and the
// files or buffers left behind. ErrorCode is global and keeps its last value, so it is zeroed
// before the calls whose code matters. Dialog answers are scripted before a call, and the host's
// record of questions and message boxes is read after it.
class FileLayer : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        ::unsetenv("LUMENFALL_FILE_DIALOG");
        ASSERT_TRUE(host::Init());
        host::headless::Reset();
        memory_ = new MemoryManager();
        // Mode 0 keeps message boxes off; the overrun test switches them on for itself and back
        // again.
        memory_->SetMessageMode(0);
        ErrorCode = 0;
    }
    void TearDown() override {
        // The manager goes first, while the host it was created under is still up.
        delete memory_;
        // The scripted answer is cleared so that it cannot reach a later test; null means the user
        // cancels.
        host::headless::SetFileDialogAnswer(nullptr);
        host::Quit();
        ErrorCode = 0;
        RunFolder::TearDown();
    }
    // Built from the iterator range, not from a C string, so zero bytes inside the file image
    // survive.
    static std::string Bin(const Bytes& b) { return std::string(b.b.begin(), b.b.end()); }
    MemoryManager* memory_ = nullptr;
};

// Every byte value, so a copy that stops at a 0 or turns line ends is seen.
std::string AllBytes(size_t n) {
    std::string s;
    // 7 and 256 share no factor, so any 256 bytes in a row hold each value once: i = 36 gives 252,
    // i = 37 gives 259 % 256 = 3.
    for (size_t i = 0; i < n; ++i) s += char(i * 7 % 256);
    return s;
}

}  // namespace

// ---- copies and backups -------------------------------------------------------------------------

TEST_F(FileLayer, CopyFileCopiesEveryByteAndReplacesTheTarget) {
    const std::string data = AllBytes(40000);   // more than one block of the copy
    WriteAll(dir_ / "data" / "src.bin", data);
    WriteAll(dir_ / "dst.bin", "old contents");
    // Owner read and write plus group read, 0640. The target exists beforehand, so finding this
    // mode on it later shows that the copy took over the source's permissions along with its
    // bytes.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(dir_ / "data" / "src.bin", mode);
    // The target comes first, the source second. The source is spelt with a backslash and in
    // capitals although the file on disk is data/src.bin, so the call also has to resolve such
    // names.
    EXPECT_EQ(memory_->CopyFile("dst.bin", "DATA\\SRC.BIN"), 1);
    EXPECT_EQ(fs::status(dir_ / "dst.bin").permissions(), mode);
    EXPECT_EQ(ReadAll(dir_ / "dst.bin"), data);
    EXPECT_EQ(ReadAll(dir_ / "data" / "src.bin"), data);
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(memory_->GetOpenCount(), 0);
    // An empty file is copied as an empty file.
    WriteAll(dir_ / "empty.bin", "");
    EXPECT_EQ(memory_->CopyFile("empty.cpy", "empty.bin"), 1);
    EXPECT_TRUE(fs::exists(dir_ / "empty.cpy"));
    EXPECT_EQ(fs::file_size(dir_ / "empty.cpy"), 0u);
    // Nothing is left beside the target.
    size_t files = 0;
    // The iterator does not descend, so data/src.bin is not counted; each regular file adds 1 and
    // a folder adds 0.
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 3u) << "dst.bin, empty.bin, empty.cpy";
}

TEST_F(FileLayer, FailedCopiesLeaveBothFilesAsTheyWere) {
    WriteAll(dir_ / "src.bin", "source");
    WriteAll(dir_ / "dst.bin", "target");
    struct Case { const char* what; const char* target; const char* source; int16_t error; };
    // Two kinds of failure are told apart: a null name gives 4, a name that cannot be opened or
    // replaced gives 8.
    const Case cases[] = {
        {"missing source", "dst.bin", "nothing.bin", 8},
        {"target in a folder that does not exist", "nofolder\\dst.bin", "src.bin", 8},
        {"null source", "dst.bin", nullptr, 4},
        {"null target", nullptr, "src.bin", 4},
        {"a folder in the target's place: refused before anything is written", "afolder", "src.bin", 8},
    };
    fs::create_directories(dir_ / "afolder");
    for (const Case& c : cases) {
        // Without this reset, the 8 of one case could satisfy the next one even if the call set
        // nothing.
        ErrorCode = 0;
        EXPECT_EQ(memory_->CopyFile(c.target, c.source), 0) << c.what;
        EXPECT_EQ(ErrorCode, c.error) << c.what;
        EXPECT_EQ(ReadAll(dir_ / "src.bin"), "source") << c.what;
        EXPECT_EQ(ReadAll(dir_ / "dst.bin"), "target") << c.what;
        // A missing target folder must not be created on the way to the failure.
        EXPECT_FALSE(fs::exists(dir_ / "nofolder")) << c.what;
        EXPECT_TRUE(fs::is_directory(dir_ / "afolder")) << c.what;
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
        EXPECT_EQ(files, 2u) << c.what;   // src.bin and dst.bin: no temporary file is left
        EXPECT_EQ(memory_->GetOpenCount(), 0) << c.what;
    }
}

TEST_F(FileLayer, BackupPutsTheAtSignIntoTheExtension) {
    // The name as passed to the call, the path where that file lies on disk, and the path where
    // its backup is expected.
    struct Case { const char* name; const char* file; const char* backup; };
    // The at sign takes the third place of the extension or the first free one before it: TBF
    // becomes TB@, t becomes t@, an empty extension becomes @. A longer one is cut, so TBFX also
    // ends as TB@. Dots in folder names do not count.
    const Case cases[] = {
        {"pic.TBF", "pic.TBF", "pic.TB@"},
        {"snd.t", "snd.t", "snd.t@"},
        {"plain.", "plain.", "plain.@"},
        {"long.TBFX", "long.TBFX", "long.TB@"},
        {"data\\pics\\logo.pcx", "data/pics/logo.pcx", "data/pics/logo.pc@"},
        {"my.dir\\x.TBF", "my.dir/x.TBF", "my.dir/x.TB@"},
    };
    for (const Case& c : cases) {
        // The text contains the case's own name, so a backup taken from another case's file would
        // be noticed.
        const std::string data = std::string("contents of ") + c.name;
        WriteAll(dir_ / c.file, data);
        ErrorCode = 0;
        EXPECT_EQ(memory_->Backup(c.name), 1) << c.name;
        EXPECT_EQ(ErrorCode, 0) << c.name;
        EXPECT_EQ(ReadAll(dir_ / c.backup), data) << c.name;
        EXPECT_EQ(ReadAll(dir_ / c.file), data) << c.name;
    }
    // An old backup is replaced by the new one.
    WriteAll(dir_ / "pic.TBF", "second version");
    // pic.TB@ is still there from the first case of the loop, which makes this a real replacement.
    EXPECT_EQ(memory_->Backup("pic.TBF"), 1);
    EXPECT_EQ(ReadAll(dir_ / "pic.TB@"), "second version");
}

TEST_F(FileLayer, BackupWithoutAnExtensionOrASourceKeepsWhatIsThere) {
    WriteAll(dir_ / "noext", "x");
    ErrorCode = 0;
    // A name without an extension returns 0 but leaves ErrorCode alone, unlike a missing source,
    // which sets 8. Callers cannot take ErrorCode 0 as proof that a backup exists.
    EXPECT_EQ(memory_->Backup("noext"), 0);
    EXPECT_EQ(ErrorCode, 0);
    // A "." in a folder is no extension of the file.
    fs::create_directories(dir_ / "my.dir");
    WriteAll(dir_ / "my.dir" / "noext", "y");
    EXPECT_EQ(memory_->Backup("my.dir\\noext"), 0);
    EXPECT_EQ(ErrorCode, 0);
    size_t files = 0;
    // This count descends into my.dir as well: the two sources are the only files, so neither call
    // made a backup under some other name.
    for (const auto& e : fs::recursive_directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
    // The source is gone: its old backup stays.
    WriteAll(dir_ / "gone.TB@", "old backup");
    // The existing backup may only be replaced once the source is known to be readable; otherwise
    // this call would destroy the last copy.
    EXPECT_EQ(memory_->Backup("gone.TBF"), 0);
    EXPECT_EQ(ErrorCode, 8);
    EXPECT_EQ(ReadAll(dir_ / "gone.TB@"), "old backup");
}

// ---- asking for a name --------------------------------------------------------------------------

TEST_F(FileLayer, AskFileNameTakesTheDialogsAnswer) {
    WriteAll(dir_ / "pics" / "logo.tbf", "x");
    host::headless::SetFileDialogAnswer("pics/logo.tbf");
    char name[64] = "junk";
    testing::internal::CaptureStdout();
    // The result is the length of the name: 4 + 1 + 4 + 4 = 13. The maximum of 63 excludes the
    // closing zero, which takes the last byte of the 64-byte buffer.
    EXPECT_EQ(memory_->AskFileName(name, 63, "TBF"), 13);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Dateiname: pics/logo.tbf\n");
    EXPECT_STREQ(name, "pics/logo.tbf");
    ASSERT_EQ(host::headless::FileDialogs().size(), 1u);
    const host::headless::FileDialogRecord& d = host::headless::FileDialogs()[0];
    EXPECT_FALSE(d.save);
    EXPECT_EQ(d.title, "Dateiname");
    // The length is given because the list holds zero bytes that would end the string early.
    // Descriptions are padded to 26 characters: 27 + 6 for the first pair, 27 + 4 for the second,
    // 64 in all with the last zero.
    EXPECT_EQ(d.filter, std::string("Corvid Image File         \0*.TBF\0All Files                 \0*.*", 64));
    EXPECT_EQ(d.flags, host::OFN_LONGNAMES | host::OFN_FILEMUSTEXIST | host::OFN_PATHMUSTEXIST);
    // Without a known extension only all files are offered.
    EXPECT_EQ(memory_->AskFileName(name, 63), 13);
    // The host's list grows with every question, so the second one is at index 1. A single pair is
    // 27 + 4 = 31 bytes.
    EXPECT_EQ(host::headless::FileDialogs()[1].filter, std::string("All Files                 \0*.*", 31));
}

TEST_F(FileLayer, AskFileNameCancelledOrTooLong) {
    char name[8] = "junk";
    struct Case { const char* what; const char* answer; int max; };
    const Case cases[] = {
        {"cancelled", nullptr, 7},
        {"one character more than the maximum", "abcd.tb", 6},
    };
    for (const Case& c : cases) {
        host::headless::SetFileDialogAnswer(c.answer);
        // Refilled for each case, so the empty string checked below must come from this call.
        std::strcpy(name, "junk");
        testing::internal::CaptureStdout();
        // A name that is too long is treated like a cancel: result 0, an empty buffer and an empty
        // echo, not a shortened name that could point to another file.
        EXPECT_EQ(memory_->AskFileName(name, c.max), 0) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Dateiname: \n") << c.what;
        EXPECT_STREQ(name, "") << c.what;
    }
    // Exactly the maximum fits.
    host::headless::SetFileDialogAnswer("abcd.tb");
    // Seven characters and the closing zero fill the 8-byte buffer completely.
    EXPECT_EQ(memory_->AskFileName(name, 7), 7);
    EXPECT_STREQ(name, "abcd.tb");
}

TEST_F(FileLayer, ReadersGivenNoNameAskForOne) {
    // The chosen files keep their own names: no default extension is put on them.
    WriteAll(dir_ / "pick" / "pic.img", Bin(TbfHead("TBF", 8, 0, 4, 2, 2).Fill(4, 0x33)));
    // The file is 20 bytes of head and 8 glyph bytes, 28 in all, so block[27] in the font case is
    // the last byte read.
    WriteAll(dir_ / "pick" / "font.fnt",
             Bin(Bytes().Text("TFF", 4).U32(8).U16(1).U16(65).U16(65).U16(8).U16(8).U16(0).Fill(8, 0x81)));
    Bytes voc;
    // The head takes 19 + 1 + 2 + 2 + 2 = 26 bytes, followed by 5 samples. The sound cases
    // therefore expect 5, and the raw size expects the whole 31.
    voc.Text("Creative Voice File", 19).U8(0x1A).U16(26).U16(0x010A).U16(0x1129).Fill(5, 0x80);
    WriteAll(dir_ / "pick" / "snd.wav", Bin(voc));
    // The extension is the pattern the dialog must offer. It follows from the reader called, not
    // from the chosen file, whose own extension differs on purpose.
    struct Case { const char* what; const char* file; std::function<bool()> read; const char* extension; };
    std::vector<uint16_t> picture(16, 0);
    std::vector<uint8_t> block(64, 0), sound(16, 0);
    const Case cases[] = {
        {"picture", "pick/pic.img",
         [&] {
             // Index 3 is the last of the four pixels, so the data was read to its end.
             return memory_->ReadImageFile("", reinterpret_cast<Picture*>(picture.data()), nullptr, 28) == 8 &&
                    PictureBytes(reinterpret_cast<Picture*>(picture.data()))[3] == 0x33;
         },
         "*.TBF"},
        {"font", "pick/font.fnt", [&] { return memory_->ReadFont(nullptr, block.data(), 64) == 1 && block[27] == 0x81; },
         "*.TFF"},
        {"sound", "pick/snd.wav", [&] { return memory_->ReadVoc("", sound.data(), 16) == 5 && sound[4] == 0x80; },
         "*.VOC"},
        {"size of a sound", "pick/snd.wav", [&] { return memory_->SizeByType("", 4) == 5; }, "*.VOC"},
        {"size of a raw file", "pick/snd.wav", [&] { return memory_->SizeByType(nullptr, 200) == 31; }, "*.*"},
    };
    for (const Case& c : cases) {
        // Empties the record of questions, so the count of 1 below belongs to this case alone.
        host::headless::Reset();
        host::headless::SetFileDialogAnswer(c.file);
        ErrorCode = 0;
        // The question is echoed on stdout; capturing it keeps it out of the test's output.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(c.read()) << c.what;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ErrorCode, 0) << c.what;
        ASSERT_EQ(host::headless::FileDialogs().size(), 1u) << c.what;
        EXPECT_NE(host::headless::FileDialogs()[0].filter.find(c.extension), std::string::npos) << c.what;
        EXPECT_EQ(memory_->GetOpenCount(), 0) << c.what;
    }
}

TEST_F(FileLayer, ALoaderAsksOnceForItsSizingAndReading) {
    WriteAll(dir_ / "pick" / "pic.img", Bin(TbfHead("TBF", 16, 0, 8, 2, 2).U16(1).U16(2).U16(3).U16(4)));
    host::headless::SetFileDialogAnswer("pick/pic.img");
    Picture* picture = nullptr;
    uint8_t* palette = nullptr;
    testing::internal::CaptureStdout();
    // The loader has to size the picture, allocate and then read it. Both passes must use the one
    // answer, which the dialog count below confirms.
    EXPECT_EQ(memory_->image_adr("", &picture, &palette), 16);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(PictureTexels(picture)[3], 4);
    EXPECT_EQ(host::headless::FileDialogs().size(), 1u);
    // The block belongs to the caller; once it is freed the manager's total must be back at 0.
    memory_->Free(picture);
    EXPECT_EQ(memory_->GetTotal(), 0u);
}

TEST_F(FileLayer, ACancelledQuestionIsAFailedOpen) {
    WriteAll(dir_ / ".TBF", Bin(TbfHead("TBF", 8, 0, 1, 1, 1).U8(1)));   // what an empty name would build
    host::headless::SetFileDialogAnswer(nullptr);
    std::vector<uint16_t> picture(8, 0);
    // Starts as a non-null dummy that is never dereferenced, so the null found later proves that
    // the failed load cleared it.
    Picture* loaded = reinterpret_cast<Picture*>(1);
    uint8_t* palette = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(memory_->ReadImageFile("", reinterpret_cast<Picture*>(picture.data()), nullptr, 8), 0);
    EXPECT_EQ(ErrorCode, 8);
    ErrorCode = 0;
    EXPECT_EQ(memory_->image_adr("", &loaded, &palette), 0);
    EXPECT_EQ(ErrorCode, 8);
    EXPECT_EQ(loaded, nullptr);
    ErrorCode = 0;
    EXPECT_EQ(memory_->SizeByType("", 1), 0u);
    EXPECT_EQ(ErrorCode, 8);
    testing::internal::GetCapturedStdout();
    // One question per call: after a cancel, image_adr gives up and does not ask again for its
    // reading pass.
    ASSERT_EQ(host::headless::FileDialogs().size(), 3u);
    for (const auto& d : host::headless::FileDialogs()) EXPECT_FALSE(d.chosen);
    EXPECT_EQ(memory_->GetTotal(), 0u);
    EXPECT_EQ(memory_->GetOpenCount(), 0);
}

// ---- a file that is no pool ---------------------------------------------------------------------

TEST_F(FileLayer, SeekOnAFileThatIsNoPoolKeepsTheIndex) {
    // Built like a pool but tagged XYZ, so the seek has to judge by the file's content.
    WriteAll(dir_ / "x.dat", Bin(picfix::Pool({TbfHead("TBF", 8, 0, 1, 1, 1).U8(1)}, 21, "XYZ")));
    FILE* f = memory_->Open("x.dat", "rb");
    ASSERT_NE(f, nullptr);
    // A first and a second entry, one far past the single entry, and a negative one: without a
    // pool, the index is handed back unchecked.
    for (int index : {0, 1, 7, -2}) {
        // Moves away from 8 first, so the position found below was set by the call and does not
        // depend on where the file stood.
        memory_->Seek(f, 3, 0);
        ErrorCode = 0;
        EXPECT_EQ(memory_->SeekPoolEntry(f, index), index);
        EXPECT_EQ(ErrorCode, 0) << index;
        EXPECT_EQ(memory_->Tell(f), 8) << index;
    }
    memory_->Close(f);
}

// ---- overruns of the picture decoder ------------------------------------------------------------

TEST_F(FileLayer, RunsPastThePictureAreShownWithMessagesOn) {
    struct Case { const char* what; Bytes file; int16_t error; const char* pos; };
    // A negative count is followed by that many separate words, a positive one by a single value
    // to repeat. Here -2 gives 2 words, 4 bytes for a size of 3; 200 gives 200 bytes for 8; 6
    // words give 12 bytes for 8. The spare byte of an odd size is tolerated with error 0, the real
    // overruns give 15.
    const Case cases[] = {
        // Three bytes as word runs: the last word's second byte is one too many.
        {"odd size with word runs", TbfHead("TBF", 8, 2, 3, 3, 1).U16(uint16_t(-2)).U16(0x2211).U16(0x0033), 0,
         "pos = 4, size = 3 diff: 1"},
        {"byte run past the picture", TbfHead("TBF", 8, 1, 8, 4, 2).U8(200).U8(1), 15, "pos = 200, size = 8 diff: 192"},
        {"word run past the picture", TbfHead("TBF", 16, 2, 8, 2, 2).U16(6).U16(7), 15, "pos = 12, size = 8 diff: 4"},
    };
    for (const Case& c : cases) {
        // Error code and pixel limits must be the same in both modes; only the boxes may differ.
        for (int messages : {1, 0}) {
            WriteAll(dir_ / "p.bin", Bin(c.file));
            memory_->SetMessageMode(messages);
            host::headless::Reset();
            // 4 bytes of head, room for 8 pixel bytes and 4 guard bytes, all preset to 0xEE so
            // that a stray write shows.
            std::vector<uint8_t> block(4 + 8 + 4, 0xEE);
            FILE* f = memory_->Open("p.bin", "rb");
            ErrorCode = 0;
            memory_->ReadImage(f, reinterpret_cast<Picture*>(block.data()), nullptr, 8);
            memory_->Close(f);
            memory_->SetMessageMode(0);
            EXPECT_EQ(ErrorCode, c.error) << c.what;
            // Never a byte past the picture.
            const uint32_t size = uint32_t(c.file.b[8]);
            for (size_t i = 4 + size; i < block.size(); ++i) EXPECT_EQ(block[i], 0xEE) << c.what << " " << i;
            if (!messages) {
                EXPECT_TRUE(host::headless::Boxes().empty()) << c.what;
                continue;
            }
            // One overrun shows two boxes in a fixed order: the general warning, then the figures.
            ASSERT_EQ(host::headless::Boxes().size(), 2u) << c.what;
            EXPECT_EQ(host::headless::Boxes()[0].text, "read_tbf_image: Heap corrupted! ") << c.what;
            EXPECT_EQ(host::headless::Boxes()[0].caption, "INFO") << c.what;
            EXPECT_EQ(host::headless::Boxes()[1].text, c.pos) << c.what;
        }
    }
    // The odd picture itself is whole.
    WriteAll(dir_ / "p.bin", Bin(cases[0].file));
    std::vector<uint8_t> block(4 + 4, 0);
    FILE* f = memory_->Open("p.bin", "rb");
    ErrorCode = 0;
    EXPECT_EQ(memory_->ReadImage(f, reinterpret_cast<Picture*>(block.data()), nullptr, 4), 8);
    memory_->Close(f);
    // Words are stored low byte first: 0x2211 gives 0x11, 0x22 and 0x0033 gives 0x33. Its zero
    // high byte is the fourth byte, which is dropped.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 4, block.begin() + 7), (std::vector<uint8_t>{0x11, 0x22, 0x33}));
}
