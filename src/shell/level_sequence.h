// The levels of Chars/levels.txt, one after the other.
#pragma once

// Opens the level file and plays its levels in order until the terminator "End." (or the end
// of the file where a name is due), the finish word or a caught player. Returns when the end
// screen is due.
void PlayLevelSequence();
// Reads the next level and shows its intro; false when the terminator came instead (then
// GameComplete is 1 and the end screen follows).
bool StartNextLevel();
