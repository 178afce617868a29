// Ringshot's entry point.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/headless/HeadlessCli.h"

namespace {

const char* kHelp = R"(usage: ringshot [OPTION]...

  --help                 show this text
  --validate FILE        check a designer data file: print the step validation's and the
                         palette check's lines ("error: ..." / "warning: ...") and exit with
                         1 if the game would quit, 2 if the file cannot be loaded, else 0
  --headless             run without a screen, reading commands from standard input
      --data FILE        designer data holding some sections (the rest are shipped)
      --settings FILE    keep settings in FILE (created if missing; default: in memory)
      --seed N           seed the random generator (default: from entropy)
      --screen WxH       screen size in pixels (default 1080x1920)
      --offline          start with no network
      --trace            print what the game does to the outside world as it happens

Headless commands, one a line ('#' starts a comment); points are world units:
  run SECONDS | frames N | press X Y | move X Y | release | drag X1 Y1 X2 Y2 [SECONDS]
  key back | click HANDLER | network on|off | ads fill on|off | ads show-fail on|off
  ad reward | ad close | state | quit
See docs/headless.md.
)";

bool parseScreen(const char* s, platform::Vec2& out) {
    int w = 0, h = 0;
    char x = 0;
    if (std::sscanf(s, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w <= 0 || h <= 0)
        return false;
    out = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

int fail(const std::string& message) {
    std::cerr << "ringshot: " << message << "\n(see ringshot --help)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ringshot::HeadlessOptions headless;
    bool runHeadless = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--validate") {
            const char* f = value("--validate");
            if (!f) return fail("--validate needs a FILE");
            return ringshot::runValidate(f, std::cout, std::cerr);
        } else if (a == "--headless") {
            runHeadless = true;
        } else if (a == "--data") {
            const char* f = value("--data");
            if (!f) return fail("--data needs a FILE");
            headless.dataFile = f;
        } else if (a == "--settings") {
            const char* f = value("--settings");
            if (!f) return fail("--settings needs a FILE");
            headless.settingsFile = f;
        } else if (a == "--seed") {
            const char* n = value("--seed");
            char* end = nullptr;
            unsigned long long seed = n ? std::strtoull(n, &end, 10) : 0;
            if (!n || !end || *end) return fail("--seed needs a whole number");
            headless.seed = seed;
        } else if (a == "--screen") {
            const char* s = value("--screen");
            if (!s || !parseScreen(s, headless.screen)) return fail("--screen needs WxH");
        } else if (a == "--offline") {
            headless.offline = true;
        } else if (a == "--trace") {
            headless.trace = true;
        } else {
            return fail("unknown option " + a);
        }
    }
    if (runHeadless) return ringshot::runHeadless(headless, std::cin, std::cout, std::cerr);
    std::cerr << "ringshot: the desktop window is not built yet; try --headless or --help\n";
    return 0;
}
