// Ringshot's entry point. The game's command line grows with the game.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: ringshot [--help]");
            return 0;
        }
    }
    std::fputs("ringshot: the game is not playable yet\n", stderr);
    return 0;
}
