#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "calc/Panels.h"
#include "state/Settings.h"
#include "maps/MapCatalogue.h"
#include "output/Print.h"
#include "platform/Backend.h"
#include "platform/Crt.h"
#include "platform/Graph.h"
#include "platform/Printer.h"
#include "runtime/ProgramExit.h"
#include "shell/Shell.h"
#include "support/Harness.h"

namespace {

using test::ScopedEnv;

const std::string esc = "\x1B";
const std::string jobHead = esc + "E" + esc + "*t100R" + esc + "*r0A";
const std::string jobTail = esc + "*rB" + "\f" + esc + "E";
const std::string rowCommand = esc + "*b60W";
constexpr int rowBytes = 60;
constexpr std::size_t jobSize = 2 + 7 + 5 + 640 * (6 + rowBytes) + 4 + 1 + 2;

// A decoded PCL job: 640 raster rows of 480 dots each.
struct Page {
    std::vector<std::vector<bool>> rows;
    bool dot(int row, int p) const { return rows[row][p]; }
};

// Decodes one job from the start of bytes, checking its framing; the job's length is
// jobSize.
Page decodeJob(const std::string& bytes) {
    Page page;
    EXPECT_GE(bytes.size(), jobSize);
    if (bytes.size() < jobSize) return page;
    EXPECT_EQ(bytes.substr(0, jobHead.size()), jobHead);
    std::size_t at = jobHead.size();
    for (int r = 0; r < 640; ++r) {
        EXPECT_EQ(bytes.substr(at, rowCommand.size()), rowCommand) << "row " << r;
        at += rowCommand.size();
        std::vector<bool> dots;
        for (int j = 0; j < rowBytes; ++j) {
            const auto byte = static_cast<unsigned char>(bytes[at + j]);
            for (int bit = 7; bit >= 0; --bit) dots.push_back((byte >> bit) & 1);  // first dot: top bit
        }
        page.rows.push_back(dots);
        at += rowBytes;
    }
    EXPECT_EQ(bytes.substr(at, jobTail.size()), jobTail);
    return page;
}

// The page is the screen turned a quarter turn: dot p of raster row r is the pixel
// (r, 479 - p), black when the pixel is not background.
void expectPageShowsScreen(const Page& page) {
    ASSERT_EQ(page.rows.size(), 640u);
    int mismatches = 0;
    for (int r = 0; r < 640; ++r)
        for (int p = 0; p < 480; ++p)
            if (page.dot(r, p) != (test::pixel(r, 479 - p) != 0) && ++mismatches <= 5)
                ADD_FAILURE() << "dot " << p << " of row " << r << " differs from pixel (" << r << ", "
                              << 479 - p << ")";
    EXPECT_EQ(mismatches, 0);
}

// A picture with marks that tell the orientation apart: single pixels in colours from
// 1 to 15 near the corners, a diagonal, and a filled block.
void drawTestPicture() {
    graph::writeDotAbsolute(0, 0, 1);
    graph::writeDotAbsolute(639, 0, 15);
    graph::writeDotAbsolute(0, 466, 7);
    graph::writeDotAbsolute(639, 466, 8);
    graph::writeDotAbsolute(5, 3, 4);
    graph::setColor(13);
    graph::line(100, 20, 400, 300);
    graph::setFillStyle(graph::SolidFill, 2);
    graph::bar(500, 100, 531, 140);
}

class Print : public ::testing::Test {
protected:
    void TearDown() override { test::stopMachine(); }
    std::string printerFile() { return (dir.path() / "printer.out").string(); }
    test::TempDir dir;
};

TEST_F(Print, JobIsTheScreenTurnedAQuarterTurn) {
    ScopedEnv printer("ORVANE_PRINTER", printerFile().c_str());
    test::startMachine();
    drawTestPicture();
    printScreen();
    const std::string bytes = dir.read("printer.out");
    ASSERT_EQ(bytes.size(), jobSize);
    const Page page = decodeJob(bytes);
    expectPageShowsScreen(page);

    // The printing message was on the screen while it was read: the message strip
    // (screen rows 467 to 479) prints as a solid band at the left of every row.
    for (int r = 0; r < 640; ++r)
        for (int p = 0; p <= 12; ++p) ASSERT_TRUE(page.dot(r, p)) << r << ", " << p;
    // The first byte of a row holds the bottom eight screen rows, the bottom one in its
    // most significant bit; pixel (0, 0) is the last bit of row 0.
    EXPECT_TRUE(page.dot(0, 479));
    EXPECT_FALSE(page.dot(1, 479));
    EXPECT_TRUE(page.dot(639, 479));
    EXPECT_TRUE(page.dot(5, 476));
}

TEST_F(Print, PrintingMessageInBothLanguages) {
    ScopedEnv printer("ORVANE_PRINTER", printerFile().c_str());
    for (bool english : {true, false}) {
        test::startMachine("", english);
        printScreen();
        const std::string strip = test::pixelBlock(0, 467, 639, 479);
        showMessage(english ? "Printing! Please wait..." : "Imprimindo! Por favor, espere...", 50, 15);
        EXPECT_EQ(test::pixelBlock(0, 467, 639, 479), strip) << english;
    }
}

// A backend that notes, each time the screen is shown, the message strip and whether the
// printer has received anything yet.
class PresentRecorder : public Backend {
public:
    struct Present {
        std::string strip;
        bool jobSent;
    };
    PresentRecorder(std::string printerFile, std::vector<Present>& presents)
        : printerFile_(std::move(printerFile)), presents_(presents) {}
    void present(const VideoMemory&) override {
        presents_.push_back({test::pixelBlock(0, 467, 639, 479), std::filesystem::exists(printerFile_)});
    }
    std::int64_t poll(const VideoMemory&) override { return 1 << 20; }
    void waitForInput(const VideoMemory&) override { throw ProgramExit{66}; }
    void setTone(int) override {}
    void delay(const VideoMemory&, int) override {}

private:
    std::string printerFile_;
    std::vector<Present>& presents_;
};

// The job can take a while to go out (a print server): the printing message is shown
// before it is sent, not only when the program next waits.
TEST_F(Print, PrintingMessageIsShownBeforeTheJobIsSent) {
    ScopedEnv printer("ORVANE_PRINTER", printerFile().c_str());
    test::startMachine();
    showMessage("Printing! Please wait...", 50, 15);
    const std::string message = test::pixelBlock(0, 467, 639, 479);

    std::vector<PresentRecorder::Present> presents;
    platform::start(std::make_unique<PresentRecorder>(printerFile(), presents));
    settings = Settings{};
    startGraphics();
    applyStartupDefaults();
    printScreen();
    ASSERT_TRUE(dir.exists("printer.out"));
    EXPECT_TRUE(std::any_of(presents.begin(), presents.end(),
                            [&](const PresentRecorder::Present& p) { return p.strip == message && !p.jobSent; }))
        << presents.size() << " presents";
}

// A second print is a second whole job after the first; nothing already in the file is
// overwritten.
TEST_F(Print, SecondPrintIsAppended) {
    ScopedEnv printer("ORVANE_PRINTER", printerFile().c_str());
    { std::ofstream(printerFile(), std::ios::binary) << "earlier"; }
    test::startMachine();
    printScreen();
    graph::writeDotAbsolute(300, 200, 14);  // the second page differs by one dot
    printScreen();
    const std::string bytes = dir.read("printer.out");
    ASSERT_EQ(bytes.size(), 7 + 2 * jobSize);
    EXPECT_EQ(bytes.substr(0, 7), "earlier");
    const Page first = decodeJob(bytes.substr(7, jobSize));
    const Page second = decodeJob(bytes.substr(7 + jobSize));
    expectPageShowsScreen(second);
    EXPECT_FALSE(first.dot(300, 279));
    EXPECT_TRUE(second.dot(300, 279));
}

struct NotReady {
    const char* name;
    std::string destination;  // relative to the temporary directory; "-" for unset
};

// Without a usable printer nothing is sent: the message, one whole key read and dropped,
// the next key left for the command loop.
TEST_F(Print, NotReadyShowsTheMessageAndSendsNothing) {
    std::filesystem::create_directory(dir.path() / "adirectory");
    const std::vector<NotReady> cases = {
        {"unset", "-"},
        {"empty", ""},
        {"a directory", "adirectory"},
        {"a missing directory", "missing/printer.out"},
    };
    for (const NotReady& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.destination.empty() ? "" : (dir.path() / c.destination).string();
        ScopedEnv printer("ORVANE_PRINTER", c.destination == "-" ? nullptr : path.c_str());
        EXPECT_FALSE(printer::ready());
        for (bool english : {true, false}) {
            test::startMachine("<Down>q", english);
            drawTestPicture();
            const std::string plotArea = test::pixelBlock(0, 0, 639, 466);
            printScreen();
            EXPECT_EQ(crt::readKey(), 'q');
            EXPECT_EQ(test::pixelBlock(0, 0, 639, 466), plotArea);
            const std::string strip = test::pixelBlock(0, 467, 639, 479);
            showMessage(english ? "Printer not ready! Process aborted!  Press any key ..."
                                : "Impressora nao responde! Processo terminado!  Aperte qualquer tecla ...",
                        20, 15);
            EXPECT_EQ(test::pixelBlock(0, 467, 639, 479), strip);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "adirectory"));
}

TEST_F(Print, ReadyTestCreatesNothing) {
    ScopedEnv printer("ORVANE_PRINTER", printerFile().c_str());
    EXPECT_TRUE(printer::ready());
    EXPECT_FALSE(dir.exists("printer.out"));
}

// A destination that fails while the job is delivered ends the program with the I/O
// error report.
TEST_F(Print, FailingDestinationEndsTheProgram) {
    ScopedEnv printer("ORVANE_PRINTER", "/dev/full");
    test::startMachine();
    ASSERT_TRUE(printer::ready());
    try {
        printScreen();
        ADD_FAILURE() << "the print did not fail";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.code, 101);  // disk write error
    }
}

// The print key of the calculation screen, after a bifurcation diagram: one job with the
// diagram's dots in it.
TEST_F(Print, PrintKeyOfTheCalculationScreen) {
    ScopedEnv printer("ORVANE_PRINTER", printerFile().c_str());
    EXPECT_EQ(test::runProgram("<Enter><Enter>p<Esc>q"), 0);
    const std::string bytes = dir.read("printer.out");
    ASSERT_EQ(bytes.size(), jobSize);
    const Page page = decodeJob(bytes);
    // Dots of the diagram inside the plot frame (screen x 211..598, y 48..428).
    int dots = 0;
    for (int r = 211; r < 599; ++r)
        for (int p = 479 - 428; p <= 479 - 48; ++p) dots += page.dot(r, p);
    EXPECT_GT(dots, 1000);
}

// Not ready from the calculation screen: the key after p is consumed by the message
// (an x would otherwise open the editor of x(0) and swallow the Esc).
TEST_F(Print, NotReadyFromTheCalculationScreen) {
    ScopedEnv printer("ORVANE_PRINTER", nullptr);
    EXPECT_EQ(test::runProgram("<Enter>px<Esc>q"), 0);
    EXPECT_FALSE(dir.exists("printer.out"));
}

// The answers of a stand-in for CUPS's lpstat, as the real one gives them in the C
// locale; in any other locale it answers in German, as the real one would.
const char* const acceptingLpstat =
    "[ \"$LC_ALL\" = C ] || { echo 'office akzeptiert Anfragen'; exit 0; }\n"
    "case $1 in\n"
    "-d) echo 'system default destination: office' ;;\n"
    "-a) echo \"$2 accepting requests since Sat 12 Dec 2026 08:00:00 PM UTC\" ;;\n"
    "esac\n";
const char* const notAcceptingLpstat =
    "case $1 in\n"
    "-d) echo 'system default destination: office' ;;\n"
    "-a) echo \"$2 not accepting requests since Sat 12 Dec 2026 08:00:00 PM UTC -\"; echo '\treason unknown' ;;\n"
    "esac\n";
const char* const noDefaultLpstat =
    "case $1 in\n"
    "-d) echo 'no system default destination' ;;\n"
    "-a) echo 'lpstat: Invalid destination name in list \"'\"$2\"'\".' >&2; exit 1 ;;\n"
    "esac\n";
const char* const noServerLpstat = "echo 'lpstat: Scheduler is not running.' >&2\nexit 1\n";
// A print server that never answers: lpstat is given its time, then stopped; also
// when it has closed its output first.
const char* const silentLpstat = "exec sleep 60\n";
const char* const closedThenSilentLpstat = "exec >/dev/null 2>&1\nexec sleep 3600\n";

// Short time limits for lp and lpstat while it lives, so that a print service that
// hangs costs the tests little.
class ShortTimeLimits {
public:
    ShortTimeLimits() {
        lp_.emplace("ORVANE_LP_TIMEOUT", "0.3");
        lpstat_.emplace("ORVANE_LPSTAT_TIMEOUT", "0.3");
        read();
    }
    ~ShortTimeLimits() {
        lp_.reset();
        lpstat_.reset();
        read();
    }

private:
    static void read() {
        std::string error;
        EXPECT_TRUE(printer::readTimeLimits(error)) << error;
    }
    std::optional<ScopedEnv> lp_, lpstat_;
};

// A stand-in for lp in a directory put first on the search path: it records its
// arguments and its standard input, and exits with the given status. Beside it an
// lpstat that records its arguments and answers with the given script (none: no
// lpstat).
class FakeLp {
public:
    FakeLp(const std::filesystem::path& directory, int exitStatus, bool readInput = true,
           const char* lpstat = acceptingLpstat)
        : bin_(directory / "bin"), path_("PATH", nullptr) {
        std::filesystem::create_directory(bin_);
        std::ofstream script(bin_ / "lp");
        script << "#!/bin/sh\n"
               << "dir=$(dirname \"$0\")\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/args\"\n"
               << (readInput ? "cat > \"$dir/job\"\n" : "")
               << "exit " << exitStatus << "\n";
        script.close();
        chmod((bin_ / "lp").c_str(), 0755);
        std::filesystem::remove(bin_ / "lpstat");
        if (lpstat) {
            std::ofstream answers(bin_ / "lpstat");
            answers << "#!/bin/sh\n"
                    << "printf '%s|' \"$@\" >> \"$(dirname \"$0\")/lpstat-args\"\n"
                    << lpstat;
            answers.close();
            chmod((bin_ / "lpstat").c_str(), 0755);
        }
        const char* old = std::getenv("PATH");
        setenv("PATH", (bin_.string() + ":" + (old ? old : "/usr/bin:/bin")).c_str(), 1);
    }
    std::string read(const char* name) const {
        std::ifstream in(bin_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path bin_;
    ScopedEnv path_;  // restores PATH
};

std::string sendJob(const std::string& bytes) {
    printer::beginJob();
    printer::writeCommand(bytes.substr(0, 3));
    for (std::size_t i = 3; i < bytes.size(); ++i) printer::writeRasterByte(static_cast<std::uint8_t>(bytes[i]));
    printer::endJob();
    return bytes;
}

TEST_F(Print, LpGetsOneRawJobWithFixedArguments) {
    FakeLp lp(dir.path(), 0);
    const std::string bytes = std::string("\x1B" "E\0\xFF\n$(touch x);'\"", 15) + "end";
    {
        ScopedEnv printer("ORVANE_PRINTER", "lp");
        ASSERT_TRUE(printer::ready());
        sendJob(bytes);
        EXPECT_EQ(lp.read("args"), "-o\nraw\n");
        EXPECT_EQ(lp.read("job"), bytes);
    }
    {
        // The queue name is passed as it is, never through a shell.
        ScopedEnv printer("ORVANE_PRINTER", "lp:my queue;touch x");
        sendJob(bytes);
        EXPECT_EQ(lp.read("args"), "-o\nraw\n-d\nmy queue;touch x\n");
        EXPECT_EQ(lp.read("job"), bytes);
        EXPECT_FALSE(dir.exists("x"));
    }
    {
        ScopedEnv printer("ORVANE_PRINTER", "lp");
        test::startMachine();
        printScreen();
        EXPECT_EQ(lp.read("job").size(), jobSize);
    }
}

TEST_F(Print, LpThatFailsEndsTheProgram) {
    ScopedEnv printer("ORVANE_PRINTER", "lp");
    for (bool readInput : {true, false}) {
        FakeLp lp(dir.path(), 3, readInput);
        try {
            // Large enough that an lp that reads nothing closes the pipe under the writer.
            sendJob(std::string(1 << 20, 'x'));
            ADD_FAILURE() << "the failing lp was not reported";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.code, 160) << readInput;  // device write fault
        }
    }
}

// An lp that hangs, before reading the job or after it, is ended at its time limit and
// the print has failed; nothing of it is left running.
TEST_F(Print, LpThatHangsIsEndedAtItsTimeLimit) {
    ScopedEnv printer("ORVANE_PRINTER", "lp");
    ShortTimeLimits limits;
    struct Case {
        const char* name;
        const char* lp;
    } cases[] = {
        {"reads nothing", "exec sleep 60\n"},
        {"reads the job, then hangs", "cat > \"$dir/job\"\nexec sleep 60\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir caseDir;
        FakeLp fake(caseDir.path(), 0);
        {
            std::ofstream lp(caseDir.path() / "bin" / "lp");
            lp << "#!/bin/sh\ndir=$(dirname \"$0\")\necho $$ > \"$dir/pid\"\n" << c.lp;
        }
        testing::internal::CaptureStderr();
        try {
            sendJob(std::string(1 << 20, 'x'));  // more than a pipe holds
            ADD_FAILURE() << "the hanging lp was not reported";
        } catch (const ProgramExit& e) {
            EXPECT_EQ(e.code, 160);
            EXPECT_NE(e.report.find("within 0.3 seconds"), std::string::npos) << e.report;
        }
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Runtime error 160"), std::string::npos);
        const pid_t lp = std::atoi(fake.read("pid").c_str());
        ASSERT_GT(lp, 0);
        EXPECT_NE(kill(lp, 0), 0) << "lp is still running";
    }
}

TEST_F(Print, LpMissingMeansNotReady) {
    ScopedEnv printer("ORVANE_PRINTER", "lp");
    ScopedEnv path("PATH", dir.path().c_str());
    EXPECT_FALSE(printer::ready());
}

// The print system is asked whether the queue takes jobs, with lpstat beside lp (in the
// C locale, so that its answer can be read): only "accepting requests" is ready, and
// nothing is sent otherwise.
TEST_F(Print, LpIsReadyOnlyWhenLpstatSaysTheQueueAcceptsJobs) {
    ScopedEnv german("LANG", "de_DE.UTF-8");
    ShortTimeLimits limits;
    struct Case {
        const char* name;
        const char* setting;
        const char* lpstat;
        bool ready;
        const char* asked;  // lpstat's arguments, each ended by |
    } cases[] = {
        {"default queue accepting", "lp", acceptingLpstat, true, "-d|-a|office|"},
        {"named queue accepting", "lp:my queue", acceptingLpstat, true, "-a|my queue|"},
        {"queue not accepting", "lp", notAcceptingLpstat, false, "-d|-a|office|"},
        {"no default queue", "lp", noDefaultLpstat, false, "-d|"},
        {"named queue unknown", "lp:office", noDefaultLpstat, false, "-a|office|"},
        {"no print server", "lp", noServerLpstat, false, "-d|"},
        {"print server that does not answer", "lp", silentLpstat, false, "-d|"},
        {"print server that closes its output and then hangs", "lp", closedThenSilentLpstat, false, "-d|"},
        {"no lpstat beside lp", "lp", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir caseDir;
        FakeLp lp(caseDir.path(), 0, true, c.lpstat);
        ScopedEnv printer("ORVANE_PRINTER", c.setting);
        testing::internal::CaptureStderr();
        // Not ready, the message takes the key after p.
        EXPECT_EQ(test::runProgram(c.ready ? "<Enter>p<Esc>q" : "<Enter>px<Esc>q"), 0);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lp.read("lpstat-args"), c.asked);
        EXPECT_EQ(lp.read("job").size(), c.ready ? jobSize : 0u);
        if (!c.ready) {
            EXPECT_NE(errors.find("printer not ready"), std::string::npos) << errors;
        }
    }
}

// With the real CUPS client and no print server, lp is not ready, and the program goes
// on.
TEST_F(Print, LpWithoutAPrintServerIsNotReady) {
    if (access("/usr/bin/lpstat", X_OK) != 0 || access("/usr/bin/lp", X_OK) != 0)
        GTEST_SKIP() << "the CUPS client (cups-client) is not installed";
    ScopedEnv path("PATH", "/usr/bin:/bin");
    ScopedEnv server("CUPS_SERVER", (dir.path() / "no-such-server").c_str());
    for (const char* setting : {"lp", "lp:office"}) {
        SCOPED_TRACE(setting);
        ScopedEnv printer("ORVANE_PRINTER", setting);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(printer::ready());
        EXPECT_EQ(test::runProgram("<Enter>px<Esc>q"), 0);
        testing::internal::GetCapturedStderr();
    }
}

// A FIFO is ready only while someone reads it: without a reader the ready test says so
// at once (it never waits for one), and with a reader the job arrives whole, followed by
// the end of the stream.
TEST_F(Print, FifoIsReadyOnlyWithAReader) {
    const std::string fifo = (dir.path() / "printer.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ScopedEnv printer("ORVANE_PRINTER", fifo.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(test::runProgram("<Enter>px<Esc>q"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("nobody reads"), std::string::npos);

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    test::startMachine();
    drawTestPicture();
    printScreen();  // the job fits in the pipe's buffer
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0) << "the writer kept the FIFO open";
    close(reader);
    ASSERT_EQ(bytes.size(), jobSize);
    expectPageShowsScreen(decodeJob(bytes));
}

// A device under /dev that does not exist is not attached: not ready, and no file is
// ever made there, not even when a job is sent to it regardless.
TEST_F(Print, MissingDeviceIsNotReadyAndNothingIsCreated) {
    const std::string device = "/dev/orvane-test-no-such-printer";
    ASSERT_FALSE(std::filesystem::exists(device));
    ScopedEnv printer("ORVANE_PRINTER", device.c_str());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(printer::ready());
    EXPECT_EQ(test::runProgram("<Enter>px<Esc>q"), 0);
    try {
        sendJob("job");
        ADD_FAILURE() << "a job reached a missing device";
    } catch (const ProgramExit& e) {
        EXPECT_TRUE(e.leaveGraphics);
    }
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(device));
}

}  // namespace
