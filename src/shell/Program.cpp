// Entry, start-up, main menu and farewell.
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "calc/Screens.h"
#include "state/Settings.h"
#include "state/Texts.h"
#include "maps/MapCatalogue.h"
#include "output/DataFile.h"
#include "platform/Backend.h"
#include "platform/FilesFolder.h"
#include "platform/Crt.h"
#include "platform/Files.h"
#include "platform/Graph.h"
#include "platform/Headless.h"
#include "platform/Pointer.h"
#include "platform/Printer.h"
#include "platform/Signals.h"
#include "platform/Window.h"
#include "platform/TextBox.h"
#include "runtime/Cp437.h"
#include "runtime/ProgramExit.h"
#include "runtime/Version.h"
#include "shell/CommandLine.h"
#include "shell/Shell.h"

namespace {

constexpr std::string_view kVersion = programVersion;

// The main menu's entries in each language: the hot letter (white) with its key, the
// rest of the label (light magenta), where they stand and what the entry does.
enum class MenuAction { about, start, quit };
struct MenuEntry {
    int y;
    std::string_view hot, rest;
    int restX;
    char key;
    MenuAction action;
};
constexpr int menuHotX = 50;
// The main menu's credits along the bottom, its prompt, and the farewell.
constexpr Text credits[] = {
    {"ORVANE: bifurcations, Lyapunov exponents and chaos in 1D maps"_cp,
     "ORVANE: bifurcaçoes, expoentes de Lyapunov e caos em mapas 1D"_cp},
    {"A teaching tool for discrete dynamical systems x(t+1) = f(x(t))"_cp,
     "Uma ferramenta didática para sistemas dinâmicos x(t+1) = f(x(t))"_cp},
    {"Free software: copy it and share it with your students"_cp, "Programa livre: copie e compartilhe com seus alunos"_cp},
    {"F1 on the calculation screen opens the on-line manual"_cp, "F1 na tela de cálculos abre o manual"_cp},
};
constexpr Text chooseOne{"Choose one:"_cp, "Escolha:"_cp};
constexpr Text thanks{"Thanks for using Orvane!"_cp, "Obrigado por usar Orvane!"_cp};

constexpr MenuEntry englishMenu[] = {{100, "A", "bout the program", 60, 'a', MenuAction::about},
                                     {120, "S", "tart", 58, 's', MenuAction::start},
                                     {140, "Q", "uit to DOS", 60, 'q', MenuAction::quit}};
constexpr MenuEntry portugueseMenu[] = {{100, "S", "obre o programa", 60, 's', MenuAction::about},
                                        {120, "C", "omeça"_cp, 59, 'c', MenuAction::start},
                                        {140, "V", "olta para o DOS", 60, 'v', MenuAction::quit}};
static_assert(std::size(englishMenu) == std::size(portugueseMenu));

const MenuEntry (&menuEntries())[std::size(englishMenu)] { return settings.english ? englishMenu : portugueseMenu; }

// What a key does on the main menu: Enter starts, Esc quits; nothing for other keys.
std::optional<MenuAction> menuAction(char key) {
    if (key == 13) return MenuAction::start;
    if (key == 27) return MenuAction::quit;
    for (const MenuEntry& e : menuEntries())
        if (e.key == key) return e.action;
    return std::nullopt;
}

pointer::Layout menuLayout() {
    pointer::Layout layout;
    for (const MenuEntry& e : menuEntries()) {
        pointer::Area area = pointer::graphicsTextArea(menuHotX, e.y, 1);
        area.right = pointer::graphicsTextArea(e.restX, e.y, static_cast<int>(e.rest.size())).right;
        layout.targets.push_back({area, pointer::KeyStroke::plain(static_cast<std::uint8_t>(e.key))});
    }
    return layout;
}

void runMainMenu() {
    settings.mainMenuKey = 'j';  // no key yet: 'j' is no entry of the menu
    for (;;) {
        drawMainMenu();
        const pointer::Screen screen(menuLayout());
        std::optional<MenuAction> action;
        do {
            settings.mainMenuKey = static_cast<char>(crt::readKey());
            action = menuAction(settings.mainMenuKey);
        } while (!action);
        if (*action == MenuAction::quit) return;
        if (*action == MenuAction::start) runCommandLoop();
        else showAboutScreen();
    }
}

void farewell() {
    graph::closeGraph();
    crt::delay(1000);
    crt::textColor(15);
    crt::textBackground(1);
    explodeBox(18, 30, 2, 26, 0x1F);
    crt::gotoXY(31, 18);
    crt::write("Orvane V");
    crt::write(kVersion);
    crt::write(" (free tool)");
    crt::gotoXY(31, 19);
    crt::write(shown(thanks));
    crt::writeLn();
    crt::writeLn();
}

void programBody(int argc, char** argv) {
    settings.english = !(argc > 1 && std::string_view(argv[1]) == "p");
    startGraphics();
    applyStartupDefaults();
    runMainMenu();
    farewell();
    platform::backend().finish(platform::video());
}

// The key script of a headless run: the file ORVANE_KEYS_FILE, read as the run goes,
// or the text of ORVANE_KEYS.
bool readKeyScript(headless::Options& options) {
    if (const char* file = std::getenv("ORVANE_KEYS_FILE"); file && *file) {
        std::string error;
        options.scriptFile = headless::openScriptFile(file, error);
        if (!options.scriptFile) {
            std::fprintf(stderr, "orvane: cannot read the key script file %s: %s\n", file, error.c_str());
            return false;
        }
        return true;
    }
    const char* keys = std::getenv("ORVANE_KEYS");
    options.script = keys ? keys : "";
    return true;
}

// An error report on the console, which is the text screen: the report's lines in
// light grey on black from the top, then the screen stays until the user has read it.
void showErrorReport(const std::string& report) {
    graph::closeGraph();
    crt::textBackground(0);
    crt::textColor(7);
    crt::clrScr();
    crt::hideCursor();
    for (std::size_t start = 0; start < report.size();) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        crt::writeLn(std::string_view(report).substr(start, end - start));
        start = end + 1;
    }
    crt::writeLn();
    crt::write("Press any key to end the program."_cp);
    platform::backend().holdReport(platform::video());
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

void startGraphics() {
    if (graph::registerDriver() < 0) {
        crt::writeLn("EGAVGA: Graphics hardware not detected");
        std::fprintf(stderr, "EGAVGA: Graphics hardware not detected\n");
        throw ProgramExit{1};
    }
    if (graph::registerFont() < 0) {
        crt::writeLn("Triplex: Font file not found");
        std::fprintf(stderr, "Triplex: Font file not found\n");
        throw ProgramExit{1};
    }
    graph::detectGraph(settings.graphDriver, settings.graphMode);
    graph::initGraph();
    settings.maxX = static_cast<std::int16_t>(graph::getMaxX());
    settings.maxY = static_cast<std::int16_t>(graph::getMaxY());
    settings.plotLeft = static_cast<std::int16_t>(settings.maxX / 4 + 51);
    settings.plotRight = static_cast<std::int16_t>(settings.maxX - 40);
    settings.plotTop = static_cast<std::int16_t>(settings.maxY / 10);
    settings.plotBottom = static_cast<std::int16_t>(settings.maxY - 50);
}

void drawMainMenu() {
    graph::clearDevice();
    graph::setViewPort(0, 0, settings.maxX, settings.maxY, true);
    const int colour = graph::getColor();
    graph::setColor(7);
    graph::setLineStyle(graph::SolidLn, 0, graph::NormWidth);
    graph::rectangle(0, 0, settings.maxX, settings.maxY);
    graph::setColor(colour);
    graph::setBkColor(8);
    graph::setFillStyle(graph::SolidFill, 7);
    graph::bar(0, 0, 800, 40);

    graph::setColor(15);
    graph::setTextStyle(graph::TriplexFont, graph::HorizDir, 0);
    graph::outTextXY(185, 0, "ORVANE  V");
    graph::outTextXY(360, 0, kVersion);

    graph::setTextStyle(graph::DefaultFont, graph::HorizDir, 1);
    for (int i = 0; i < static_cast<int>(std::size(credits)); ++i)
        graph::outTextXY(10, settings.maxY - 50 + 10 * i, shown(credits[i]));

    graph::outTextXY(50, 50, shown(chooseOne));
    for (const MenuEntry& e : menuEntries()) graph::outTextXY(menuHotX, e.y, e.hot);
    graph::setColor(13);
    for (const MenuEntry& e : menuEntries()) graph::outTextXY(e.restX, e.y, e.rest);
}

namespace {

// Closes an open data file at the end of a run that was ended from outside (the window
// closed, a spent key script, a signal, an error elsewhere): its last lines are written
// and a failure is reported like any other, on standard error. The exit code: the
// ending's own when it was a signal or an error report, else the failure's number.
int closeDataFileAtEnd(const ProgramExit& ending) {
    try {
        closeDataFile();
    } catch (const ProgramExit& failure) {
        closeDataFileQuietly();
        if (ending.signalNumber == 0 && !ending.leaveGraphics) return failure.code;
    }
    return ending.code;
}

// The exit code of a run whose end was held on the screen: a signal that came
// meanwhile ends it with its own code.
int codeAfterHold(int code) {
    try {
        platform::endIfSignalled();
    } catch (const ProgramExit& signalled) {
        return signalled.code;
    }
    return code;
}

}  // namespace

int runProgram(int argc, char** argv) {
    settings = Settings{};
    try {
        programBody(argc, argv);
        closeDataFile();
        platform::endIfSignalled();
        return 0;
    } catch (const ProgramExit& exit) {
        const int code = closeDataFileAtEnd(exit);
        crt::noSound();
        if (!exit.leaveGraphics) return code;
        showErrorReport(exit.report);
        return exit.signalNumber ? code : codeAfterHold(code);
    }
}

// Makes ~/ORVANE the current directory, so that every file of the run lands there.
// When it cannot be used the files stay in the current directory, which one line
// names.
void enterDesktopFolder() {
    const std::string folder = files::desktopFolder();
    std::string reason = "there is no home folder";
    if (!folder.empty() && files::enterFolder(folder, reason)) return;
    std::fprintf(stderr, "orvane: cannot use the folder %s (%s); files are written in the current directory\n",
                 folder.empty() ? "~/ORVANE" : folder.c_str(), reason.c_str());
}

// Standard input, output and error that were closed by whoever started the program
// are opened on /dev/null: otherwise the first file the program opens would take
// descriptor 2 and receive its messages.
void openStandardStreams() {
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
#endif
}

int orvaneMain(int argc, char** argv) {
    openStandardStreams();
    platform::installSignalHandlers();
    files::reportFileSizeLimitAsError();
    CommandLine line = readCommandLine(argc, argv);
    if (line.help || line.version) {
        if (line.help) std::fwrite(usageText().data(), 1, usageText().size(), stdout);
        else std::printf("orvane %.*s\n", static_cast<int>(programVersion.size()), programVersion.data());
        std::fflush(stdout);
        return 0;
    }
    if (line.desktop) enterDesktopFolder();
    argc = static_cast<int>(line.programArguments.size()) - 1;
    argv = line.programArguments.data();

    if (std::string error; !printer::readTimeLimits(error)) {
        std::fprintf(stderr, "orvane: %s\n", error.c_str());
        return headless::exitUsage;
    }
    const std::string video = environment("ORVANE_VIDEO");
    if (video == "headless") {
        headless::Options options;
        if (!readKeyScript(options)) return headless::exitUsage;
        options.toneLogPath = environment("ORVANE_TONES");
        options.shotAtExit = environment("ORVANE_SHOT_AT_EXIT");
        options.textAtExit = environment("ORVANE_TEXT_AT_EXIT");
        if (const std::string patience = environment("ORVANE_KEY_PATIENCE"); !patience.empty()) {
            if (patience.size() > 15 || patience.find_first_not_of("0123456789") != std::string::npos) {
                std::fprintf(stderr, "orvane: ORVANE_KEY_PATIENCE must be a count of keyboard polls, not \"%s\"\n",
                             patience.c_str());
                return headless::exitUsage;
            }
            options.pollBound = std::max(1LL, std::atoll(patience.c_str()));
        }
        try {
            platform::start(headless::makeBackend(options));  // reads the script's first key
        } catch (const ProgramExit& exit) {
            platform::stop();
            return exit.code;
        }
    } else if (video.empty() || video == "sdl") {
        std::string error;
        std::unique_ptr<Backend> screen = window::makeBackend(error);
        if (!screen) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        platform::start(std::move(screen));
    } else {
        std::fprintf(stderr, "orvane: ORVANE_VIDEO must be \"headless\" or \"sdl\", not \"%s\"\n", video.c_str());
        return headless::exitUsage;
    }
    const int code = runProgram(argc, argv);
    platform::stop();
    return code;
}
