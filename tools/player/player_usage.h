// The stand-in player's command line, as it prints it and as the README
// shows it (a test holds the README to this text).
#ifndef TOOLS_PLAYER_PLAYER_USAGE_H
#define TOOLS_PLAYER_PLAYER_USAGE_H

const char kPlayerUsage[] = "player [--log FILE] [--hang] [--minimized]";

#endif
