// What a driver of the stand-in player may send it besides keys.
#ifndef TOOLS_PLAYER_PLAYER_PROTOCOL_H
#define TOOLS_PLAYER_PLAYER_PROTOCOL_H

// A registered message posted to the key window with a number as wParam; the
// player logs "mark N" when it reads it, so everything logged before that
// line came before the mark.
const char kPlayerMarkMessage[] = "StandInPlayerMark";

#endif
