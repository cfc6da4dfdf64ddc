// The headless key-script parser on any bytes. Checked: reading the script from a file
// gives the same items and the same verdict as reading it from memory, a malformed
// script always says why, and a well-formed one rebuilt from its items reads the same.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Headless.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "orvane fuzz: %s\n", what);
    std::abort();
}

bool sameItems(const headless::ScriptItem& a, const headless::ScriptItem& b) {
    return a.kind == b.kind && a.code == b.code && a.afterPolls == b.afterPolls && a.path == b.path &&
           std::equal(std::begin(a.numbers), std::end(a.numbers), std::begin(b.numbers));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const headless::ParsedScript parsed = headless::parseScript(text);

    std::FILE* raw = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (size == 0) raw = std::tmpfile();
    if (!raw) fail("cannot open the script as a file");
    headless::ScriptReader reader(std::shared_ptr<std::FILE>(raw, [](std::FILE* f) { std::fclose(f); }));
    std::size_t count = 0;
    while (std::optional<headless::ScriptItem> item = reader.next()) {
        if (count >= parsed.items.size() || !sameItems(*item, parsed.items[count])) fail("the file reads otherwise");
        ++count;
    }
    if (count != parsed.items.size() || reader.error() != parsed.error) fail("the file's verdict differs");

    for (const headless::ScriptItem& item : parsed.items) {
        if (item.afterPolls < -1) fail("a negative count");
        if ((item.kind == headless::ScriptItem::Shot || item.kind == headless::ScriptItem::Text) &&
            (item.path.empty() || item.afterPolls != -1))
            fail("a snapshot without a name");
    }
    if (!parsed.error.empty()) return 0;

    // Rebuilt from its items: plain keys as <lt> or themselves, extended keys need names,
    // so only scripts of plain keys, pointer items and snapshots are rebuilt.
    std::string rebuilt;
    for (const headless::ScriptItem& item : parsed.items) {
        if (item.kind == headless::ScriptItem::ExtendedKey) return 0;
        if (item.afterPolls >= 0) rebuilt += "<after:" + std::to_string(item.afterPolls) + ">";
        const int* n = item.numbers;
        if (item.kind == headless::ScriptItem::Shot) rebuilt += "<shot:" + item.path + ">";
        else if (item.kind == headless::ScriptItem::Click)
            rebuilt += "<click:" + std::to_string(n[0]) + "," + std::to_string(n[1]) + ">";
        else if (item.kind == headless::ScriptItem::Drag)
            rebuilt += "<drag:" + std::to_string(n[0]) + "," + std::to_string(n[1]) + "," + std::to_string(n[2]) +
                       "," + std::to_string(n[3]) + ">";
        else if (item.kind == headless::ScriptItem::Wheel) rebuilt += "<wheel:" + std::to_string(n[0]) + ">";
        else if (item.kind == headless::ScriptItem::Text) rebuilt += "<text:" + item.path + ">";
        else if (item.code == '<') rebuilt += "<lt>";
        else if (item.code == '\r') rebuilt += "<enter>";
        else rebuilt += static_cast<char>(item.code);
    }
    const headless::ParsedScript again = headless::parseScript(rebuilt);
    if (!again.error.empty() || again.items.size() != parsed.items.size()) fail("the rebuilt script reads otherwise");
    for (std::size_t i = 0; i < again.items.size(); ++i)
        if (!sameItems(again.items[i], parsed.items[i])) fail("the rebuilt script reads otherwise");
    return 0;
}
