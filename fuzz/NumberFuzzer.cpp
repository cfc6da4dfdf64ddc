// The number editor's text rules and the text-to-number conversion.
//
// Byte 0 picks where the field starts (x), byte 1 how many decimals fixedText writes;
// the rest are keys typed into the editor (KeyBytes.h), ended with Enter. Checked:
//   - the editor keeps only what its rules allow (compared with a plain model of them:
//     digits, '-' and '.' (',' types it too), one point per entry, "0." for a leading point, Backspace,
//     255 characters, nothing past the right edge of the viewport);
//   - its value is parseNumber of the text, and parseNumber accepts exactly blanks, a
//     sign, digits with at most one point and at least one digit;
//   - fixedText of a value reads back as a number within half a unit of its last
//     decimal, is never narrower than asked, and has a minus sign exactly when the
//     value is below zero.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "KeyBytes.h"
#include "calc/TypedNumber.h"
#include "platform/Backend.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "runtime/NumberText.h"
#include "support/Harness.h"

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& text) {
    std::fprintf(stderr, "orvane fuzz: %s [%s]\n", what.c_str(), text.c_str());
    std::abort();
}

bool grammarSaysNumber(const std::string& text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    if (text[i] == '+' || text[i] == '-') ++i;
    int digits = 0, points = 0;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') ++digits;
        else if (text[i] == '.' && points == 0) ++points;
        else return false;
    }
    return digits > 0;
}

// What the editor should hold after the keys, typed at x in a viewport of the given width.
std::string modelEditor(const std::string& keys, int x, int rightEdge) {
    std::string text;
    bool dotSeen = false;
    for (char key : keys) {
        if (key == ',') key = '.';
        if (dotSeen && key == '.') continue;
        if (key == 13) break;
        if (key == 8) {
            if (!text.empty()) {
                x -= 8;
                text.pop_back();
            }
            continue;
        }
        if (key != '-' && key != '.' && (key < '0' || key > '9')) continue;
        const bool leadingPoint = key == '.' && text.empty();
        const std::string piece = leadingPoint ? "0." : std::string(1, key);
        if (text.size() + piece.size() > 255) continue;
        if (x + static_cast<int>(piece.size()) * 8 - 1 > rightEdge) continue;
        if (key == '.') dotSeen = true;
        text += piece;
        x += leadingPoint ? 16 : 8;
    }
    return text;
}

void checkFixedText(Extended value, int decimals, const std::string& source) {
    for (int width : {0, 12}) {
        const std::string text = fixedText(value, width, decimals);
        if (static_cast<int>(text.size()) < width) fail("fixedText narrower than asked", source);
        if (ext::isnan(value) || ext::isinf(value)) continue;
        if ((text.find('-') != std::string::npos) != (value < 0)) fail("the minus sign of " + text, source);
        const std::optional<Extended> back = parseNumber(text);
        if (!back) fail("fixedText is not a number: " + text, source);
        const Extended unit = ext::exp(-decimals * ext::log(Extended(10)));
        const Extended slack = unit / 2 + ext::abs(value) * 4 * LDBL_EPSILON + unit * 1e-6L;
        if (ext::abs(*back - value) > slack) fail("fixedText reads back wrong: " + text, source);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string raw(reinterpret_cast<const char*>(data + 2), size - 2);

    // The conversion on its own, on any text.
    const std::optional<Extended> parsed = parseNumber(raw);
    if (parsed.has_value() != grammarSaysNumber(raw)) fail("parseNumber disagrees with the grammar", raw);
    const int decimals = data[1] % 24;
    if (parsed) checkFixedText(*parsed, decimals, raw);
    if (raw.size() >= sizeof(Extended)) {
        Extended bits;
        std::memcpy(&bits, raw.data(), sizeof bits);
        checkFixedText(bits, decimals, "bits of " + raw.substr(0, sizeof bits));
    }

    // The editor, typing the same bytes as keys.
    const std::string script = fuzzkeys::scriptFromBytes(data + 2, size - 2) + "<enter>";
    test::startMachine(script);
    const int x = data[0] * 3 % 620;
    graph::setViewPort(0, 0, 639, 479, true);
    const TypedNumber typed = typeNumber(x, 100);
    test::stopMachine();

    // The bytes the editor reads: extended keys come as 0 and their scan code.
    std::string modelKeys;
    for (const headless::ScriptItem& item : headless::parseScript(script).items) {
        if (item.kind == headless::ScriptItem::ExtendedKey) modelKeys += '\0';
        modelKeys += static_cast<char>(item.code);
    }
    const std::string expected = modelEditor(modelKeys, x, 639);
    if (typed.text != expected) fail("the editor holds \"" + typed.text + "\", expected \"" + expected + "\"", raw);
    const std::optional<Extended> value = parseNumber(typed.text);
    if (typed.isNumber != value.has_value()) fail("isNumber disagrees with parseNumber", typed.text);
    if (value && !(typed.value == *value)) fail("the editor's value is not parseNumber's", typed.text);
    if (!value && typed.value != 0) fail("a text that is not a number has a value", typed.text);
    return 0;
}
