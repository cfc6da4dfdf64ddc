/*
 * Drives the program's entry point with environment settings and checks how each run ends: the
 * exit code, a standard-error report that must fit on one line, and the files written at exit.
 * runEntry clears every recognised setting before a run, so nothing left by the shell or an
 * earlier case leaks in, and afterwards removes only what it set. The I/O error tests check that
 * system errors map to the numbers ProgramExit carries, that a report names the number, the action
 * and the system's reason, and that a fatal error leaves graphics and prints the report on the
 * text screen.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Backend.h"
#include "runtime/ProgramExit.h"
#include "shell/Shell.h"
#include "support/Harness.h"

namespace {

// Runs the entry point as the binary does, with the given environment.
struct EntryRun {
    // The value orvaneMain returned.
    int code;
    // Everything written to standard error during the run.
    std::string errors;
};

EntryRun runEntry(const std::vector<std::pair<const char*, const char*>>& environment) {
    for (const char* name : {"ORVANE_VIDEO", "ORVANE_KEYS", "ORVANE_KEYS_FILE", "ORVANE_KEY_PATIENCE",
                             "ORVANE_TONES", "ORVANE_SHOT_AT_EXIT", "ORVANE_TEXT_AT_EXIT", "ORVANE_LP_TIMEOUT",
                             "ORVANE_LPSTAT_TIMEOUT"})
        unsetenv(name);
    // The overwrite flag of 1 makes each value replace any value already in the process.
    for (const auto& [name, value] : environment) setenv(name, value, 1);
    // argv needs mutable char arrays, because a string literal cannot bind to char* in C++; the
    // null entry ends the list as main expects.
    char program[] = "orvane";
    char* argv[] = {program, nullptr};
    testing::internal::CaptureStderr();
    const int code = orvaneMain(1, argv);
    EntryRun run{code, testing::internal::GetCapturedStderr()};
    // Only the names this run set are removed; the clearing at the start of the next run handles
    // the rest.
    for (const auto& entry : environment) unsetenv(entry.first);
    return run;
}

TEST(Environment, SettingsThatCannotBeUsedAreNamedInOneLine) {
    test::TempDir dir;
    struct Case {
        std::vector<std::pair<const char*, const char*>> environment;
        int code;
        const char* named;
    } cases[] = {
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "q<Bogus>"}}, 64, "<Bogus>"},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "q<Enter"}}, 64, "unclosed"},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS_FILE", "no-such-file.keys"}}, 64, "no-such-file.keys"},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "q"}, {"ORVANE_KEY_PATIENCE", "lots"}}, 64, "lots"},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS_FILE", "."}}, 64, "folder"},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "ss<Enter><Esc><after:x>q"}}, 64, "<after:x>"},
        {{{"ORVANE_VIDEO", "vga"}}, 64, "vga"},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "q"}, {"ORVANE_LP_TIMEOUT", "ten"}}, 64, "\"ten\""},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "q"}, {"ORVANE_LP_TIMEOUT", "1.2.3"}}, 64, "\"1.2.3\""},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "q"}, {"ORVANE_LPSTAT_TIMEOUT", "0"}}, 64,
         "ORVANE_LPSTAT_TIMEOUT"},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "q"}, {"ORVANE_LPSTAT_TIMEOUT", "-5"}}, 64, "\"-5\""},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "s"}}, 66, "spent"},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "q"}, {"ORVANE_TONES", "missing-dir/tones.txt"}}, 0,
         "missing-dir/tones.txt"},
        {{{"ORVANE_VIDEO", "headless"}, {"ORVANE_KEYS", "<shot:missing-dir/a.png>q"}}, 0, "missing-dir/a.png"},
    };
    // The cases show three outcomes: 64 for a setting that cannot be used, 66 for a key script
    // that runs out, and 0 where an output file cannot be written but the run still completes and
    // names it.
    for (const Case& c : cases) {
        const EntryRun run = runEntry(c.environment);
        EXPECT_EQ(run.code, c.code) << c.named;
        EXPECT_NE(run.errors.find(c.named), std::string::npos) << run.errors;
        // This holds only if the first newline is the last character. An empty report would pass
        // here, since both sides are npos, but the check above catches that case.
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
    }
}

TEST(Environment, HeadlessRunSavesTheLastScreenAndTheTones) {
    test::TempDir dir;
    const EntryRun run = runEntry({{"ORVANE_VIDEO", "headless"},
                                   {"ORVANE_KEYS", "st<Enter><Esc>q"},
                                   {"ORVANE_TONES", "tones.txt"},
                                   {"ORVANE_TEXT_AT_EXIT", "last.txt"},
                                   {"ORVANE_SHOT_AT_EXIT", "last.png"}});
    EXPECT_EQ(run.code, 0) << run.errors;
    // Only the presence of one recorded line is checked, searched anywhere in the file.
    EXPECT_EQ(dir.read("tones.txt").find(" 1000 100\n") != std::string::npos, true) << dir.read("tones.txt");
    EXPECT_NE(dir.read("last.txt").find("Thanks for using Orvane!"), std::string::npos);
    // A PNG file starts with one byte followed by "PNG", so the slice checks the signature without
    // depending on that first byte.
    EXPECT_EQ(dir.read("last.png").substr(1, 3), "PNG");
}

TEST(IoErrors, SystemErrorsMapToTheClassicNumbers) {
    struct Case {
        int errnoValue, number;
    } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5}, {EPERM, 5},
                 {EROFS, 5},  {EISDIR, 5},  {EEXIST, 5}, {ENOSPC, 101}, {EFBIG, 101}, {EIO, 101}};
    // Several errno values fold into one classic number: both descriptor-limit errors give 4,
    // permission-like errors give 5, and full-disk and device errors give 101.
    for (const Case& c : cases) EXPECT_EQ(ioErrorFromErrno(c.errnoValue), c.number) << c.errnoValue;
}

TEST(IoErrors, TheReportNamesNumberFailureAndReasonAndLeavesGraphics) {
    testing::internal::CaptureStderr();
    try {
        // This must throw ProgramExit; reaching FAIL means it returned instead.
        fatalSystemError(ENOSPC, "writing chaos1.dsf");
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 101);
        EXPECT_TRUE(e.leaveGraphics);
    }
    // Capture ends after the catch, so the report written before the throw is included.
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Runtime error 101"), std::string::npos) << report;
    EXPECT_NE(report.find("writing chaos1.dsf"), std::string::npos) << report;
    // The system's own wording for ENOSPC, as given by the C library.
    EXPECT_NE(report.find("No space left on device"), std::string::npos) << report;

}

TEST(IoErrors, ADataFileThatCannotBeCreatedEndsTheProgramInTextMode) {
    // The current directory is removed under the program: even root cannot create a
    // file there, so the run ends with error 2 (file not found).
    test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "gone");
    std::filesystem::current_path(dir.path() / "gone");
    // Removing the directory after entering it leaves the process in a deleted directory, so
    // creating any file there fails with ENOENT, which maps to 2.
    std::filesystem::remove(dir.path() / "gone");
    testing::internal::CaptureStderr();
    EXPECT_EQ(test::runProgram("ss<Enter>"), 2);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Runtime error 2"), std::string::npos) << report;
    EXPECT_NE(report.find("chaos1.dsf"), std::string::npos) << report;
    EXPECT_FALSE(platform::video().graphicsMode);
    // The console of a window is its text screen: the report is there too, with the
    // system's reason (a headless run does not wait for the key).
    const auto row = [](int r) {
        const std::string text = test::textRow(r);
        // Trailing blanks are cut so each row compares with the report text without the screen's
        // padding.
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(row(1), "Runtime error 2: File not found");
    EXPECT_EQ(row(2), "creating chaos1.dsf: No such file or directory");
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(row(4), "Press any key to end the program.");
}

// A report names what the system said in its own words: text beyond code page 437 (a
// file name in another script) shows as '?', never as stray bytes.
TEST(IoErrors, TheReportOnTheTextScreenIsCodePage437) {
    testing::internal::CaptureStderr();
    try {
        // U+00E1 has a code page 437 byte (0xA0 in the expected text), but U+0436 has none, so it
        // becomes '?'.
        fatalIoError(5, "creating \u00e1\u0436.dsf");
        FAIL();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.report, "Runtime error 5: File access denied\ncreating \xA0?.dsf\n");
    }
    // The capture is drained so that it does not stay open into later tests.
    testing::internal::GetCapturedStderr();
}

}  // namespace
