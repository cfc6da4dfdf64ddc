// The headless backend: no window, no sound, a virtual clock, a key script, a tone log
// and screen snapshots. Everything the program draws is the same as in the window;
// only the device side is simulated, so runs are repeatable and cost no wall time.
//
// Delivery: a key is pushed when the program waits for one; a key marked <after:N> is
// pushed at the N-th keyboard poll after the previous key instead (or at a wait, if the
// program waits first). Snapshot items run when the program next waits. The script is
// read one key ahead of the delivery. When the script is spent at a wait the run ends
// with 66 (64 when it broke off at a malformed item); a run that keeps polling 100 million times
// or spends an hour of virtual time without a key gets its next key then, or ends with
// 66 when there is none, so no run can hang.
#include "platform/Headless.h"

#ifndef _WIN32
#include <poll.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <utility>

#include "platform/Crt.h"
#include "platform/Files.h"
#include "platform/KeyCodes.h"
#include "platform/Pointer.h"
#include "platform/Signals.h"
#include "runtime/ProgramExit.h"

namespace headless {

namespace {

// The most polls one poll() call stands for while no <after:N> key is pending, so the poll bound
// is checked at least every 1,048,576 polls.
constexpr std::int64_t kPollChunk = 1 << 20;

// The record of a run, which outlives its backend: the tone log, the virtual clock in ms and the
// count of keyboard polls.
struct State {
    std::vector<Tone> tones;
    std::int64_t nowMs = 0;
    std::int64_t polls = 0;
};
// Points at the running backend's state, or at emptyState once that backend has ended. It is null
// only before any backend was made, when the accessors at the end give nothing and 0.
State* current = nullptr;
State emptyState;

// Key names of the script, built once; the flag chooses pushExtendedKey over pushKey. The loops
// add f1 to f10 with their shift, ctrl and alt forms, and alt-1 to alt-9 plus alt-0 as the tenth
// (AltDigit1 + 9). Alt-letters map by their scan code and ctrl-letters to control codes, so ctrl-c
// is the plain key 3.
const std::map<std::string, std::pair<bool, std::uint8_t>>& keyNames() {
    // name -> (extended, code)
    static const std::map<std::string, std::pair<bool, std::uint8_t>> names = [] {
        std::map<std::string, std::pair<bool, std::uint8_t>> m = {
            {"enter", {false, key::Enter}}, {"esc", {false, key::Esc}},       {"bksp", {false, key::Backspace}},
            {"tab", {false, key::Tab}},     {"lt", {false, '<'}},             {"space", {false, ' '}},
            {"up", {true, key::Up}},        {"down", {true, key::Down}},      {"left", {true, key::Left}},
            {"right", {true, key::Right}},  {"home", {true, key::Home}},      {"end", {true, key::End}},
            {"pgup", {true, key::PgUp}},    {"pgdn", {true, key::PgDn}},      {"ins", {true, key::Insert}},
            {"del", {true, key::Delete}},   {"f11", {true, key::F11}},        {"f12", {true, key::F12}},
            {"ctrl-left", {true, key::CtrlLeft}}, {"ctrl-right", {true, key::CtrlRight}},
            {"ctrl-end", {true, key::CtrlEnd}},   {"ctrl-pgdn", {true, key::CtrlPgDn}},
            {"ctrl-home", {true, key::CtrlHome}}, {"ctrl-pgup", {true, key::CtrlPgUp}},
        };
        for (int i = 0; i < 10; ++i) {
            const std::string n = std::to_string(i + 1);
            m["f" + n] = {true, static_cast<std::uint8_t>(key::F1 + i)};
            m["shift-f" + n] = {true, static_cast<std::uint8_t>(key::ShiftF1 + i)};
            m["ctrl-f" + n] = {true, static_cast<std::uint8_t>(key::CtrlF1 + i)};
            m["alt-f" + n] = {true, static_cast<std::uint8_t>(key::AltF1 + i)};
            m["alt-" + std::to_string((i + 1) % 10)] = {true, static_cast<std::uint8_t>(key::AltDigit1 + i)};
        }
        for (char c = 'a'; c <= 'z'; ++c) {
            m[std::string("alt-") + c] = {true, key::letterScanCode(c)};
            m[std::string("ctrl-") + c] = {false, static_cast<std::uint8_t>(c - 'a' + 1)};
        }
        return m;
    }();
    return names;
}

// Lowers ASCII only, so key names match in any case; file names are taken from the unlowered text.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// b is never negative here (granted_ is at least 1), so only the upper end needs the cap: a count
// at the maximum stays there.
std::int64_t addSaturating(std::int64_t a, std::int64_t b) {
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

class HeadlessBackend final : public Backend {
public:
    // Makes this run's state the one the accessors read. The script is not read until started.
    HeadlessBackend(ScriptReader reader, const Options& options)
        : reader_(std::move(reader)), options_(options) {
        current = &state_;
    }

    void started() override {
        fetchHead();
        setCountdownForHead();
    }

    // Runs at the end of every run, however it ended. The tone still sounding is logged up to the
    // current virtual time, then the tone log is written as lines of start, frequency and
    // duration. The exit snapshots come last, taken from the last video memory seen, which must
    // still exist here.
    ~HeadlessBackend() override {
        closeTone();
        if (!options_.toneLogPath.empty()) {
            FILE* f = std::fopen(options_.toneLogPath.c_str(), "wb");
            bool written = f != nullptr;
            if (f) {
                for (const Tone& t : state_.tones)
                    std::fprintf(f, "%lld %d %lld\n", static_cast<long long>(t.startMs), t.frequencyHz,
                                 static_cast<long long>(t.durationMs));
                written = std::fclose(f) == 0;
            }
            if (!written) std::fprintf(stderr, "orvane: cannot write the tone log %s\n", options_.toneLogPath.c_str());
        }
        if (lastVideo_) {
            if (!options_.shotAtExit.empty()) savePicture(*lastVideo_, options_.shotAtExit);
            if (!options_.textAtExit.empty()) saveText(*lastVideo_, options_.textAtExit);
        }
        if (current == &state_) {
            // The copy lets tones(), virtualTimeMs() and keyPolls() answer after the backend is
            // gone.
            emptyState = state_;  // keep the record readable after the run
            current = &emptyState;
        }
    }

    void present(const VideoMemory& video) override { lastVideo_ = &video; }

    // Each call stands for granted_ polls, the countdown handed to crt::keyPoll. A head key marked
    // <after:3> makes granted_ 3, so the first call brings afterRemaining_ to 0 and delivers that
    // key after the waiting snapshots. Otherwise only the poll bound can push a key here.
    std::int64_t poll(const VideoMemory& video) override {
        lastVideo_ = &video;
        state_.polls = addSaturating(state_.polls, granted_);
        pollsSinceKey_ = addSaturating(pollsSinceKey_, granted_);
        if (afterRemaining_ > 0) {
            afterRemaining_ -= granted_;
            if (afterRemaining_ <= 0) {
                runActions(video);
                deliverHead();
            }
        } else if (pollsSinceKey_ >= options_.pollBound) {
            giveUpOrDeliver(video, "keeps polling the keyboard");
        }
        return granted_;
    }

    // Snapshots are taken first, so they show the screen the program waits on. With no key left,
    // the run ends here.
    void waitForInput(const VideoMemory& video) override {
        lastVideo_ = &video;
        runActions(video);
        if (!head_) endRun("waits for a key");
        deliverHead();
    }

    // A repeated frequency keeps the tone running, and any change logs the old tone. Frequency 0
    // is silence and is never logged.
    void setTone(int frequencyHz) override {
        if (frequencyHz == toneHz_) return;
        closeTone();
        toneHz_ = frequencyHz;
        toneStart_ = state_.nowMs;
    }

    // Virtual time only; nothing sleeps. The time bound counts from the virtual time of the last
    // delivered key, not from the start of the run.
    void delay(const VideoMemory& video, int milliseconds) override {
        lastVideo_ = &video;
        state_.nowMs += milliseconds;
        if (state_.nowMs - lastKeyMs_ > options_.timeBoundMs) giveUpOrDeliver(video, "runs on without a key past the time bound");
    }

    // A fault in the part of the script that was read spoils a run that ended well.
    void finish(const VideoMemory& video) override {
        lastVideo_ = &video;
        // With a reader fault, endRun always takes its first branch, so the empty reason is never
        // printed.
        if (!reader_.error().empty()) endRun("");
    }
    // Nobody reads the report here: it stays on the text screen for ORVANE_TEXT_AT_EXIT.
    void holdReport(const VideoMemory& video) override { lastVideo_ = &video; }

private:
    void closeTone() {
        // The duration is the virtual time between setTone calls. A 440 Hz tone set at 100 ms and
        // changed at 350 ms is logged as 100 440 250.
        if (toneHz_ > 0) state_.tones.push_back({toneStart_, toneHz_, state_.nowMs - toneStart_});
        toneHz_ = 0;
    }

    // Snapshots that cannot be written are reported; the run goes on.
    static void savePicture(const VideoMemory& video, const std::string& path) {
        if (!writeScreenPng(video, path.c_str()))
            std::fprintf(stderr, "orvane: cannot write the screen picture %s\n", path.c_str());
    }

    static void saveText(const VideoMemory& video, const std::string& path) {
        const auto bytes = textScreenUtf8(video);
        // The stream is closed before its state is read, so a failure while flushing also counts
        // as not saved.
        const bool saved = files::writeReplacing(path, [&](const std::string& temporary) {
            std::ofstream out(temporary, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            out.close();
            return static_cast<bool>(out);
        });
        if (!saved) std::fprintf(stderr, "orvane: cannot write the text screen %s\n", path.c_str());
    }

    // The snapshots written before the head key.
    void runActions(const VideoMemory& video) {
        // Snapshots run in script order, and each one is taken even when an earlier one could not
        // be written.
        while (!actions_.empty()) {
            const ScriptItem item = std::move(actions_.front());
            actions_.pop_front();
            if (item.kind == ScriptItem::Shot) savePicture(video, item.path);
            else saveText(video, item.path);
        }
    }

    // No key is left: 64 when the script broke off at a fault, otherwise 66.
    [[noreturn]] void endRun(const char* why) {
        // Throws rather than returns, so the ProgramExit unwinds to the entry point. The reader's
        // fault is checked first, so a malformed script reports that fault even when it ran out at
        // a wait.
        if (!reader_.error().empty()) {
            std::fprintf(stderr, "orvane: bad key script: %s\n", reader_.error().c_str());
            throw ProgramExit{exitUsage};
        }
        std::fprintf(stderr, "orvane: the key script is spent and the program %s\n", why);
        throw ProgramExit{exitNoInput};
    }

    // Acts like a wait: a bound that is reached delivers the next key early, and ends the run only
    // when the script has no key left.
    void giveUpOrDeliver(const VideoMemory& video, const char* why) {
        runActions(video);
        if (!head_) endRun(why);
        deliverHead();
    }

    // Reads on to the next key, keeping the snapshots met on the way.
    void fetchHead() {
        // Stops at the first key or pointer item, at the script's end or at a fault, and queues
        // the snapshots met before it in order. Reading may block on a pipe until more of the
        // script arrives.
        while (!head_) {
            std::optional<ScriptItem> item = reader_.next();
            if (!item) return;
            if (item->kind == ScriptItem::Shot || item->kind == ScriptItem::Text) actions_.push_back(std::move(*item));
            else head_ = std::move(item);
        }
    }

    void deliverHead() {
        // Copied before the reset, since head_ is refilled below. A click presses and releases at
        // the same virtual time; a drag presses at its first point, moves, and releases at its
        // second.
        const ScriptItem item = *head_;
        head_.reset();
        const int* n = item.numbers;
        switch (item.kind) {
            case ScriptItem::ExtendedKey: platform::pushExtendedKey(item.code); break;
            case ScriptItem::Click:
                pointer::press(n[0], n[1], state_.nowMs);
                pointer::release(n[0], n[1], state_.nowMs);
                break;
            case ScriptItem::Drag:
                pointer::press(n[0], n[1], state_.nowMs);
                pointer::move(n[2], n[3]);
                pointer::release(n[2], n[3], state_.nowMs);
                break;
            case ScriptItem::Wheel: pointer::wheel(n[0]); break;
            default: platform::pushKey(item.code); break;
        }
        // Counting for both bounds starts again from this key.
        pollsSinceKey_ = 0;
        lastKeyMs_ = state_.nowMs;
        fetchHead();
        setCountdownForHead();
    }

    // The next keyboard poll that needs this backend: the head key's N-th poll, or the
    // next chunk of polls for the bound.
    void setCountdownForHead() {
        // An <after:0> key still waits one poll call (count 1). With no such key, the grant is the
        // poll bound, at least 1 and at most kPollChunk.
        if (head_ && head_->afterPolls >= 0) {
            afterRemaining_ = std::max<std::int64_t>(head_->afterPolls, 1);
            granted_ = afterRemaining_;
        } else {
            afterRemaining_ = 0;
            granted_ = std::min(kPollChunk, std::max<std::int64_t>(options_.pollBound, 1));
        }
        crt::keyPoll.countdown = granted_;
    }

    ScriptReader reader_;
    std::optional<ScriptItem> head_;   // the next key, read one ahead of its delivery
    std::deque<ScriptItem> actions_;   // snapshots to take before the head key
    Options options_;
    State state_;
    // The polls the last countdown stood for, always at least 1.
    std::int64_t granted_ = kPollChunk;
    // Polls left before an <after:N> head key is due; 0 when none is pending.
    std::int64_t afterRemaining_ = 0;
    std::int64_t pollsSinceKey_ = 0;
    // Virtual time of the last delivery, used for the time bound.
    std::int64_t lastKeyMs_ = 0;
    int toneHz_ = 0;
    std::int64_t toneStart_ = 0;
    // The video memory of the latest call, kept for the exit snapshots; the caller owns it.
    const VideoMemory* lastVideo_ = nullptr;
};

}  // namespace

// Refills the buffer. It returns false at the end of input or on a read error, and only the first
// error is kept in error_, with the count of bytes read so far.
bool ScriptReader::fill() {
    const int fd = fileno(file_.get());
    char buffer[4096];
    if (fd < 0) {
        // A stream with no descriptor (a script in memory) has nothing to wait for.
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_.get());
        if (n > 0) {
            fileBytes_.assign(buffer, n);
            fileAt_ = 0;
            return true;
        }
        if (std::ferror(file_.get()) && error_.empty())
            error_ = std::string("cannot read on after byte ") + std::to_string(position_) + ": " +
                     std::strerror(errno);
        return false;
    }
    for (;;) {
        // Checked before each wait, so on POSIX systems a run blocked on an empty pipe still ends
        // within about 100 ms of a signal.
        platform::endIfSignalled();
#ifndef _WIN32
        pollfd input{fd, POLLIN, 0};
        const int ready = ::poll(&input, 1, 100);
        // A poll that times out or is interrupted tries again, so read is only called once the
        // descriptor is readable.
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
#endif
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            fileBytes_.assign(buffer, static_cast<std::size_t>(n));
            fileAt_ = 0;
            return true;
        }
        // Interrupted or not-ready reads retry, and a read of 0 bytes ends the script without an
        // error.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0 && error_.empty())
            error_ = std::string("cannot read on after byte ") + std::to_string(position_) + ": " +
                     std::strerror(errno);
        return false;
    }
}

// <click:X,Y>, <drag:X1,Y1,X2,Y2> or <wheel:N>; nothing, with the reason in error_,
// for anything else.
std::optional<ScriptItem> ScriptReader::pointerItem(const std::string& body, const std::string& kind,
                                                     const std::string& arguments) {
    // The three pointer items, with their argument counts and the shape quoted in the error.
    struct Form {
        const char* name;
        ScriptItem::Kind kind;
        int count;
        const char* shape;
    };
    static constexpr Form forms[] = {{"click", ScriptItem::Click, 2, "<click:X,Y>"},
                                     {"drag", ScriptItem::Drag, 4, "<drag:X1,Y1,X2,Y2>"},
                                     {"wheel", ScriptItem::Wheel, 1, "<wheel:N>"}};
    for (const Form& form : forms) {
        if (kind != form.name) continue;
        ScriptItem item{form.kind, 0, -1, {}};
        const char* at = arguments.data();
        const char* last = at + arguments.size();
        // Numbers are separated by commas with nothing else between them. An item returns only
        // when its last number ends the text exactly, so <click:10,20> is accepted, while
        // <click:10,20,30> and <click:10> fall to the error.
        for (int i = 0; i < form.count; ++i) {
            if (i > 0) {
                if (at == last || *at != ',') break;
                ++at;
            }
            if (at != last && *at == '+') break;
            const auto [end, fault] = std::from_chars(at, last, item.numbers[i]);
            const bool screenPosition = form.kind != ScriptItem::Wheel;
            // Even positions are X (0 to 639) and odd ones Y (0 to 479); a wheel step must lie
            // from -1000 to 1000.
            if (fault != std::errc{} || end == at ||
                (screenPosition && (item.numbers[i] < 0 || item.numbers[i] > (i % 2 ? 479 : 639))) ||
                (!screenPosition && (item.numbers[i] < -1000 || item.numbers[i] > 1000))) {
                at = nullptr;
                break;
            }
            at = end;
            if (i == form.count - 1 && at == last) return item;
        }
        error_ = "bad <" + body + ">: write " + form.shape +
                 (form.kind == ScriptItem::Wheel ? " with N from -1000 to 1000"
                                                 : " with X from 0 to 639 and Y from 0 to 479");
        return std::nullopt;
    }
    // A colon item whose kind is none of the three.
    error_ = "unknown key name <" + body + ">";
    return std::nullopt;
}

// Gives one byte from the file's buffer or from the text. position_ counts the bytes returned, so
// it is 1 after the first byte.
int ScriptReader::get() {
    int c;
    if (file_) {
        c = fileAt_ < fileBytes_.size() || fill() ? static_cast<unsigned char>(fileBytes_[fileAt_++]) : EOF;
    } else {
        c = textAt_ < text_.size() ? static_cast<unsigned char>(text_[textAt_++]) : EOF;
    }
    if (c != EOF) ++position_;
    return c;
}

std::optional<ScriptItem> ScriptReader::next() {
    // A fault is final: every later call gives nothing.
    if (!error_.empty()) return std::nullopt;
    for (;;) {
        int c = get();
        if (c == EOF) {
            if (error_.empty() && pendingAfter_ >= 0) error_ = "<after:N> must be followed by a key";
            return std::nullopt;
        }
        // Line breaks are skipped, so a script may be split over lines. Every other byte outside
        // <> is the key of that byte, so "ab" gives the keys a and b.
        if (c == '\n' || c == '\r') continue;
        if (c != '<') {
            const std::int64_t after = std::exchange(pendingAfter_, -1);
            return ScriptItem{ScriptItem::Key, static_cast<std::uint8_t>(c), after, {}};
        }
        // The 0-based offset of the '<', used in the messages.
        const std::uint64_t open = position_ - 1;
        std::string body;
        while ((c = get()) != '>') {
            if (c == EOF) {
                if (error_.empty())
                    error_ = "unclosed '<' at position " + std::to_string(open) + " (write <lt> for the key <)";
                return std::nullopt;
            }
            // Ends the body at maxItemLength characters, so an unclosed '<' cannot take in the
            // rest of a long script.
            if (body.size() == maxItemLength) {
                error_ = "the item at position " + std::to_string(open) + " is longer than " +
                         std::to_string(maxItemLength) + " characters (write <lt> for the key <)";
                return std::nullopt;
            }
            body += static_cast<char>(c);
        }
        const std::string name = lower(body);
        // <after:N> makes no item; N waits in pendingAfter_ for the next key or pointer item.
        // Snapshots between leave it pending, and a script that ends while it is pending is a
        // fault.
        if (name.rfind("after:", 0) == 0) {
            // Any count of polls that fits in 63 bits.
            const char* first = name.data() + 6;
            const char* last = name.data() + name.size();
            std::int64_t count = 0;
            const auto [end, fault] = std::from_chars(first, last, count);
            // Signs are refused, and a count beyond the int64 range makes from_chars fail;
            // <after:> with nothing after the colon is a fault too.
            if (first == last || *first == '-' || *first == '+' || end != last || fault != std::errc{}) {
                error_ = "bad <" + body + ">: the count must be a whole number from 0 to 9223372036854775807";
                return std::nullopt;
            }
            pendingAfter_ = count;
            continue;
        }
        if (name.rfind("shot:", 0) == 0 || name.rfind("text:", 0) == 0) {
            // The path comes from the unlowered body, so its case is kept.
            std::string path = body.substr(5);
            if (path.empty()) {
                error_ = "bad <" + body + ">: a file name is missing";
                return std::nullopt;
            }
            return ScriptItem{name[0] == 's' ? ScriptItem::Shot : ScriptItem::Text, 0, -1, std::move(path)};
        }
        // Any other colon item is a pointer item, and its afterPolls replaces the -1 that
        // pointerItem set.
        if (const std::size_t colon = name.find(':'); colon != std::string::npos) {
            std::optional<ScriptItem> item = pointerItem(body, name.substr(0, colon), name.substr(colon + 1));
            if (!item) return std::nullopt;
            item->afterPolls = std::exchange(pendingAfter_, -1);
            return item;
        }
        const auto& names = keyNames();
        auto it = names.find(name);
        if (it == names.end()) {
            error_ = "unknown key name <" + body + ">";
            return std::nullopt;
        }
        const std::int64_t after = std::exchange(pendingAfter_, -1);
        // Extended names go out as extended keys; the rest, such as enter or ctrl-a, as plain
        // codes.
        return ScriptItem{it->second.first ? ScriptItem::ExtendedKey : ScriptItem::Key, it->second.second, after, {}};
    }
}

// Reads a whole script text at once, for checks. It gives the items before the first fault and
// that fault, or an empty error when all of the text was read.
ParsedScript parseScript(const std::string& script) {
    ParsedScript result;
    ScriptReader reader(script);
    while (std::optional<ScriptItem> item = reader.next()) result.items.push_back(std::move(*item));
    result.error = reader.error();
    return result;
}

std::shared_ptr<std::FILE> openScriptFile(const std::string& path, std::string& error) {
    // The deleter closes the file once no copy of the pointer is left, so the reader and the
    // caller may share it.
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), [](std::FILE* f) {
        if (f) std::fclose(f);
    });
    if (!file) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat status {};
    // A folder may open for reading, so it is refused here, before any read.
    if (fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
        error = "it is a folder";
        return nullptr;
    }
    return file;
}

std::unique_ptr<Backend> makeBackend(const Options& options) {
    // A script file, when given, is used instead of the script text.
    ScriptReader reader = options.scriptFile ? ScriptReader(options.scriptFile) : ScriptReader(options.script);
    return std::make_unique<HeadlessBackend>(std::move(reader), options);
}

// Before any backend, these give an empty record and zero; after a run has ended, its final
// record.
const std::vector<Tone>& tones() { return current ? current->tones : emptyState.tones; }
std::int64_t virtualTimeMs() { return current ? current->nowMs : 0; }
std::int64_t keyPolls() { return current ? current->polls : 0; }

}  // namespace headless
