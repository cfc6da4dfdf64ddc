/*
 * Tests the data file: the header written for each plot mode and language, the fixed-width data
 * lines ending in CR LF, the naming of new files by counting the folder's .dsf files without
 * overwriting any, the quiet close, and the exit codes reported on stderr when nothing is open or
 * the folder is read-only. The fixture resets the settings to English and map kind 'l' before each
 * test and quietly closes any open file after it. Each helper opens a file, writes through the
 * output functions and reads the bytes back from the test's temporary folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "state/Settings.h"
#include "maps/MapCatalogue.h"
#include "output/DataFile.h"
#include "runtime/ProgramExit.h"
#include "support/Harness.h"

namespace {

// Writes in binary mode so the contents land byte for byte. With no contents it makes an empty
// file, which is enough for the name counting below.
void touch(const std::string& name, const std::string& contents = "") {
    std::ofstream(name, std::ios::binary) << contents;
}

class DataFile : public ::testing::Test {
protected:
    // The language and map kind are set before the defaults and map texts are applied. The example
    // header's 3.800 and 0.950 come from whatever SetUp leaves in settings, because that test sets
    // neither.
    void SetUp() override {
        settings = Settings{};
        settings.english = true;
        settings.mapKind = 'l';
        applyStartupDefaults();
        selectCurrentMapTexts();
    }
    // Closes any file that a failed or interrupted test left open, so the next test starts with
    // nothing open.
    void TearDown() override { closeDataFileQuietly(); }

    // Opens a file, lets `write` fill it, closes it and returns its bytes.
    template <typename Write>
    std::string fileWith(Write write) {
        // openDataFile picks the name and stores it in settings.dataFileName, which is why the
        // read afterwards can use that field.
        openDataFile();
        write();
        closeDataFile();
        return dir.read(settings.dataFileName);
    }
    // Every relative name below (touch, chaos1.dsf) is expected to fall inside this folder.
    test::TempDir dir;
};

TEST_F(DataFile, ExampleHeaderByteForByte) {
    const std::string bytes = fileWith(writeDataHeader);
    EXPECT_EQ(settings.dataFileName, "chaos1.dsf");
    EXPECT_EQ(bytes,
              "# Orvane V0.54 QMT\r\n"
              "# Bifurcation diagram: Logistic\r\n"
              "#                    \xE0 =   3.800\r\n"
              "#                    x(0) =   0.950\r\n"
              "#\r\n"
              "#\r\n"
              "# parameter     x*\r\n");
}

TEST_F(DataFile, HeadersOfEveryModeInBothLanguages) {
    struct Case {
        char mode;
        bool english;
        char mapKind;
        std::string title, indent, headings;
    };
    // The label column narrows with the mode: 20 spaces for 'b', 18 for 'y', 15 for 't' and 12 for
    // 'f'.
    const std::string i20(20, ' '), i18(18, ' '), i15(15, ' '), i12(12, ' ');
    const std::vector<Case> cases = {
        {'b', true, 'c', "# Bifurcation diagram: Cubic", i20, "# parameter     x*"},
        {'b', false, 'l', "# Diagrama de Bifurca\x87" "ao: Log\xA1stico", i20, "# Par\x83metro     x*"},
        {'y', true, 's', "# Lyapunov Exponent: Sin", i18, "# parameter    Exponent"},
        {'y', false, 'u', "# Expoente de Lyapunov: Usu\xA0rio", i18, "# Par\x83metro    Expoente"},
        {'t', true, 'm', "# Time Evolution: 2x mod 1", i15, "#   t    x(t)"},
        {'t', false, 'c', "# Evolu\x87" "ao Temporal: C\xA3" "bico", i15, "#   t    x(t)"},
        {'f', true, 'z', "# First Return: Z-th", i12, "#   t    x(t)     x(t-1)"},
        {'f', false, 't', "# Primeiro Retorno: Tenda", i12, "#   t    x(t)     x(t-1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.mode) + (c.english ? " English" : " Portuguese"));
        settings.english = c.english;
        settings.mapKind = c.mapKind;
        // Must follow the change of language and map kind, or the title keeps the texts chosen in
        // SetUp.
        selectCurrentMapTexts();
        settings.plotMode = c.mode;
        // The value field is 8 characters wide with three decimals, as in "   3.800". Here
        // -1234.5678 rounds to the 9 characters "-1234.568" and widens the field. 0.0005 comes out
        // as "   0.001".
        settings.alpha = -1234.5678;  // wider than its field: written in full
        settings.x0 = 0.0005;
        const std::string bytes = fileWith(writeDataHeader);
        EXPECT_EQ(bytes, "# Orvane V0.54 QMT\r\n" + c.title + "\r\n#" + c.indent + "\xE0 =-1234.568\r\n#" + c.indent +
                             "x(0) =   0.001\r\n#\r\n#\r\n" + c.headings + "\r\n");
    }
}

TEST_F(DataFile, DataLines) {
    // The example run: Logistic, alpha 3.8, x(0) 0.95.
    MapFunction logistic = findMap('l')->map;
    // Two steps of the logistic map from x(0) = 0.95 with alpha 3.8. Step one gives 3.8·0.95·0.05
    // = 0.1805. Step two gives 3.8·0.1805·0.8195 ≈ 0.5620951.
    settings.x = settings.x0;
    settings.x = static_cast<double>(logistic(settings.x, settings.alpha, settings.beta));
    const double x1 = settings.x;
    settings.x = static_cast<double>(logistic(settings.x, settings.alpha, settings.beta));
    const double x2 = settings.x;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Time lines are t in 5 columns, then x in 12 columns with 7 decimals. Bifurcation and
    // Lyapunov lines are the parameter in 10 columns with 5 decimals, then the value in 12 columns
    // with 4 decimals. Infinities and NaN are written as "Inf", "-Inf" and "NaN", right-aligned in
    // the value field.
    const std::string bytes = fileWith([&] {
        writeTimeEvolutionLine(1, x1);
        writeFirstReturnLine(2, x2, x1);
        writeTimeEvolutionLine(3, -0.5);
        writeTimeEvolutionLine(4, -1000.5);    // 13 characters: touches the t field
        writeFirstReturnLine(123456, 0.25, -1000.5);
        writeBifurcationLine(3.001L, 0.5);
        writeBifurcationLine(-12345.678901L, -0.00004);  // rounds to zero, keeps its minus sign
        writeLyapunovLine(3.5L, -0.1234567);
        writeLyapunovLine(3.5L, -inf);
        writeLyapunovLine(3.5L, nan);
        writeTimeEvolutionLine(5, inf);
    });
    EXPECT_EQ(bytes,
              "    1   0.1805000\r\n"
              "    2   0.5620951   0.1805000\r\n"
              "    3  -0.5000000\r\n"
              "    4-1000.5000000\r\n"
              "123456   0.2500000-1000.5000000\r\n"
              "   3.00100      0.5000\r\n"
              "-12345.67890     -0.0000\r\n"
              "   3.50000     -0.1235\r\n"
              "   3.50000        -Inf\r\n"
              "   3.50000         NaN\r\n"
              "    5         Inf\r\n");
}

// An empty folder counts zero files and yields chaos1.
TEST_F(DataFile, NameCountsDataFilesOfAnyCase) {
    EXPECT_EQ(nextDataFileName(), "chaos1.dsf");
    touch("results.dsf");
    touch("B.DSF");
    touch("old.Dsf");
    // Not counted: a directory, hidden files, other extensions.
    std::filesystem::create_directory("folder.dsf");
    touch(".hidden.dsf");
    touch(".dsf");
    touch("notes.dsfx");
    touch("dsf");
    touch("data.dsf.txt");
    // Three names end in .dsf in any case, so the count is 3 and the name is chaos4.
    EXPECT_EQ(nextDataFileName(), "chaos4.dsf");
    openDataFile();
    EXPECT_EQ(settings.dataFileName, "chaos4.dsf");
    closeDataFile();
    EXPECT_TRUE(dir.exists("chaos4.dsf"));
    // The new chaos4.dsf raises the count to 4.
    EXPECT_EQ(nextDataFileName(), "chaos5.dsf");
}

// The count can name a file that exists; it is left alone and the next free number
// is taken instead.
TEST_F(DataFile, ExistingFileIsNeverOverwritten) {
    touch("chaos2.dsf", "precious");
    touch("chaos3.dsf", "precious too");
    EXPECT_EQ(nextDataFileName(), "chaos4.dsf");  // count 2 -> N = 3, taken -> 4
    const std::string bytes = fileWith(writeDataHeader);
    EXPECT_EQ(settings.dataFileName, "chaos4.dsf");
    EXPECT_EQ(bytes.substr(0, 20), "# Orvane V0.54 QMT\r\n");
    EXPECT_EQ(dir.read("chaos2.dsf"), "precious");
    EXPECT_EQ(dir.read("chaos3.dsf"), "precious too");

    // A directory of the chosen name is skipped as well.
    std::filesystem::create_directory("chaos6.dsf");
    EXPECT_EQ(nextDataFileName(), "chaos5.dsf");
    openDataFile();
    closeDataFile();
    EXPECT_EQ(nextDataFileName(), "chaos7.dsf");
}

TEST_F(DataFile, QuietCloseKeepsWhatWasWritten) {
    openDataFile();
    writeDataHeader();
    writeTimeEvolutionLine(1, 0.25);
    closeDataFileQuietly();
    const std::string bytes = dir.read("chaos1.dsf");
    // Guards the substr calls below, which need at least 20 bytes.
    ASSERT_GT(bytes.size(), 19u);
    EXPECT_EQ(bytes.substr(0, 20), "# Orvane V0.54 QMT\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 19), "    1   0.2500000\r\n");
    // Calling it a second time must be harmless.
    closeDataFile();  // nothing open: nothing happens
}

// The exit comes as a ProgramExit exception carrying the code, so the test process survives to
// inspect it.
TEST_F(DataFile, WritingWithoutAnOpenFileEndsWithFileNotOpen) {
    int code = -1;
    testing::internal::CaptureStderr();
    try {
        writeTimeEvolutionLine(1, 0.5);
    } catch (const ProgramExit& e) {
        code = e.code;
    }
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 103);
    EXPECT_NE(report.find("Runtime error 103"), std::string::npos) << report;
}

// Drops the effective user to "nobody" while it lives, so that a read-only directory
// is read-only for the test process too (the super-user ignores permissions).
class UnprivilegedScope {
public:
    // Switches only when running as the super-user. active_ records whether the switch happened,
    // so the destructor restores root only in that case.
    UnprivilegedScope() : active_(geteuid() == 0 && seteuid(65534) == 0) {}
    ~UnprivilegedScope() {
        if (active_) EXPECT_EQ(seteuid(0), 0);
    }

private:
    bool active_;
};

TEST_F(DataFile, UnwritableDirectoryEndsWithAccessDenied) {
    // Read and search permission only, so the directory has no write bit for anyone.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    int code = -1;
    testing::internal::CaptureStderr();
    {
        UnprivilegedScope scope;
        try {
            openDataFile();
        } catch (const ProgramExit& e) {
            code = e.code;
        }
    }
    const std::string report = testing::internal::GetCapturedStderr();
    // The report must carry code 5 and the file name, and no file may be created.
    EXPECT_EQ(code, 5);
    EXPECT_NE(report.find("Runtime error 5"), std::string::npos) << report;
    EXPECT_NE(report.find("chaos1.dsf"), std::string::npos) << report;
    EXPECT_FALSE(dir.exists("chaos1.dsf"));
}

}  // namespace
