// Changes the settings as a second running program would: settings_writer PREFIX COUNT [PAUSE]
// writes the texts PREFIX0 .. PREFIX<COUNT-1> into values of those names under the settings key
// of the file $ULMAR_REGISTRY, one change after another (PAUSE milliseconds apart, as a person
// makes changes, or at once), and prints each refused change.
// Exits with the number of refused changes (0: every change was reported as made).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Registry.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: settings_writer PREFIX COUNT [PAUSE]\n");
        return 100;
    }
    const std::string prefix = argv[1];
    const int count = std::atoi(argv[2]);
    const std::chrono::milliseconds pause(argc == 4 ? std::atoi(argv[3]) : 0);
    int refused = 0;
    ulmar::TRegistry registry;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + std::to_string(i);
        try {
            registry.CloseKey();
            if (!registry.OpenKey("SOFTWARE\\Kelmora\\Compiler", true)) throw ulmar::Exception("no settings key");
            registry.WriteString(name, name);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
            ++refused;
        }
        std::this_thread::sleep_for(pause);
    }
    return refused > 99 ? 99 : refused;
}
