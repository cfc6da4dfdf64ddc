// The headless backend: no window, no sound, a virtual clock, a key script, a tone log
// and screen snapshots. Everything the program draws is the same as in the window;
// only the device side is simulated, so runs are repeatable and cost no wall time.
//
// Delivery: a key is pushed when the program waits for one; a key marked <after:N> is
// pushed at the N-th keyboard poll after the previous key instead (or at a wait, if the
// program waits first). Snapshot items run when the program next waits. When the script
// is spent at a wait the run ends with 66; a run that keeps polling 100 million times
// or spends an hour of virtual time without a key gets its next key then, or ends with
// 66 when there is none, so no run can hang.
#include "platform/Headless.h"

#include <cstdio>
#include <fstream>
#include <map>

#include "platform/Crt.h"
#include "platform/KeyCodes.h"
#include "runtime/ProgramExit.h"

namespace headless {

namespace {

constexpr std::int64_t kPollChunk = 1 << 20;
constexpr std::int64_t kTimeBoundMs = 3'600'000;

struct State {
    std::vector<Tone> tones;
    std::int64_t nowMs = 0;
    std::int64_t polls = 0;
};
State* current = nullptr;
State emptyState;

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

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

class HeadlessBackend final : public Backend {
public:
    HeadlessBackend(std::vector<ScriptItem> items, const Options& options)
        : items_(std::move(items)), options_(options) {
        current = &state_;
    }

    void started() override { setCountdownForHead(); }

    ~HeadlessBackend() override {
        closeTone();
        if (!options_.toneLogPath.empty()) {
            FILE* f = std::fopen(options_.toneLogPath.c_str(), "w");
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
            emptyState = state_;  // keep the record readable after the run
            current = &emptyState;
        }
    }

    void present(const VideoMemory& video) override { lastVideo_ = &video; }

    std::int64_t poll(const VideoMemory& video) override {
        lastVideo_ = &video;
        state_.polls += granted_;
        pollsSinceKey_ += granted_;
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

    void waitForInput(const VideoMemory& video) override {
        lastVideo_ = &video;
        runActions(video);
        if (index_ >= items_.size()) {
            std::fprintf(stderr, "orvane: the key script is spent while the program waits for a key\n");
            throw ProgramExit{exitNoInput};
        }
        deliverHead();
    }

    void setTone(int frequencyHz) override {
        if (frequencyHz == toneHz_) return;
        closeTone();
        toneHz_ = frequencyHz;
        toneStart_ = state_.nowMs;
    }

    void delay(const VideoMemory& video, int milliseconds) override {
        lastVideo_ = &video;
        state_.nowMs += milliseconds;
        if (state_.nowMs - lastKeyMs_ > kTimeBoundMs) giveUpOrDeliver(video, "spent an hour without a key");
    }

    void finish(const VideoMemory& video) override { lastVideo_ = &video; }
    // Nobody reads the report here: it stays on the text screen for ORVANE_TEXT_AT_EXIT.
    void holdReport(const VideoMemory& video) override { lastVideo_ = &video; }

private:
    void closeTone() {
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
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) std::fprintf(stderr, "orvane: cannot write the text screen %s\n", path.c_str());
    }

    void runActions(const VideoMemory& video) {
        while (index_ < items_.size() &&
               (items_[index_].kind == ScriptItem::Shot || items_[index_].kind == ScriptItem::Text)) {
            const ScriptItem& item = items_[index_++];
            if (item.kind == ScriptItem::Shot) savePicture(video, item.path);
            else saveText(video, item.path);
        }
    }

    void giveUpOrDeliver(const VideoMemory& video, const char* why) {
        runActions(video);
        if (index_ >= items_.size()) {
            std::fprintf(stderr, "orvane: the key script is spent and the program %s\n", why);
            throw ProgramExit{exitNoInput};
        }
        deliverHead();
    }

    void deliverHead() {
        const ScriptItem& item = items_[index_++];
        if (item.kind == ScriptItem::ExtendedKey) platform::pushExtendedKey(item.code);
        else platform::pushKey(item.code);
        pollsSinceKey_ = 0;
        lastKeyMs_ = state_.nowMs;
        setCountdownForHead();
    }

    // The next keyboard poll that needs this backend: the head key's N-th poll, or the
    // next chunk of polls for the bound.
    void setCountdownForHead() {
        std::size_t i = index_;
        while (i < items_.size() && (items_[i].kind == ScriptItem::Shot || items_[i].kind == ScriptItem::Text)) ++i;
        if (i < items_.size() && items_[i].afterPolls >= 0) {
            afterRemaining_ = std::max<std::int64_t>(items_[i].afterPolls, 1);
            granted_ = afterRemaining_;
        } else {
            afterRemaining_ = 0;
            granted_ = std::min(kPollChunk, std::max<std::int64_t>(options_.pollBound, 1));
        }
        crt::keyPoll.countdown = granted_;
    }

    std::vector<ScriptItem> items_;
    Options options_;
    State state_;
    std::size_t index_ = 0;
    std::int64_t granted_ = kPollChunk;
    std::int64_t afterRemaining_ = 0;
    std::int64_t pollsSinceKey_ = 0;
    std::int64_t lastKeyMs_ = 0;
    int toneHz_ = 0;
    std::int64_t toneStart_ = 0;
    const VideoMemory* lastVideo_ = nullptr;
};

}  // namespace

ParsedScript parseScript(const std::string& script) {
    ParsedScript result;
    std::int64_t pendingAfter = -1;
    auto add = [&](ScriptItem item) {
        if (item.kind == ScriptItem::Key || item.kind == ScriptItem::ExtendedKey) {
            item.afterPolls = pendingAfter;
            pendingAfter = -1;
        }
        result.items.push_back(std::move(item));
    };
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c == '\n' || c == '\r') continue;
        if (c != '<') {
            add({ScriptItem::Key, static_cast<std::uint8_t>(c), -1, {}});
            continue;
        }
        const std::size_t close = script.find('>', i + 1);
        if (close == std::string::npos) {
            result.error = "unclosed '<' at position " + std::to_string(i) + " (write <lt> for the key <)";
            return result;
        }
        const std::string body = script.substr(i + 1, close - i - 1);
        const std::string name = lower(body);
        i = close;
        if (name.rfind("after:", 0) == 0) {
            const std::string n = name.substr(6);
            if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos || n.size() > 12) {
                result.error = "bad <" + body + ">: the count must be a whole number";
                return result;
            }
            pendingAfter = std::stoll(n);
            continue;
        }
        if (name.rfind("shot:", 0) == 0 || name.rfind("text:", 0) == 0) {
            const std::string path = body.substr(5);
            if (path.empty()) {
                result.error = "bad <" + body + ">: a file name is missing";
                return result;
            }
            result.items.push_back({name[0] == 's' ? ScriptItem::Shot : ScriptItem::Text, 0, -1, path});
            continue;
        }
        const auto& names = keyNames();
        auto it = names.find(name);
        if (it == names.end()) {
            result.error = "unknown key name <" + body + ">";
            return result;
        }
        add({it->second.first ? ScriptItem::ExtendedKey : ScriptItem::Key, it->second.second, -1, {}});
    }
    if (pendingAfter >= 0) result.error = "<after:N> must be followed by a key";
    return result;
}

std::unique_ptr<Backend> makeBackend(const Options& options) {
    ParsedScript parsed = parseScript(options.script);
    return std::make_unique<HeadlessBackend>(std::move(parsed.items), options);
}

const std::vector<Tone>& tones() { return current ? current->tones : emptyState.tones; }
std::int64_t virtualTimeMs() { return current ? current->nowMs : 0; }
std::int64_t keyPolls() { return current ? current->polls : 0; }

}  // namespace headless
