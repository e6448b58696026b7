// The driver of a script: acts on each line in turn, each event between two
// of the player's marks (player_log.h), says what each event did and what the
// player received, checks each expectation, and gives the run's status.
#ifndef TOOLS_HOST_SCRIPT_RUN_H
#define TOOLS_HOST_SCRIPT_RUN_H

#include "player_log.h"
#include "plugin_calls.h"

#include <string>
#include <vector>

// What a run of the script drives and follows.
struct RunSetting {
    Plugin plugin;
    bool answerAbout;          // press OK in each About box
    std::wstring playerLogPath; // as the report names the log
    PlayerLog* player;         // followed when it is active
    Calls* calls;
};

// Runs the script, read whole beforehand (scriptRead false: its read
// failed), and gives the run's status: 0 only when it called into the
// plug-in and nothing failed.
int RunScript(const RunSetting& setting, const std::vector<std::string>& script, bool scriptRead);

#endif
