// Level rows: 40 lines of 60 characters, one character per map cell.
#pragma once

// Reads the 40 row lines of the current block into the map, the player's start and the
// zombie table. Characters that stand for no cell leave the cell as it was.
void LoadLevelMap();
