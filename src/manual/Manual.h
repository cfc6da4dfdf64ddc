#pragma once
// The on-line manual: 178 lines of CP437 text, the text-mode viewer and the export
// to "orvane.doc".
#include <string_view>

constexpr int manualLineCount = 178;
std::string_view manualLine(int number);  // 1..178; empty outside
void showManual();                        // the viewer; returns on Esc, in text mode
