// Random-key soak: runs the program headless many times with long seeded random key
// streams, each in a fresh temporary directory, and checks that every run ends by
// itself with a normal exit code, prints no sanitizer report, and leaves only complete,
// closed data files, manual exports and print jobs. A failing run's script is saved
// beside the report so that it can be replayed with ORVANE_KEYS_FILE.
//
//   orvane_soak --binary PATH [--runs N] [--seed S] [--keys K] [--timeout SECONDS]
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Defaults used when a flag is absent; the ORVANE_SOAK_RUNS environment variable, read after the
// flags, overrides runs whichever way it was set.
struct Options {
    std::string binary;
    int runs = 40;
    unsigned seed = 1;
    int keys = 400;
    int timeoutSeconds = 60;
};

// Every key the program knows, weighted toward the ones that start and steer runs, and
// the pointer.
std::string randomScript(std::mt19937& rng, int length, bool portuguese) {
    // Single characters and angle-bracket key names, each emitted as one token; "<lt>" is the only
    // way a literal '<' reaches the script, since a bare '<' would open a token.
    static const std::vector<std::string> commands = {
        "b", "y", "t", "f", "x", "a", "r", "i", "s", "o", "l", "e", "m", "h", "d", "p", "z", "u", "c", "n", "g",
        "B", "Y", "Q", "P", "G", "H", "I", "K", "M", "O",
        "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ".", "-", "+", " ",
        "<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>", "<F1>", "<Bksp>", "<Tab>",
        "<Alt-X>", "<Alt-Q>", "<Ctrl-Right>", "<Ctrl-Left>", "<Del>", "<Ins>", "<F2>", "<lt>"};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(commands.size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    // Bounds the number carried by an <after:N> token, which goes before about 30% of steps.
    std::uniform_int_distribution<int> polls(1, 20000);
    // Taps, drags and the wheel anywhere on the screen.
    std::uniform_int_distribution<int> x(0, 639), y(0, 479), notches(-5, 5);
    // The first key chosen depends only on the language, so Portuguese and English runs start
    // differently from the same seed.
    std::string script;
    // Open the calculation screen first most of the time.
    script += portuguese ? "c" : "s";
    // Each step draws p once and picks by its band: 0–13 Enter (14%), 14–16 Esc, 17–18 q, 19–20
    // the screen key again, 21–25 a click, 26–27 a drag, 28 a wheel, and the remaining 71% a
    // uniform pick from the command list.
    for (int i = 0; i < length; ++i) {
        const int p = percent(rng);
        // A second, independent percent draw, so the delay token is not tied to which key follows.
        if (percent(rng) < 30) script += "<after:" + std::to_string(polls(rng)) + ">";
        if (p < 14) script += "<Enter>";
        else if (p < 17) script += "<Esc>";
        else if (p < 19) script += "q";
        else if (p < 21) script += portuguese ? "c" : "s";
        else if (p < 26) script += "<click:" + std::to_string(x(rng)) + "," + std::to_string(y(rng)) + ">";
        else if (p < 28)
            script += "<drag:" + std::to_string(x(rng)) + "," + std::to_string(y(rng)) + "," + std::to_string(x(rng)) +
                      "," + std::to_string(y(rng)) + ">";
        else if (p < 29) script += "<wheel:" + std::to_string(notches(rng)) + ">";
        else script += commands[pick(rng)];
    }
    // Every script ends with two Escapes and q, so that a run ending without a hang or a crash
    // needs no kill.
    script += "<Esc><Esc>q";
    return script;
}

// A file that cannot be opened yields an empty string, which the later checks then judge as
// content.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// CR LF line ends only, nothing after the last one.
bool crlfText(const std::string& bytes, std::string& why) {
    // The comma expression stores the reason and then returns false; later checks rely on the text
    // ending in CR LF.
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) return why = "does not end with CR LF", false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each LF must follow a CR and each CR must precede an LF, so together with the ending
        // check no bytes can follow the last CR LF.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return why = "bare LF", false;
        if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) return why = "bare CR", false;
        if (bytes[i] == '\0') return why = "NUL byte", false;
    }
    return true;
}

// The first line must be the exact header, and the first seven lines must all start with '#';
// later lines may hold only digits, spaces, '.' and '-', unless the line contains "Inf".
bool checkDataFile(const std::string& bytes, std::string& why) {
    if (bytes.rfind("# Orvane V0.54 QMT\r\n", 0) != 0) return why = "header missing", false;
    if (!crlfText(bytes, why)) return false;
    std::istringstream lines(bytes);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        // Safe only because crlfText passed, so every line that getline splits at LF ends in a CR.
        line.pop_back();  // CR
        if (++n <= 7) {
            if (line.empty() || line[0] != '#') return why = "short header", false;
            continue;
        }
        for (char c : line)
            if (!(c == ' ' || c == '.' || c == '-' || (c >= '0' && c <= '9')))
                if (line.find("Inf") == std::string::npos) return why = "bad data line: " + line, false;
        // Checked after the character scan, so it catches "NaN" only on lines that the "Inf"
        // exception let through.
        if (line.find("NaN") != std::string::npos) return why = "NaN in data", false;
    }
    // A file of, say, five '#' lines passes the loop but fails here.
    if (n < 7) return why = "header cut short", false;
    return true;
}

// Each job is 2+7+5+640·66+4+1+2 = 42261 bytes, so the file size must be a multiple of 42261; an
// empty file passes as zero jobs.
bool checkPrintJobs(const std::string& bytes, std::string& why) {
    // ESC E, ESC*t100R, ESC*r0A, 640 x (ESC*b60W + 60 bytes), ESC*rB, FF, ESC E
    const std::size_t job = 2 + 7 + 5 + 640 * (6 + 60) + 4 + 1 + 2;
    if (bytes.size() % job != 0) return why = "print file holds a partial job", false;
    for (std::size_t at = 0; at < bytes.size(); at += job)
        if (bytes.compare(at, 2, "\x1B" "E") != 0 || bytes.compare(at + job - 2, 2, "\x1B" "E") != 0)
            return why = "print job framing", false;
    return true;
}

struct RunResult {
    bool ok = true;
    std::string why;
};

// Writes the script into dir, then runs the binary inside dir/work with stdin and stdout on
// /dev/null and stderr captured; child setup failures exit with 120 (chdir) or 127 (exec), and the
// parent reports them as bad exit codes.
RunResult runOnce(const Options& o, const std::string& script, bool portuguese, const fs::path& dir) {
    RunResult r;
    const fs::path scriptFile = dir / "keys.txt";
    std::ofstream(scriptFile) << script;
    const fs::path errFile = dir / "stderr.txt";
    const fs::path work = dir / "work";
    fs::create_directory(work);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(work.c_str()) != 0) _exit(120);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nul = open("/dev/null", O_RDWR);
        dup2(nul, 0);
        dup2(nul, 1);
        dup2(err, 2);
        setenv("ORVANE_VIDEO", "headless", 1);
        setenv("ORVANE_KEYS_FILE", scriptFile.c_str(), 1);
        setenv("ORVANE_PRINTER", (work / "printer.pcl").c_str(), 1);
        setenv("ORVANE_KEY_PATIENCE", "2000", 1);
        // Sanitizer findings turn into exit codes 99 or 98, which fail the exit-code check even if
        // no report text appears.
        setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:exitcode=99", 1);
        setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=98", 1);
        // Portuguese runs pass the single argument "p".
        if (portuguese) execl(o.binary.c_str(), o.binary.c_str(), "p", static_cast<char*>(nullptr));
        else execl(o.binary.c_str(), o.binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // Polls every 20 ms rather than blocking, so that a run that never ends can be stopped at the
    // deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
    for (;;) {
        const pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child so that it does not stay a zombie across later runs.
            waitpid(pid, &status, 0);
            return {false, "hang: no end within " + std::to_string(o.timeoutSeconds) + " s"};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string err = readFile(errFile);
    if (WIFSIGNALED(status)) return {false, "killed by signal " + std::to_string(WTERMSIG(status)) + "\n" + err};
    const int code = WEXITSTATUS(status);
    // Only 0 and 66 count as normal ends.
    if (code != 0 && code != 66) return {false, "exit code " + std::to_string(code) + "\n" + err};
    if (err.find("Sanitizer") != std::string::npos || err.find("runtime error:") != std::string::npos)
        return {false, "sanitizer report\n" + err};
    // Files other than .dsf files, orvane.doc and printer.pcl are read but not checked; orvane.doc
    // must hold exactly 178 CR LF lines.
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        const std::string bytes = readFile(entry.path());
        std::string why;
        bool good = true;
        if (entry.path().extension() == ".dsf") good = checkDataFile(bytes, why);
        else if (name == "orvane.doc") good = crlfText(bytes, why) && std::count(bytes.begin(), bytes.end(), '\n') == 178;
        else if (name == "printer.pcl") good = checkPrintJobs(bytes, why);
        if (!good) return {false, name + ": " + (why.empty() ? "malformed" : why)};
    }
    return r;
}

}  // namespace

// Flags are read in pairs, so an unknown flag and its value are skipped, and a trailing flag
// without a value is ignored; std::stoi throws on a non-number.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--binary") o.binary = value;
        else if (flag == "--runs") o.runs = std::stoi(value);
        else if (flag == "--seed") o.seed = static_cast<unsigned>(std::stoul(value));
        else if (flag == "--keys") o.keys = std::stoi(value);
        else if (flag == "--timeout") o.timeoutSeconds = std::stoi(value);
    }
    if (const char* runs = std::getenv("ORVANE_SOAK_RUNS")) o.runs = std::atoi(runs);
    // Made absolute because the child changes into its work directory before exec, where a
    // relative path would no longer resolve.
    if (!o.binary.empty()) o.binary = fs::absolute(o.binary).string();
    if (o.binary.empty()) {
        std::cerr << "usage: orvane_soak --binary PATH [--runs N] [--seed S] [--keys K] [--timeout S]\n";
        return 64;
    }
    // Named after this process's id, so that concurrent soaks do not share a base directory.
    const fs::path base = fs::temp_directory_path() / ("orvane-soak-" + std::to_string(getpid()));
    fs::create_directories(base);
    int failures = 0;
    for (int run = 0; run < o.runs; ++run) {
        // Each run's generator depends only on the seed and the run number, e.g. seed 1, run 5
        // gives 1000008, so a failing run's script can be regenerated.
        std::mt19937 rng(o.seed * 1000003u + static_cast<unsigned>(run));
        // Runs 3, 7, 11 and so on are Portuguese.
        const bool portuguese = run % 4 == 3;
        const std::string script = randomScript(rng, o.keys, portuguese);
        const fs::path dir = base / ("run" + std::to_string(run));
        fs::create_directories(dir);
        const RunResult r = runOnce(o, script, portuguese, dir);
        if (!r.ok) {
            ++failures;
            // Kept outside base, since base and the run directory are both removed below.
            const fs::path kept = fs::temp_directory_path() / ("orvane-soak-failure-" + std::to_string(run) + ".keys");
            std::ofstream(kept) << script;
            std::cerr << "run " << run << (portuguese ? " (p)" : "") << " failed: " << r.why << "\n  script kept in "
                      << kept << "\n";
        }
        fs::remove_all(dir);
    }
    fs::remove_all(base);
    std::cout << o.runs << " runs, " << failures << " failed\n";
    return failures == 0 ? 0 : 1;
}
