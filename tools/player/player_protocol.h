// What the host simulator, the benchmarks and the stand-in player agree on:
// the player's two window classes, and what a driver may send it besides keys.
#ifndef TOOLS_PLAYER_PLAYER_PROTOCOL_H
#define TOOLS_PLAYER_PLAYER_PROTOCOL_H

// The classes the plug-in looks the player up by.
#include "../../plugin/player_classes.h"

// A registered message posted to the key window, with a run's number as
// lParam and a mark's number within the run as wParam; the player logs
// "mark RUN.N" when it reads it, so everything logged before that line came
// before the mark.
const char kPlayerMarkMessage[] = "StandInPlayerMark";

#endif
