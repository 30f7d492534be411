// Level rows: 40 lines of 60 characters, one character per map cell.
#pragma once

#include "platform/textfile.h"

// The line "End." exactly, where a name is due: no level follows.
bool IsLevelTerminator(const LineText& name);

// Reads the 40 row lines of the current block into the map, the player's start and the
// zombie table. Characters that stand for no cell leave the cell as it was.
void LoadLevelMap();
