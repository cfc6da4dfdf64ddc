// Every file and printer call of a few scripted sessions fails in turn, with each of
// the errors a disk, a network file system or a signal gives, and after each run the
// rules of the program's files hold: the documented exit code, a line on standard
// error, whole lines, the old files intact, no temporary file left.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/SystemCalls.h"
#include "runtime/ProgramExit.h"
#include "support/Harness.h"

namespace {

using sys::Call;

struct Session {
    const char* name;
    const char* script;
    const char* printer;  // ORVANE_PRINTER, or nullptr
};

const Session sessions[] = {
    // The file is still open when the script is spent: it is closed as the run ends.
    {"step-by-step time evolution ended by the spent script", "stse<Enter>     ", nullptr},
    {"saved bifurcation sweep", "ss<Enter><Esc>q", nullptr},
    {"manual export over an old orvane.doc", "s<F1>fy<Esc><Esc>q", nullptr},
    // j is no command: it only answers "Printer not ready", when the printer is not.
    {"print to a file printer", "<Enter>pj<Esc>q", "printer.out"},
};

// What the folder holds before each run.
const std::map<std::string, std::string> oldFiles = {
    {"chaos1.dsf", "# old data\r\n    1   0.5000000\r\n"},
    {"orvane.doc", "the old manual\r\n"},
    {"printer.out", "old job\r\n"},
};

struct Outcome {
    int code = 0;
    std::string errors;
    std::map<std::string, std::string> files;  // every name in the folder and its bytes
};

Outcome runSession(const Session& session) {
    test::TempDir dir;
    for (const auto& [name, bytes] : oldFiles) std::ofstream(name, std::ios::binary) << bytes;
    test::ScopedEnv printer("ORVANE_PRINTER", session.printer);
    Outcome outcome;
    testing::internal::CaptureStderr();
    outcome.code = test::runProgram(session.script);
    outcome.errors = testing::internal::GetCapturedStderr();
    test::stopMachine();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        outcome.files[name] = dir.read(name);
    }
    return outcome;
}

constexpr Call kinds[] = {Call::Open, Call::Write, Call::Close, Call::Fsync, Call::Rename, Call::Truncate, Call::Chmod};
const char* kindName(Call kind) {
    constexpr const char* names[] = {"open", "write", "close", "fsync", "rename", "truncate", "chmod"};
    return names[static_cast<int>(kind)];
}

bool endsInWholeLine(const std::string& bytes) {
    return bytes.empty() || (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0);
}

// The rules every run must keep, whatever failed.
void expectFilesSound(const Outcome& run, const Outcome& clean) {
    for (const auto& [name, bytes] : run.files) {
        SCOPED_TRACE(name);
        EXPECT_NE(name[0], '.') << "a temporary file is left";
        const auto old = oldFiles.find(name);
        const auto complete = clean.files.find(name);
        ASSERT_TRUE(old != oldFiles.end() || complete != clean.files.end()) << "a file no clean run makes";
        if (name == "printer.out") {
            // A print is whole or not at all.
            EXPECT_TRUE(bytes == old->second || bytes == complete->second) << bytes.size() << " bytes";
        } else if (old != oldFiles.end() && name != "orvane.doc") {
            EXPECT_EQ(bytes, old->second) << "an old data file was changed";
        } else if (name == "orvane.doc") {
            EXPECT_TRUE(bytes == old->second || bytes == complete->second) << bytes.size() << " bytes";
        } else {
            // A new data file: whole lines, each one the clean run's.
            EXPECT_TRUE(endsInWholeLine(bytes)) << "a broken last line";
            EXPECT_EQ(complete->second.compare(0, bytes.size(), bytes), 0) << "lines that the clean run lacks";
        }
    }
    for (const auto& [name, bytes] : oldFiles) EXPECT_TRUE(run.files.count(name)) << name << " was removed";
}

TEST(FaultWalk, EveryCallOfEverySessionFailsInTurn) {
    const int errors[] = {ENOSPC, EIO, EACCES, EDQUOT, EINTR, EAGAIN};
    int failedRuns = 0;
    for (const Session& session : sessions) {
        SCOPED_TRACE(session.name);
        sys::faults::reset();
        const Outcome clean = runSession(session);
        long calls[sys::callKinds];
        for (Call kind : kinds) calls[static_cast<int>(kind)] = sys::faults::calls(kind);
        ASSERT_TRUE(clean.code == 0 || clean.code == 66) << clean.errors;
        ASSERT_GT(calls[static_cast<int>(Call::Write)], 0);
        for (Call kind : kinds) {
            for (long k = 1; k <= calls[static_cast<int>(kind)]; ++k) {
                for (int error : errors) {
                    SCOPED_TRACE(std::string(kindName(kind)) + " number " + std::to_string(k) + " fails with " +
                                 std::strerror(error));
                    sys::faults::reset();
                    sys::faults::arm(kind, k, error);
                    const Outcome run = runSession(session);
                    const bool retried = error == EINTR || (error == EAGAIN && kind == Call::Write);
                    if (retried) {
                        // Interrupted calls are made again: nothing is lost or said.
                        EXPECT_EQ(run.code, clean.code) << run.errors;
                        EXPECT_EQ(run.errors, clean.errors);
                        EXPECT_TRUE(run.files == clean.files);
                        continue;
                    }
                    expectFilesSound(run, clean);
                    if (run.code == clean.code) {
                        // The run went on (the permissions of the new file, a printer
                        // that is not ready): one line says what happened.
                        EXPECT_GT(run.errors.size(), clean.errors.size()) << "nothing said";
                        EXPECT_EQ(run.errors.find("Runtime error"), std::string::npos)
                            << "a report without its exit code: " << run.errors;
                    } else {
                        ++failedRuns;
                        EXPECT_EQ(run.code, ioErrorFromErrno(error)) << run.errors;
                        EXPECT_NE(run.errors.find("Runtime error " + std::to_string(run.code) + ": "), std::string::npos)
                            << run.errors;
                    }
                }
            }
        }
    }
    EXPECT_GT(failedRuns, 0);
    sys::faults::reset();
}

// A write that fails part-way and then a cut-back that fails too: the report says that
// the file keeps a broken line or a part of a job.
TEST(FaultWalk, FailedCutBackIsReported) {
    struct Case {
        const char* name;
        const char* script;
        const char* printer;
        const char* said;
    } cases[] = {
        {"data file", "ss<Enter><Esc>q", nullptr, "could not be cut back to its last whole line"},
        {"printer file", "<Enter>p<Esc>q", "printer.out", "could not be cut back to its 9 bytes before the job"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sys::faults::reset();
        sys::faults::arm(Call::Write, 1, ENOSPC);
        sys::faults::arm(Call::Truncate, 1, EIO);
        const Outcome run = runSession({c.name, c.script, c.printer});
        EXPECT_EQ(run.code, 101);
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    }
    sys::faults::reset();
}

}  // namespace
