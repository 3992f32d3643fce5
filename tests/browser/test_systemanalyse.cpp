/*
 * Tests of the analysis that describes a computer: processor name, caches, clock, memory and
 * operating system. One test lets CSystemAnalyse read the real machine and holds the CSystemData
 * it returns against /proc/cpuinfo, uname and the host's memory size. Two table tests call the
 * naming functions directly on data filled by hand. The others script probe_, have Run() analyse
 * it and compare the fields. Their loops put a new ScriptedProbe in place before scripting a case,
 * because queued answers and counters stay in the probe between runs; message boxes are gathered
 * apart and start afresh with StartHost().
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "browser_test_util.h"
#include "model/SystemAnalyse.h"
#include "scripted_probe.h"

namespace {

// Feature bits as CPUID leaf 1 returns them in edx. The cases combine them with | and hand them to
// SetProcessor. An Intel processor scripted without kTSC gets no clock measurement, so tests that
// don't look at the clock can leave the bit out.
constexpr uint32_t kTSC = 1u << 4, kMMX = 1u << 23, kSSE = 1u << 25, kSSE2 = 1u << 26;

// Fills just the fields that the Intel naming cases vary. The default of two standard leaves stays
// within the three that the table's own processors have, so a row that gets no name is refused for
// its family, model, brand or cache size and not for its leaf count.
CSystemData IntelData(int family, int model, int brand, int l2, int maxStd = 2) {
    CSystemData d;
    d.Family = family;
    d.Model = model;
    d.BrandIndex = brand;
    d.L2Cache.SizeKB = l2;
    d.MaxStdLeaf = maxStd;
    return d;
}

// What the kernel says of this machine's first processor in /proc/cpuinfo: its family and
// model (the kernel forms them from the signature itself) and whether "sse2" is among its
// flags. False when there is no such file or no such lines.
bool KernelCpuInfo(int* family, int* model, bool* sse2) {
    // A file that can't be opened makes the first getline fail, so the function returns false
    // without having written to the three results.
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    bool f = false, m = false, flags = false;
    // Stops as soon as all three values are found. The file repeats its block for each logical
    // processor, and the !f, !m and !flags tests below keep the first one's values.
    while (std::getline(in, line) && !(f && m && flags)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // The kernel pads its keys with tabs before the colon, so the padding is cut off before
        // comparing. The comparison is then of the whole key: "model name" must not be taken for
        // "model".
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        const std::string value = line.substr(colon + 1);
        // Counts as found only if a number could be read; the extraction skips the blank after the
        // colon. The conversion is written out as bool(...) because a stream converts to bool only
        // explicitly.
        if (key == "cpu family" && !f) f = bool(std::istringstream(value) >> *family);
        else if (key == "model" && !m) m = bool(std::istringstream(value) >> *model);
        else if (key == "flags" && !flags) {
            flags = true;
            // The flags are compared word by word, since a search for the text alone could also
            // match inside a longer flag name.
            std::istringstream words(value);
            std::string w;
            *sse2 = false;
            while (words >> w) *sse2 = *sse2 || w == "sse2";
        }
    }
    return f && m && flags;
}

}  // namespace

// Fixture for the tests on a scripted machine. Google Test builds a new object for each test, so
// probe_ starts out unscripted in each; within one test it is up to the loops to replace it.
class SystemAnalyseTest : public ::testing::Test {
protected:
    void SetUp() override { browser_test::StartHost(); }
    // Builds a new analyser for each call, so nothing an analyser might hold carries over to the
    // next case. It gets the address of probe_, not a copy: afterwards the test can read from
    // probe_ how many measurements were made and which queued answers are left.
    CSystemData Run() {
        CSystemAnalyse a(&probe_);
        return a.Analyse();
    }
    ScriptedProbe probe_;
};

TEST_F(SystemAnalyseTest, ThisMachine) {
    CSystemAnalyse analyse;  // the real instructions, clock, memory and uname
    CSystemData d = analyse.Analyse();
    // A busy machine may hold the process between two counter reads; the analysis then
    // reports an unsteady clock. Measure again before judging the clock.
    for (int attempt = 0; attempt < 3 && !browser_test::Boxes().empty(); ++attempt) {
        // Empties the boxes before measuring again. Otherwise the box of the first attempt would
        // keep the loop going and also fail the check at the end of the test. With the run above
        // this makes four attempts at most.
        browser_test::StartHost();
        d = analyse.Analyse();
    }
    // CPUID leaf 0 returns the vendor as twelve characters, four in each of three registers.
    // Another length would mean that a register was lost or that a terminator was counted.
    EXPECT_EQ(d.Vendor.size(), 12u) << d.Vendor;
    EXPECT_FALSE(d.CPUName.empty());
    EXPECT_NE(d.CPUName, "N/A");
    EXPECT_NE(d.CPUName, "Unknown CPU");
    EXPECT_GE(d.MaxStdLeaf, 1);
    EXPECT_GE(d.Family, 4);
    EXPECT_GE(d.Model, 0);
    EXPECT_EQ(d.HasTSC, 1);
    EXPECT_EQ(d.HasMMX, 1);
    EXPECT_EQ(d.HasSSE, 1);
    // Family, model and the second streaming extensions as the kernel reads them.
    int family = -1, model = -1;
    bool sse2 = false;
    // Compared for the two vendors whose signature rules are tested further down. KernelCpuInfo is
    // called last, so on another vendor, or where /proc/cpuinfo lacks these lines, the block is
    // skipped and the test doesn't fail.
    if ((d.Vendor == "GenuineIntel" || d.Vendor == "AuthenticAMD") && KernelCpuInfo(&family, &model, &sse2)) {
        EXPECT_EQ(d.Family, family);
        EXPECT_EQ(d.Model, model);
        EXPECT_EQ(d.HasSSE2, sse2 ? 1 : 0);
    }
    // On a loaded machine the clock vote may refuse every run (-1 and its box); otherwise
    // the clock is plausible and nothing was reported.
    const bool clockMeasured = d.CPUMHz != -1;
    if (clockMeasured) {
        EXPECT_GT(d.CPUMHz, 100);
        EXPECT_LT(d.CPUMHz, 10000);
    }
    // Checked for AMD alone, whose sizes stand as plain numbers in extended leaves. Intel's sizes
    // come from descriptor bytes, and a machine may report none that give a size; the field then
    // stays -1, as IntelCacheDescriptors shows.
    if (d.Vendor == "AuthenticAMD") {
        EXPECT_GT(d.L1DataCache.SizeKB, 0);
        EXPECT_GT(d.L1DataCache.LineSize, 0);
        EXPECT_GT(d.L1CodeCache.SizeKB, 0);
        EXPECT_GT(d.L2Cache.SizeKB, 0);
    }
    // Whole megabytes, the remainder dropped. The three checks that follow leave exactly one
    // possible value, the next multiple of 8 that isn't below mb: for 24103 that is 24104, and 512
    // stays 512.
    const uint64_t mb = host::TotalPhysicalMemory() / 1048576;
    EXPECT_EQ(d.MemoryMB % 8, 0);
    EXPECT_GE(uint64_t(d.MemoryMB), mb);
    EXPECT_LT(uint64_t(d.MemoryMB), mb + 8);
    utsname u{};
    // Asserted and not merely expected, because the lines below build the expected name from u.
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(d.OSName, std::string(u.sysname) + " " + u.release);
    EXPECT_GE(d.OSMajor, 2);
    EXPECT_GE(d.OSMinor, 0);
    // Tied to the clock because a refused measurement leaves its box behind even after the last
    // attempt; the other parts of the analysis must not report anything.
    if (clockMeasured) EXPECT_TRUE(browser_test::Boxes().empty());
}

// Goes through the naming rules one row at a time, without a probe. A -1 stands for a value the
// processor didn't report. Family 6 model 5 shows why the cache size matters: 0 KB gives a
// Celeron, 512 a Pentium II, 1024 a Xeon, while 256 or an unknown size gives no name. For models 8
// and 11 and for family 15 the brand index decides instead.
TEST(SystemAnalyseNames, IntelTable) {
    struct Case {
        int family, model, brand, l2;
        const char* name;  // null: the rules give none
    } cases[] = {
        {5, 1, -1, -1, "Intel(r) Pentium(r)"},      {5, 2, -1, -1, "Intel(r) Pentium(r)"},
        {5, 3, -1, -1, "Intel(r) Pentium(r)"},      {5, 4, -1, -1, "Intel(r) Pentium(r) MMX(tm)"},
        {5, 5, -1, -1, nullptr},                    {6, 1, -1, -1, "Intel(r) Pentium(r) Pro"},
        {6, 3, -1, -1, "Intel(r) Pentium(r) II"},   {6, 5, -1, 0, "Intel(r) Celeron(r)"},
        {6, 5, -1, 512, "Intel(r) Pentium(r) II"},  {6, 5, -1, 1024, "Intel(r) Pentium(r) II Xeon(tm)"},
        {6, 5, -1, 256, nullptr},                   {6, 5, -1, -1, nullptr},
        {6, 6, -1, -1, "Intel(r) Celeron(r)"},      {6, 7, -1, 512, "Intel(r) Pentium(r) III"},
        {6, 7, -1, 2048, "Intel(r) Pentium(r) III Xeon(tm)"}, {6, 7, -1, 256, nullptr},
        {6, 8, 1, -1, "Intel(r) Celeron(r)"},       {6, 8, 2, -1, "Intel(r) Pentium(r) III"},
        {6, 8, 3, -1, "Intel(r) Pentium(r) III Xeon(tm)"}, {6, 8, -1, -1, nullptr},
        {6, 10, -1, -1, "Intel(r) Pentium(r) III Xeon(tm)"}, {6, 11, 3, -1, "Intel(r) Celeron(r)"},
        {6, 11, 2, -1, "Intel(r) Pentium(r) III"},  {6, 11, 4, -1, "Intel(r) Pentium(r) III"},
        {6, 11, 6, -1, "Intel(r) Pentium(r) III-M"}, {6, 11, 5, -1, nullptr},
        {6, 9, -1, -1, nullptr},                    {15, 0, 8, -1, "Intel(r) Pentium(r) 4"},
        {15, 0, 14, -1, "Intel(r) Xeon(tm)"},       {15, 0, 9, -1, nullptr},
        {15, 1, 8, -1, "Intel(r) Pentium(r) 4"},    {15, 1, 10, -1, "Intel(r) Celeron(r)"},
        {15, 1, 14, -1, "Intel(r) Xeon(tm)"},       {15, 2, 9, -1, "Intel(r) Pentium(r) 4"},
        {15, 2, 11, -1, "Intel(r) Xeon(tm)"},       {15, 2, 14, -1, "Intel(r) Pentium(r) 4-M"},
        {15, 2, 15, -1, "Intel(r) Pentium(r) 4-M"}, {15, 2, 8, -1, nullptr},
        {15, 3, 9, -1, nullptr},                    {4, 1, -1, -1, nullptr},
    };
    for (const Case& c : cases) {
        CSystemData d = IntelData(c.family, c.model, c.brand, c.l2);
        // A marker that must survive when no rule fits: NameIntelCPU then returns false and leaves
        // the name alone, so that its caller can put a general name there.
        d.CPUName = "old";
        EXPECT_EQ(CSystemAnalyse::NameIntelCPU(d), c.name != nullptr) << c.family << "/" << c.model << "/" << c.brand;
        EXPECT_EQ(d.CPUName, c.name ? c.name : "old") << c.family << "/" << c.model << "/" << c.brand;
    }
    // A processor with more identification leaves only repeats these numbers in its low bits
    // (family 6 model 0x3A reads as model 10): it is not named from the table. The table's
    // own processors have at most three leaves, the Pentium III three.
    CSystemData modern = IntelData(6, 10, -1, -1, 13);
    modern.CPUName = "old";
    EXPECT_FALSE(CSystemAnalyse::NameIntelCPU(modern));
    EXPECT_EQ(modern.CPUName, "old");
    // The other side of the leaf limit: three leaves are still named from the table, where the 13
    // above were not.
    CSystemData third = IntelData(6, 8, 2, -1, 3);
    EXPECT_TRUE(CSystemAnalyse::NameIntelCPU(third));
    EXPECT_EQ(third.CPUName, "Intel(r) Pentium(r) III");
}

// For AMD the family and model alone decide, so the other fields keep their defaults. Gaps inside
// a family count as well: 5/3, 5/10 and 6/5 lie among named models and must give false with the
// name untouched.
TEST(SystemAnalyseNames, AMDTable) {
    struct Case {
        int family, model;
        const char* name;
    } cases[] = {
        {5, 0, "AMD-K5(tm)"},  {5, 1, "AMD-K5(tm)"},    {5, 2, "AMD-K5(tm)"},   {5, 4, "AMD-K5(tm)"},
        {5, 3, nullptr},       {5, 6, "AMD-K6(r)"},     {5, 7, "AMD-K6(r)"},    {5, 8, "AMD-K6(r)-2"},
        {5, 9, "AMD-K6(r)-III"}, {5, 10, nullptr},      {6, 1, "AMD Athlon(tm)"}, {6, 2, "AMD Athlon(tm)"},
        {6, 4, "AMD Athlon(tm)"}, {6, 3, "AMD Duron(tm)"}, {6, 7, "AMD Duron(tm)"}, {6, 6, "AMD Athlon(tm) XP"},
        {6, 8, "AMD Athlon(tm) XP"}, {6, 10, "AMD Athlon(tm) XP"}, {6, 5, nullptr}, {15, 1, nullptr},
    };
    for (const Case& c : cases) {
        CSystemData d;
        d.Family = c.family;
        d.Model = c.model;
        d.CPUName = "old";
        EXPECT_EQ(CSystemAnalyse::NameAMDCPU(d), c.name != nullptr) << c.family << "/" << c.model;
        EXPECT_EQ(d.CPUName, c.name ? c.name : "old") << c.family << "/" << c.model;
    }
}

TEST_F(SystemAnalyseTest, IdentificationThroughTheInstruction) {
    // The scripts are plain function pointers, which lambdas without captures convert to; a script
    // can thus work only on the probe passed to it. The last two rows expect -1 although a clock
    // of 1000 is scripted. Without the instruction no feature is known, and with 0 as the highest
    // leaf the time-stamp bit in leaf 1 is out of reach, as are the model and brand that would
    // name a Pentium III.
    struct Case {
        const char* what;
        void (*script)(ScriptedProbe&);
        const char* name;
        int mhz;
    } cases[] = {
        {"Intel without a brand", [](ScriptedProbe& p) { p.SetProcessor("GenuineIntel", 2, 0, 6, 8, 1, 0, kTSC); },
         "Intel(r) Processor", 1000},
        {"AMD outside the table", [](ScriptedProbe& p) { p.SetProcessor("AuthenticAMD", 1, 1, 5, 3, 0, 0, kTSC); },
         "AMD Processor", 1000},
        {"another vendor", [](ScriptedProbe& p) { p.SetProcessor("CyrixInstead", 1, 0, 5, 2, 0, 0, kTSC); },
         "CyrixInstead", -1},
        {"no identification instruction", [](ScriptedProbe& p) { p.cpuid = false; }, "Unknown CPU", -1},
        {"Intel without leaf 1", [](ScriptedProbe& p) { p.SetProcessor("GenuineIntel", 0, 0, 6, 8, 1, 2, kTSC); },
         "Intel(r) Processor", -1},
    };
    for (const Case& c : cases) {
        probe_ = ScriptedProbe();
        // One value is enough for a whole measurement: the probe repeats its last value once the
        // queue has run down to it, so three equal readings follow and give 1000. It is set before
        // the script runs, and the script must come after the reset or it would be wiped out.
        probe_.mhz = {1000};
        c.script(probe_);
        const CSystemData d = Run();
        EXPECT_EQ(d.CPUName, c.name) << c.what;
        EXPECT_EQ(d.CPUMHz, c.mhz) << c.what;
    }
}

TEST_F(SystemAnalyseTest, VersionInfoAndFeatures) {
    // The arguments are vendor, highest standard leaf, highest extended leaf, family, model,
    // stepping, brand, feature bits and, where given, the processor type. Family 15, model 2 and
    // brand 14 lead to the "4-M" row of the Intel table.
    probe_.SetProcessor("GenuineIntel", 2, 0, 15, 2, 9, 0x0000000E, kTSC | kMMX | kSSE | kSSE2, 2);
    probe_.leaves[0x80000000u].eax = 0x00000004;  // below 0x80000000: no extended leaves
    CSystemData d = Run();
    EXPECT_EQ(d.Family, 15);
    EXPECT_EQ(d.Model, 2);
    EXPECT_EQ(d.Stepping, 9);
    EXPECT_EQ(d.BrandIndex, 14);
    EXPECT_EQ(d.CPUType, 2);
    EXPECT_EQ(d.MaxStdLeaf, 2);
    EXPECT_EQ(d.MaxExtLeaf, -1);
    EXPECT_EQ(d.CPUName, "Intel(r) Pentium(r) 4-M");
    // A feature that is present counts 1, so a sum of 4 stands for all four being found.
    EXPECT_EQ(d.HasTSC + d.HasMMX + d.HasSSE + d.HasSSE2, 4);
    EXPECT_EQ(d.HasMMXExt + d.Has3DNow + d.Has3DNowExt, 0);

    probe_ = ScriptedProbe();
    // The brand index is the low byte: 0x100 & 0xFF is 0, which means no brand and is reported as
    // -1, not as 0. The bit above it must not leak in.
    probe_.SetProcessor("GenuineIntel", 2, 0, 6, 8, 3, 0x00000100, kTSC);  // brand byte 0
    d = Run();
    EXPECT_EQ(d.BrandIndex, -1);
    EXPECT_EQ(d.HasSSE2, 0);

    probe_ = ScriptedProbe();
    // The mask leaves 8, the form in which the highest extended leaf is passed and reported. The
    // brand 0x55 and the type 3 are scripted on purpose: both must come out as -1 for AMD, which
    // shows that they are ignored and not just absent.
    probe_.SetProcessor("AuthenticAMD", 1, 0x80000008u & 0x7FFFFFFF, 6, 6, 2, 0x55, kTSC | kMMX | kSSE | kSSE2, 3);
    // Bits 22, 30 and 31 of extended leaf 1 are AMD's MMX extensions, the 3DNow! extensions and
    // 3DNow! itself. The leaf is filled after SetProcessor so that its setup can't undo it.
    probe_.leaves[0x80000001u].edx = (1u << 22) | (1u << 30) | (1u << 31);
    d = Run();
    EXPECT_EQ(d.MaxExtLeaf, 8);
    EXPECT_EQ(d.CPUName, "AMD Athlon(tm) XP");
    EXPECT_EQ(d.BrandIndex, -1);  // AMD: not read
    EXPECT_EQ(d.CPUType, -1);
    EXPECT_EQ(d.HasSSE, 1);
    EXPECT_EQ(d.HasSSE2, 1);  // the same feature bit as Intel's
    EXPECT_EQ(d.HasMMXExt, 1);
    EXPECT_EQ(d.Has3DNowExt, 1);
    EXPECT_EQ(d.Has3DNow, 1);
}

// The signature's extended family and model count where the processors use them, and the
// second streaming extensions come from their feature bit whatever the vendor.
TEST_F(SystemAnalyseTest, ExtendedFamilyAndModelAndSSE2OfBothVendors) {
    // Packs a raw CPUID signature. Example: (10, 1, 15, 1, 1) gives 0xA10F11. As the base family
    // is 15, the extended family is added, 15 + 10 = 25, and the extended model goes in front, 1 *
    // 16 + 1 = 17. Intel also uses the extended model in family 6: 9 * 16 + 14 = 158.
    auto signature = [](uint32_t extFamily, uint32_t extModel, uint32_t family, uint32_t model, uint32_t stepping) {
        return (extFamily << 20) | (extModel << 16) | (family << 8) | (model << 4) | stepping;
    };
    struct Case {
        const char* what;
        const char* vendor;
        uint32_t maxStd, eax, brand, edx;
        int family, model, sse2;
        const char* name;
    } cases[] = {
        {"AMD family 25 model 17", "AuthenticAMD", 16, signature(10, 1, 15, 1, 1), 0, kTSC | kMMX | kSSE | kSSE2,
         25, 17, 1, "AMD Processor"},
        {"AMD family 15 model 107", "AuthenticAMD", 1, signature(0, 6, 15, 11, 1), 0, kTSC | kMMX | kSSE | kSSE2,
         15, 107, 1, "AMD Processor"},
        {"AMD without the bit", "AuthenticAMD", 1, signature(0, 0, 6, 6, 2), 0, kTSC | kMMX | kSSE, 6, 6, 0,
         "AMD Athlon(tm) XP"},
        // Below base family 15 the vendor keeps the extended model bits reserved.
        {"AMD family 6, stray model bits", "AuthenticAMD", 1, signature(0, 1, 6, 6, 2), 0, kTSC, 6, 6, 0,
         "AMD Athlon(tm) XP"},
        {"Intel family 6 model 158", "GenuineIntel", 22, signature(0, 9, 6, 14, 10), 0,
         kTSC | kMMX | kSSE | kSSE2, 6, 158, 1, "Intel(r) Processor"},
        {"Intel family 15 model 3", "GenuineIntel", 5, signature(0, 0, 15, 3, 4), 9, kTSC | kMMX | kSSE | kSSE2,
         15, 3, 1, "Intel(r) Processor"},
        {"Intel family 15 with an extended family", "GenuineIntel", 2, signature(1, 0, 15, 0, 7), 8, kTSC | kSSE2,
         16, 0, 1, "Intel(r) Processor"},
        // The processors of the naming tables read as before.
        {"Pentium III", "GenuineIntel", 3, signature(0, 0, 6, 8, 3), 2, kTSC | kMMX | kSSE, 6, 8, 0,
         "Intel(r) Pentium(r) III"},
        {"Pentium 4", "GenuineIntel", 2, signature(0, 0, 15, 2, 9), 9, kTSC | kMMX | kSSE | kSSE2, 15, 2, 1,
         "Intel(r) Pentium(r) 4"},
    };
    for (const Case& c : cases) {
        probe_ = ScriptedProbe();
        probe_.mhz = {1000};
        // SetProcessor takes no extended family or model, so these arguments are left at 0 and the
        // complete signature is written into leaf 1 afterwards. In the other order the setup could
        // overwrite it.
        probe_.SetProcessor(c.vendor, c.maxStd, 8, 0, 0, 0, c.brand, c.edx);
        probe_.leaves[1].eax = c.eax;
        const CSystemData d = Run();
        EXPECT_EQ(d.Family, c.family) << c.what;
        EXPECT_EQ(d.Model, c.model) << c.what;
        EXPECT_EQ(d.Stepping, int(c.eax & 0xF)) << c.what;
        EXPECT_EQ(d.HasSSE2, c.sse2) << c.what;
        EXPECT_EQ(d.CPUName, c.name) << c.what;
    }
}

// Intel reports caches as one-byte descriptors in the four registers of leaf 2. The low byte of
// eax is the number of calls to make; the other bytes count unless bit 31 of their register is
// set. Bytes are taken from the low end up, so in 0x0C0A7001 the data cache of 0x0C replaces that
// of 0x0A. Descriptor 0x40 means no second-level cache and gives size 0, but gives way to a real
// one whether that comes before or after it.
TEST_F(SystemAnalyseTest, IntelCacheDescriptors) {
    struct Case {
        const char* what;
        // The answers to successive calls of leaf 2, in order, each as eax, ebx, ecx, edx. The
        // expected caches beside them are written as ways, line size, size in KB and a mark for a
        // trace cache, with -1 for what wasn't reported.
        std::vector<CpuidResult> leaf2;
        CCacheInfo code, data, l2;
        const char* name;  // family 6 model 7, or model 5 where the case says
        int model;
    } cases[] = {
        {"a Pentium III", {{0x03020101, 0, 0, 0x0C040843}}, {4, 32, 16, 0}, {4, 32, 16, 0}, {4, 32, 512, 0},
         "Intel(r) Pentium(r) III", 7},
        {"a register with bit 31 set is ignored", {{0x00000001, 0x80000043, 0x0000000C, 0x00000045}},
         {-1, -1, -1, 0}, {4, 32, 16, 0}, {4, 32, 2048, 0}, "Intel(r) Pentium(r) III Xeon(tm)", 7},
        {"the low byte of eax is the count, not a descriptor", {{0x00000041, 0, 0, 0}}, {-1, -1, -1, 0},
         {-1, -1, -1, 0}, {-1, -1, -1, 0}, nullptr, 7},
        {"no second-level cache", {{0x00004001, 0, 0, 0}}, {-1, -1, -1, 0}, {-1, -1, -1, 0}, {-1, -1, 0, 0},
         "Intel(r) Celeron(r)", 5},
        {"0x40 yields to a real second-level cache", {{0x00404301, 0, 0, 0}}, {-1, -1, -1, 0}, {-1, -1, -1, 0},
         {4, 32, 512, 0}, "Intel(r) Pentium(r) II", 5},
        {"a real one is not undone by 0x40", {{0x00434001, 0, 0, 0}}, {-1, -1, -1, 0}, {-1, -1, -1, 0},
         {4, 32, 512, 0}, "Intel(r) Pentium(r) II", 5},
        {"trace cache and a later data cache overwriting", {{0x0C0A7001, 0x7B, 0, 0}}, {8, -1, 12, 1},
         {4, 32, 16, 0}, {8, 64, 512, 0}, "Intel(r) Pentium(r) III", 7},
        {"two calls", {{0x00000802, 0, 0, 0}, {0x00000002, 0x00007C00, 0x68, 0}}, {4, 32, 16, 0},
         {4, 64, 32, 0}, {8, 64, 1024, 0}, "Intel(r) Pentium(r) III Xeon(tm)", 7},
    };
    for (const Case& c : cases) {
        probe_ = ScriptedProbe();
        probe_.SetProcessor("GenuineIntel", 2, 0, 6, c.model, 0, 0, 0);
        // Queued answers, unlike leaves, are used up: each call of leaf 2 takes the next one.
        probe_.sequences[2] = std::deque<CpuidResult>(c.leaf2.begin(), c.leaf2.end());
        const CSystemData d = Run();
        EXPECT_EQ(d.L1CodeCache, c.code) << c.what;
        EXPECT_EQ(d.L1DataCache, c.data) << c.what;
        EXPECT_EQ(d.L2Cache, c.l2) << c.what << " " << d.L2Cache.SizeKB;
        EXPECT_EQ(d.CPUName, c.name ? c.name : "Intel(r) Processor") << c.what;
        // An empty queue proves that leaf 2 was called as often as its count said: twice in the
        // last case, where the code cache comes from the first answer and the rest from the
        // second.
        EXPECT_TRUE(probe_.sequences[2].empty()) << c.what;
    }
}

// AMD gives sizes directly. In the first-level word 0x40020140 the top byte is 64 KB, the next one
// 2 ways, the lowest a 64-byte line. In the second-level word 0x01008140 the upper half is 256 KB
// and the four bits above the twelfth hold a code, here 8 for 16 ways. The early Duron, model 3
// stepping 0, reports 1 KB there and is read as 64.
TEST_F(SystemAnalyseTest, AMDCaches) {
    struct Case {
        const char* what;
        int model, stepping;
        uint32_t maxExt, l1Code, l1Data, l2;
        CCacheInfo code, data, cache2;
    } cases[] = {
        {"an Athlon", 4, 2, 6, 0x40020140, 0x40020140, 0x01008140, {2, 64, 64, 0}, {2, 64, 64, 0},
         {16, 64, 256, 0}},
        {"the early Duron's erratum", 3, 0, 6, 0x40020140, 0x40020140, 0x00016140, {2, 64, 64, 0},
         {2, 64, 64, 0}, {8, 64, 64, 0}},
        {"a later Duron", 3, 1, 6, 0x40020140, 0x40020140, 0x00406140, {2, 64, 64, 0}, {2, 64, 64, 0},
         {8, 64, 64, 0}},
        {"fully associative and unknown codes", 4, 2, 6, 0x20FF0120, 0x20000120, 0x0200F140, {256, 32, 32, 0},
         {-1, 32, 32, 0}, {256, 64, 512, 0}},
        // The first-level leaf counts its ways itself; only the second level is coded.
        {"eight and sixteen ways counted", 4, 2, 6, 0x20080140, 0x30100140, 0x0200F140, {8, 64, 32, 0},
         {16, 64, 48, 0}, {256, 64, 512, 0}},
        {"only the first-level leaf", 4, 2, 5, 0x40020140, 0x40020140, 0x01004140, {2, 64, 64, 0},
         {2, 64, 64, 0}, {-1, -1, -1, 0}},
        {"no cache leaves", 4, 2, 4, 0x40020140, 0x40020140, 0x01004140, {-1, -1, -1, 0}, {-1, -1, -1, 0},
         {-1, -1, -1, 0}},
    };
    for (const Case& c : cases) {
        probe_ = ScriptedProbe();
        probe_.SetProcessor("AuthenticAMD", 1, c.maxExt, 6, c.model, c.stepping, 0, kTSC);
        // The leaves are filled even where maxExt is too low to reach them, so the -1 results of
        // the last two cases come from the limit and not from missing data. Code is in edx, data
        // in ecx.
        probe_.leaves[0x80000005u].edx = c.l1Code;
        probe_.leaves[0x80000005u].ecx = c.l1Data;
        probe_.leaves[0x80000006u].ecx = c.l2;
        const CSystemData d = Run();
        EXPECT_EQ(d.L1CodeCache, c.code) << c.what;
        EXPECT_EQ(d.L1DataCache, c.data) << c.what;
        EXPECT_EQ(d.L2Cache, c.cache2) << c.what << " " << d.L2Cache.SizeKB << " " << d.L2Cache.Associativity;
    }
    // The second-level associativity codes.
    struct { uint32_t code; int ways; } codes[] = {{0, -1}, {1, 1}, {2, 2}, {3, -1}, {4, 4}, {6, 8}, {8, 16},
                                                   {10, -1}, {15, 256}};
    for (const auto& c : codes) {
        probe_ = ScriptedProbe();
        probe_.SetProcessor("AuthenticAMD", 1, 6, 6, 4, 2, 0, 0);
        // Puts the code into bits 12 to 15 of an otherwise fixed word of 256 KB and 64-byte lines:
        // code 8 gives 0x01008040 and 16 ways. Code 15 is fully associative and reads as 256; 0, 3
        // and 10 must come out as -1.
        probe_.leaves[0x80000006u].ecx = 0x01000040 | (c.code << 12);
        EXPECT_EQ(Run().L2Cache.Associativity, c.ways) << c.code;
    }
}

// The clock is read until three readings in a row lie close together: a step of 1 MHz continues
// the run, one of 4 breaks it, and the last reading is the result. After eleven readings without a
// run a vote decides: 999 seen six times beats 1003 seen five times. A change of more than 20
// percent stops at once with a box; a reading of 0 stops without one. In the drop from 1000 to 800
// the run is 800 three times, hence four measurements.
TEST_F(SystemAnalyseTest, ClockMeasurementRules) {
    struct Case {
        const char* what;
        std::deque<int> mhz;
        int result;
        int measurements;
        bool box;
    } cases[] = {
        {"a run of three", {1000, 1001, 1002}, 1002, 3, false},
        {"a run after a step", {1000, 1010, 1011, 1012}, 1012, 4, false},
        {"never a run: the vote", {999, 1003, 999, 1003, 999, 1003, 999, 1003, 999, 1003, 999}, 999, 11, false},
        {"a vote tie goes to the earlier value", {1003, 999, 1003, 999, 1003, 999, 1003, 999, 1010, 1020, 1010},
         1003, 11, false},
        {"values first seen after position 7 do not stand",
         {100, 104, 108, 112, 116, 120, 124, 118, 128, 140, 128}, 100, 11, false},
        {"a run reached at the last measurement", {100, 104, 108, 112, 116, 120, 124, 128, 132, 132, 132}, 132, 11,
         false},
        {"a jump of 25 percent", {1000, 1250}, -1, 2, true},
        {"a jump of 20.1 percent", {1000, 1201}, -1, 2, true},
        {"a drop of exactly 20 percent is no jump", {1000, 800}, 800, 4, false},
        {"a jump later on", {1000, 1001, 1500}, -1, 3, true},
        {"a failed measurement", {1000, 0}, -1, 2, false},
        {"a failed first measurement", {0}, -1, 1, false},
    };
    for (const Case& c : cases) {
        // Needed inside the loop: a box left from one case would be counted in the next.
        browser_test::StartHost();
        probe_ = ScriptedProbe();
        probe_.SetProcessor("GenuineIntel", 2, 0, 6, 8, 1, 2, kTSC);
        probe_.mhz = c.mhz;
        const CSystemData d = Run();
        EXPECT_EQ(d.CPUMHz, c.result) << c.what;
        EXPECT_EQ(probe_.measurements, c.measurements) << c.what;
        const auto& boxes = browser_test::Boxes();
        // An assertion, because the next lines read boxes[0].
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u) << c.what;
        if (c.box) {
            EXPECT_EQ(boxes[0].text, "System analyse: Reference clock instable,\ncan't measure CPU frequency !");
            EXPECT_EQ(boxes[0].caption, "Tallyscope");
        }
    }
    // Without a time-stamp counter or a performance counter nothing is measured.
    probe_ = ScriptedProbe();
    probe_.SetProcessor("GenuineIntel", 2, 0, 6, 8, 1, 2, 0);
    // A usable clock is scripted here, so the -1 and the count of 0 can come only from the missing
    // feature bit.
    probe_.mhz = {1000};
    EXPECT_EQ(Run().CPUMHz, -1);
    EXPECT_EQ(probe_.measurements, 0);
    probe_ = ScriptedProbe();
    probe_.SetProcessor("GenuineIntel", 2, 0, 6, 8, 1, 2, kTSC);
    probe_.frequency = 0;
    EXPECT_EQ(Run().CPUMHz, -1);
}

// Whole megabytes are rounded up to a multiple of 8: 257 becomes 264, 512 stays, and one byte less
// than 512 MB counts as 511 and becomes 512. The last row has 2^40 megabytes, too many for an int,
// and must stop at 0x7FFFFFF8, the greatest multiple of 8 that fits.
TEST_F(SystemAnalyseTest, MemoryRoundsUpToEightMegabytes) {
    struct { uint64_t bytes; int mb; } cases[] = {
        {511ull << 20, 512}, {512ull << 20, 512}, {255ull << 20, 256}, {257ull << 20, 264},
        {(512ull << 20) - 1, 512}, {0, 0}, {24103ull << 20, 24104}, {1ull << 60, 0x7FFFFFF8},
    };
    for (const auto& c : cases) {
        probe_ = ScriptedProbe();
        probe_.memory = c.bytes;
        EXPECT_EQ(Run().MemoryMB, c.mb) << c.bytes;
    }
}

// The platform decides how the version is read. On Windows 9x the build is the low half of the
// number, so 0x040A0A28 gives 0x0A28; on NT it is taken whole. With uname the name is the text
// supplied. An unknown platform keeps major and minor but has no build, and a failed query leaves
// all three at -1.
TEST_F(SystemAnalyseTest, OperatingSystemNames) {
    struct Case {
        bool ok;
        OSVersionInfo v;
        const char* name;
        int major, minor, build;
    } cases[] = {
        {true, {PlatformWinNT, 4, 0, 1381, ""}, "Microsoft(r) Windows(r) NT", 4, 0, 1381},
        {true, {PlatformWinNT, 3, 51, 1057, ""}, "Microsoft(r) Windows(r) NT", 3, 51, 1057},
        {true, {PlatformWinNT, 5, 0, 2195, ""}, "Microsoft(r) Windows(r) 2000", 5, 0, 2195},
        {true, {PlatformWinNT, 5, 1, 2600, ""}, "Microsoft(r) Windows(r) XP", 5, 1, 2600},
        {true, {PlatformWinNT, 6, 0, 6000, ""}, "Unknown OS-Version", 6, 0, 6000},
        {true, {PlatformWin9x, 4, 0, 0x04000395, ""}, "Microsoft(r) Windows(r) 95", 4, 0, 0x0395},
        {true, {PlatformWin9x, 4, 10, 0x040A0A28, ""}, "Microsoft(r) Windows(r) 98", 4, 10, 0x0A28},
        {true, {PlatformWin9x, 4, 89, 1, ""}, "Microsoft(r) Windows(r) 98", 4, 89, 1},
        {true, {PlatformWin9x, 4, 90, 0x045A0BB8, ""}, "Microsoft(r) Windows(r) ME", 4, 90, 0x0BB8},
        {true, {PlatformWin9x, 3, 10, 5, ""}, "Unknown OS-Version", 3, 10, 5},
        {true, {PlatformUname, 6, 1, 0, "Linux 6.1.0-18-amd64"}, "Linux 6.1.0-18-amd64", 6, 1, 0},
        {true, {3, 4, 0, 7, ""}, "Unknown OS-Version", 4, 0, -1},
        {false, {}, "Unknown OS-Version", -1, -1, -1},
    };
    for (const Case& c : cases) {
        probe_ = ScriptedProbe();
        probe_.versionOk = c.ok;
        probe_.version = c.v;
        const CSystemData d = Run();
        EXPECT_EQ(d.OSName, c.name) << c.v.PlatformId << " " << c.v.Major << "." << c.v.Minor;
        EXPECT_EQ(d.OSMajor, c.major);
        EXPECT_EQ(d.OSMinor, c.minor);
        EXPECT_EQ(d.OSBuild, c.build) << c.name;
    }
}
