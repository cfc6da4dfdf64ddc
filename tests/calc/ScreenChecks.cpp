/*
 * Finds which pixels a text paints by drawing it on a blanked screen, then checks those pixels'
 * colours on the real or a recorded screen. It also counts ink in rectangles, and runs the whole
 * program headless from fresh Settings. runRecordingDelays wraps the headless backend in
 * DelayRecorder and shares the file-level recording pointer and minimum with it. These are set
 * before platform::start and cleared once the program returns.
 */
#include "calc/ScreenChecks.h"

#include <memory>

#include "state/Settings.h"
#include "platform/Backend.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "shell/Shell.h"
#include "support/Harness.h"

namespace calctest {

std::vector<std::pair<int, int>> glyphPixels(int x, int y, std::string_view text, int font, int size) {
    VideoMemory& video = platform::video();
    // The screen, viewport and colour are saved so the probe leaves no trace; they are restored
    // after the scan.
    const Pixels saved = video.pixels;
    const graph::ViewPort view = graph::getViewSettings();
    const int colour = graph::getColor();

    // A full-screen viewport makes (x, y) absolute whatever viewport the program under test had
    // set.
    graph::setViewPort(0, 0, VideoMemory::width - 1, VideoMemory::height - 1, true);
    // Starting from all 0 and drawing in 15 means every pixel of colour 15 afterwards is ink of
    // this text.
    video.pixels.fill(0);
    graph::setColor(15);
    graph::setTextStyle(font, graph::HorizDir, size);
    graph::outTextXY(x, y, text);
    std::vector<std::pair<int, int>> ink;
    for (int py = 0; py < VideoMemory::height; ++py)
        for (int px = 0; px < VideoMemory::width; ++px)
            if (video.pixels[py * VideoMemory::width + px] == 15) ink.emplace_back(px, py);

    video.pixels = saved;
    graph::setViewPort(view.x1, view.y1, view.x2, view.y2, view.clip);
    graph::setColor(colour);
    return ink;
}

namespace {
::testing::AssertionResult compare(const Pixels& screen, const std::vector<std::pair<int, int>>& ink, int x, int y,
                                   std::string_view text, int colour) {
    // A text that draws nothing would otherwise pass with zero pixels compared.
    if (ink.empty()) return ::testing::AssertionFailure() << "the text \"" << text << "\" paints nothing";
    int wrong = 0;
    std::string first;
    for (auto [px, py] : ink) {
        const int found = screen[py * VideoMemory::width + px];
        if (found != colour) {
            // Only the first differing pixel goes into the message; the rest are just counted.
            if (wrong++ == 0)
                first = "(" + std::to_string(px) + ", " + std::to_string(py) + ") has colour " + std::to_string(found);
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y << ") in colour " << colour
                                         << ": " << wrong << " of " << ink.size() << " pixels differ, first " << first;
}
}  // namespace

::testing::AssertionResult showsText(int x, int y, std::string_view text, int colour, int font, int size) {
    return compare(platform::video().pixels, glyphPixels(x, y, text, font, size), x, y, text, colour);
}

::testing::AssertionResult showsText(const Pixels& screen, int x, int y, std::string_view text, int colour) {
    // Uses the default font 0 at size 1.
    return compare(screen, glyphPixels(x, y, text), x, y, text, colour);
}

int inkIn(int x1, int y1, int x2, int y2) {
    // Rectangle area minus background pixels; an 8x8 box with 60 pixels of 0 gives 64 - 60 = 4.
    return (x2 - x1 + 1) * (y2 - y1 + 1) - test::countPixels(x1, y1, x2, y2, 0);
}

std::string starAt(int y) {
    // Checked first, so a yellow star counts as lit even if other ink shares its 8x8 cell.
    if (showsText(10, y, "*", graph::Yellow)) return "lit";
    if (inkIn(10, y, 17, y + 7) == 0) return "off";
    return "other";
}

namespace {

// Non-null only while runRecordingDelays runs; DelayRecorder appends a screen copy for each long
// enough delay.
std::vector<Pixels>* recording = nullptr;
int recordingMinimumMs = 0;

// Passes everything to the headless backend and keeps the screen at each long delay.
class DelayRecorder final : public Backend {
public:
    explicit DelayRecorder(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}
    void started() override { inner_->started(); }
    void present(const VideoMemory& video) override { inner_->present(video); }
    std::int64_t poll(const VideoMemory& video) override { return inner_->poll(video); }
    void waitForInput(const VideoMemory& video) override { inner_->waitForInput(video); }
    void setTone(int frequencyHz) override { inner_->setTone(frequencyHz); }
    void delay(const VideoMemory& video, int milliseconds) override {
        // The copy is taken before the inner delay; with minimumMs 500, delay(300) is skipped and
        // delay(500) is kept.
        if (recording && milliseconds >= recordingMinimumMs) recording->push_back(video.pixels);
        inner_->delay(video, milliseconds);
    }
    void finish(const VideoMemory& video) override { inner_->finish(video); }

private:
    std::unique_ptr<Backend> inner_;
};

}  // namespace

int run(const std::string& script, const std::vector<std::string>& args) {
    // Resets the global Settings so no state carries over from an earlier run.
    settings = Settings{};
    return test::runProgram(script, args);
}

RecordedRun runRecordingDelays(const std::string& script, const std::vector<std::string>& args, int minimumMs) {
    settings = Settings{};
    RecordedRun run;
    recording = &run.screensAtDelays;
    recordingMinimumMs = minimumMs;
    headless::Options options;
    options.script = script;
    platform::start(std::make_unique<DelayRecorder>(headless::makeBackend(options)));
    // argv[0] is the program name; argv points into storage, which must outlive the call.
    std::vector<std::string> storage = {"orvane"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    run.exitCode = ::runProgram(static_cast<int>(storage.size()), argv.data());
    // Cleared so later delays cannot push into the vector of the returned run.
    recording = nullptr;
    return run;
}

}  // namespace calctest
