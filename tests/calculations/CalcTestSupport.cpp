/*
 * Test helpers that put the headless machine into the state a calculation expects, run a
 * calculation while catching its program exit, and format numbers the way data files do.
 * fileLines, expectedHeader and dataLinesOf split a saved data file into CR LF lines and check its
 * seven header lines against the current global settings, so prepare must come first. finalBeeps
 * counts beep-sized tones in the headless log. screenMatchesFixture compares the rendered screen
 * with a stored PNG, or rewrites that PNG on request.
 */
#include "calculations/CalcTestSupport.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "state/Settings.h"
#include "maps/MapCatalogue.h"
#include "platform/Backend.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "platform/VideoMemory.h"
#include "runtime/ProgramExit.h"
#include "support/Harness.h"

namespace calctest {

void prepare(char mapKind, char plotMode, const std::string& script, bool english) {
    test::startMachine(script, english);
    // The map kind is stored before its defaults are applied, and the texts and functions are
    // selected after, so they all follow the chosen map.
    settings.mapKind = mapKind;
    applyMapDefaults();
    settings.plotMode = plotMode;
    selectCurrentMapTexts();
    bindCurrentMap();
    settings.calcKey = 'j';
    graph::setViewPort(0, 0, settings.maxX, settings.maxY, true);
}

// A calculation that ends the program throws ProgramExit and yields its code; a normal return
// gives 0, so an exit with code 0 looks the same as a normal return.
int run(void (*calculation)()) {
    try {
        calculation();
    } catch (const ProgramExit& exit) {
        return exit.code;
    }
    return 0;
}

// Values longer than width are never cut. Example: 3.8 with width 8 and 3 decimals prints "3.800",
// padded to "   3.800".
std::string R(long double value, int width, int decimals) {
    std::string text;
    if (std::isinf(value)) {
        text = value < 0 ? "-Inf" : "Inf";
    } else {
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, value);
        text = buffer;
        // Only a value that is not below zero loses the sign: -0.0 gives "0.000", but -0.0004
        // keeps "-0.000".
        if (text[0] == '-' && !(value < 0)) text.erase(0, 1);  // negative zero has no sign
    }
    // The cast keeps the comparison signed, and insert pads on the left.
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string I(long long value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Example: "a\r\nb\r\n" gives {"a", "b"}; empty contents gives no lines. A tail without CR LF is
// reported but still kept as a last line.
std::vector<std::string> fileLines(const std::string& contents) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < contents.size()) {
        const std::size_t end = contents.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the file does not end with CR LF: " << contents.substr(start);
            lines.push_back(contents.substr(start));
            break;
        }
        const std::string line = contents.substr(start, end - start);
        // A stray CR or LF only fails the expectation; the line is still kept.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare CR or LF inside: " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> expectedHeader() {
    struct Texts {
        char mode;
        const char *title, *portugueseTitle;
        int indent;
        const char *headings, *portugueseHeadings;
    };
    static const Texts texts[] = {
        {'b', "# Bifurcation diagram: ", "# Diagrama de Bifurca\x87" "ao: ", 20, "# parameter     x*",
         "# Par\x83metro     x*"},
        {'y', "# Lyapunov Exponent: ", "# Expoente de Lyapunov: ", 18, "# parameter    Exponent",
         "# Par\x83metro    Expoente"},
        {'t', "# Time Evolution: ", "# Evolu\x87" "ao Temporal: ", 15, "#   t    x(t)", "#   t    x(t)"},
        {'f', "# First Return: ", "# Primeiro Retorno: ", 12, "#   t    x(t)     x(t-1)", "#   t    x(t)     x(t-1)"},
    };
    for (const Texts& t : texts) {
        // The first entry whose mode equals settings.plotMode wins; its indent lines up the alpha
        // and x0 rows under the title.
        if (t.mode != settings.plotMode) continue;
        const std::string indent(t.indent, ' ');
        return {"# Orvane V0.54 QMT",
                std::string(settings.english ? t.title : t.portugueseTitle) + settings.mapName,
                "#" + indent + "\xE0 =" + R(settings.alpha, 8, 3),
                "#" + indent + "x(0) =" + R(settings.x0, 8, 3),
                "#",
                "#",
                settings.english ? t.headings : t.portugueseHeadings};
    }
    // With no matching mode the header is empty, so dataLinesOf then returns every line.
    ADD_FAILURE() << "no header for mode " << settings.plotMode;
    return {};
}

std::vector<std::string> dataLinesOf(const std::string& contents) {
    std::vector<std::string> lines = fileLines(contents);
    const std::vector<std::string> header = expectedHeader();
    if (lines.size() < header.size()) {
        ADD_FAILURE() << "the file has no complete header";
        return {};
    }
    // Each differing header line is reported, but the data lines are still returned.
    for (std::size_t i = 0; i < header.size(); ++i) EXPECT_EQ(lines[i], header[i]) << "header line " << i + 1;
    return {lines.begin() + static_cast<long>(header.size()), lines.end()};
}

int finalBeeps() {
    int count = 0;
    for (const headless::Tone& tone : headless::tones())
        count += tone.frequencyHz == 1000 && tone.durationMs == 100;
    return count;
}

::testing::AssertionResult screenMatchesFixture(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(ORVANE_SOURCE_DIR) / "tests/fixtures/calculations" / name;
    std::vector<std::uint32_t> rgb;
    renderScreen(platform::video(), rgb);
    // Only the exact value "1" rewrites the fixture; the screen is then not compared.
    if (const char* update = std::getenv("ORVANE_UPDATE_FIXTURES"); update && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        if (!writeScreenPng(platform::video(), path.c_str()))
            return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return ::testing::AssertionFailure() << "cannot read " << path << " (ORVANE_UPDATE_FIXTURES=1 writes it)";
    // The format is set before PNG_IMAGE_SIZE so the buffer holds three bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    // The size is checked before any pixels are read, and the image is freed on every failure
    // path.
    if (image.width != VideoMemory::width || image.height != VideoMemory::height ||
        !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return ::testing::AssertionFailure() << path << " is not a 640x480 picture";
    }
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < VideoMemory::height; ++y)
        for (int x = 0; x < VideoMemory::width; ++x) {
            const png_byte* p = &pixels[3 * (y * VideoMemory::width + x)];
            // The stored bytes are packed as 0xRRGGBB for comparison with the rendered values.
            const std::uint32_t expected = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            // differing++ == 0 records only the first mismatch in row order, while every mismatch
            // is counted.
            if (rgb[y * VideoMemory::width + x] != expected && differing++ == 0) firstX = x, firstY = y;
        }
    if (differing)
        return ::testing::AssertionFailure() << differing << " pixels differ from " << name << ", the first at ("
                                             << firstX << ", " << firstY << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace calctest
