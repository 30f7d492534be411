// The play screen: the green frame round the page, the clock strip and the minimap.
#pragma once

// Clears the screen and draws both frames, the minimap of the whole map and the page's tiles;
// leaves the colour at 2.
void DrawPlayScreen();
// The player's sprite and its white dot on the minimap.
void ShowPlayer();
// The player's minimap dot goes black, whatever the cell's colour was.
void HidePlayerDot();
