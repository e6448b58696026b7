// A test program that crashes, to show that a crash ends a test at once.
// With --with-player it first starts a stand-in player, which must not
// outlive it.
#include "player_process.h"
#include "../tools/player/player_protocol.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    PlayerProcess* player = nullptr;
    if (argc > 1 && std::strcmp(argv[1], "--with-player") == 0) {
        player = new PlayerProcess(L"");
        player->WaitForWindow(kKeyWindowClass);
        std::printf("crash_probe: the player is running\n");
    }
    std::printf("crash_probe: reading address 0\n");
    std::fflush(stdout);
    volatile int* nowhere = nullptr;
    return *nowhere + (player != nullptr);
}
