#include "output/DataFile.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "state/Settings.h"
#include "platform/Files.h"
#include "runtime/Cp437.h"
#include "runtime/NumberText.h"
#include "runtime/ProgramExit.h"
#include "runtime/Version.h"

namespace {

files::OutputFile dataFile;

constexpr std::string_view lineEnd = "\r\n";
constexpr int fileNotOpen = 103;  // the I/O error of writing to a file that is not open

// A data file counts when it is an ordinary, visible file whose extension is "dsf" in
// any letter case.
bool countsAsDataFile(const files::DirectoryEntry& entry) {
    const std::string& name = entry.name;
    if (!entry.ordinaryFile || entry.hidden || name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".dsf";
}

std::string numberedName(long number) { return "chaos" + std::to_string(number) + ".dsf"; }

// One pass over the folder: the first number to try (one more than the data files
// present) and every name in use, for the step past the names that are taken.
struct Folder {
    long firstNumber = 1;
    std::unordered_set<std::string> names;
};

Folder readFolder() {
    Folder folder;
    for (files::DirectoryEntry& entry : files::listCurrentDirectory()) {
        if (countsAsDataFile(entry)) ++folder.firstNumber;
        folder.names.insert(std::move(entry.name));
    }
    return folder;
}

long freeNumber(const Folder& folder, long from) {
    long number = from;
    while (folder.names.count(numberedName(number))) ++number;
    return number;
}

void writeLine(std::string_view text) {
    if (!dataFile.isOpen()) fatalIoError(fileNotOpen, "writing the data file");
    std::string line(text);
    line += lineEnd;
    dataFile.write(line);
}

struct HeaderTexts {
    char mode;
    std::string_view englishTitle, portugueseTitle;
    int indent;  // blanks before the labels of the alpha and x(0) lines
    std::string_view englishHeadings, portugueseHeadings;
};

constexpr HeaderTexts headers[] = {
    {PlotMode::bifurcation, "# Bifurcation diagram: "_cp, "# Diagrama de Bifurcaçao: "_cp, 20,
     "# parameter     x*"_cp, "# Parâmetro     x*"_cp},
    {PlotMode::lyapunov, "# Lyapunov Exponent: "_cp, "# Expoente de Lyapunov: "_cp, 18,
     "# parameter    Exponent"_cp, "# Parâmetro    Expoente"_cp},
    {PlotMode::timeEvolution, "# Time Evolution: "_cp, "# Evoluçao Temporal: "_cp, 15,
     "#   t    x(t)"_cp, "#   t    x(t)"_cp},
    {PlotMode::firstReturn, "# First Return: "_cp, "# Primeiro Retorno: "_cp, 12,
     "#   t    x(t)     x(t-1)"_cp, "#   t    x(t)     x(t-1)"_cp},
};

}  // namespace

// The name of the next data file: "chaos" + N + ".dsf" with N one more than the number
// of data files present, moved on past any name already in use so that nothing is
// overwritten.
std::string nextDataFileName() {
    const Folder folder = readFolder();
    return numberedName(freeNumber(folder, folder.firstNumber));
}

void openDataFile() {
    if (dataFile.isOpen()) dataFile.close();
    const Folder folder = readFolder();
    for (long number = freeNumber(folder, folder.firstNumber);; number = freeNumber(folder, number + 1)) {
        const std::string name = numberedName(number);
        if (dataFile.createNew(name)) {  // false only when the name appeared meanwhile
            settings.dataFileName = name;
            return;
        }
    }
}

void writeDataHeader() {
    writeLine("# Orvane V" ORVANE_VERSION " QMT");
    for (const HeaderTexts& texts : headers) {
        if (texts.mode != settings.plotMode) continue;
        const bool english = settings.english;
        const std::string indent(texts.indent, ' ');
        writeLine(std::string(english ? texts.englishTitle : texts.portugueseTitle) + settings.mapName);
        writeLine("#" + indent + std::string("α ="_cp) + fixedText(settings.alpha, 8, 3));
        writeLine("#" + indent + "x(0) =" + fixedText(settings.x0, 8, 3));
        writeLine("#");
        writeLine("#");
        writeLine(english ? texts.englishHeadings : texts.portugueseHeadings);
    }
}

void writeBifurcationLine(Extended parameter, Extended x) {
    writeLine(fixedText(parameter, 10, 5) + fixedText(x, 12, 4));
}

void writeLyapunovLine(Extended parameter, Extended exponent) {
    writeLine(fixedText(parameter, 10, 5) + fixedText(exponent, 12, 4));
}

void writeTimeEvolutionLine(long t, Extended x) { writeLine(integerText(t, 5) + fixedText(x, 12, 7)); }

void writeFirstReturnLine(long t, Extended x, Extended previous) {
    writeLine(integerText(t, 5) + fixedText(x, 12, 7) + fixedText(previous, 12, 7));
}

void closeDataFile() {
    if (dataFile.isOpen()) dataFile.close();
}

void closeDataFileQuietly() {
    if (dataFile.isOpen()) dataFile.closeQuietly();
}
