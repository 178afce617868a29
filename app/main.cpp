// Ringshot's entry point.
#include <iostream>
#include <string>

#include "platform/language.h"
#include "scene/headless/CommandLine.h"
#include "scene/headless/HeadlessCli.h"
#include "workbench/BotCli.h"
#ifdef RINGSHOT_HAS_DESKTOP
#include "app/desktop/DesktopGame.h"
#endif

namespace {

// Sends the message to standard error and hands back 2, so a caller can end main with return
// fail(...).
int fail(const std::string& message) {
    std::cerr << "ringshot: " << message << "\n(see ringshot --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ringshot::CommandLine cl;
    // Parsing starts at argument 1, past the program's name, and an empty string means success. A
    // command line that fails to parse gets the error, not the help text.
    if (std::string why = ringshot::parseCommandLine(argc, argv, 1, cl); !why.empty())
        return fail(why);
    if (cl.help) {
        std::cout << ringshot::helpText();
        return 0;
    }
    // Validation and the bot modes return before any game option is looked at, so they win over
    // --headless or --screenshot.
    if (cl.validate) return ringshot::runValidate(*cl.validate, std::cout, std::cerr);
    if (cl.bot || cl.botWorker) return ringshot::bot::botMain(cl, argv[0]);
    // A copy, because the language is settled here: the one from the command line if given, else
    // the system's, as a list of one.
    ringshot::HeadlessOptions headless = cl.game;
    headless.languages = {cl.language.value_or(platform::posixLanguage())};
    // A replay checked is played without a screen; one to watch, in the window.
    const bool runHeadless = cl.headless || !headless.replayFile.empty() || headless.verify;
    // A screenshot plays its own commands (--script); standard input and a replay are the
    // headless game's, which draws nothing.
    if (!cl.screenshot.empty() && (cl.headless || !headless.replayFile.empty()))
        return fail(std::string("--screenshot takes its commands from --script FILE, not ") +
                    (cl.headless ? "--headless" : "--replay"));
    if (runHeadless) return ringshot::runHeadless(headless, std::cin, std::cout, std::cerr);
#ifdef RINGSHOT_HAS_DESKTOP
    if (!cl.screenshot.empty())
        return ringshot::screenshot(headless, cl.screenshot, cl.after, cl.script, std::cout,
                                    std::cerr);
    // The window's game gets only the fields copied here; a new headless option has no effect in
    // it until a line is added.
    ringshot::DesktopGameOptions desktop;
    desktop.dataFile = headless.dataFile;
    desktop.settingsFile = headless.settingsFile;
    desktop.stats = cl.stats;
    desktop.startScore = headless.startScore;
    desktop.languages = headless.languages;
    desktop.daily = headless.daily;
    desktop.recordFile = headless.recordFile;
    desktop.replayRun = headless.replayRun;
    return ringshot::playDesktop(desktop, std::cerr);
#else
    if (!cl.screenshot.empty()) return fail("this build has no renderer for --screenshot");
    // Without a window, a replay meant for watching is played by the headless loop.
    if (!headless.replayRun.empty())
        return ringshot::runHeadless(headless, std::cin, std::cout, std::cerr);
    std::cerr << "ringshot: this build has no window; try --headless or --help\n";
    return 0;
#endif
}
