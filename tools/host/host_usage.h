// The host simulator's command line, as it prints it and as the README shows
// it (a test holds the README to this text).
#ifndef TOOLS_HOST_HOST_USAGE_H
#define TOOLS_HOST_HOST_USAGE_H

const char kHostUsage[] = "host [--player-log FILE] [--answer-about] [--call-timeout MS] PLUGIN.dll [SCRIPT]";

#endif
