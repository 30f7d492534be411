// Drawing single page cells: map tiles spaced 2:1 over a 40 x 40 cell, actor sprites 1:1 in
// its middle.
#pragma once

// The map tile picture (0..6) with its top-left pixel at (x0, y0); colour 0 is drawn.
void DrawTile(int x0, int y0, int picture);
// A black 36 x 36 bar and the tile in page cell (col, row); nothing for a cell off the page.
void PaintCell(int col, int row, int picture);
// The player's cell cleared and the tile VacatedPicture drawn into it.
void ErasePlayerCell();
// Zombie k's cell cleared and the tile numbered by its map cell's code drawn; nothing when
// the cell is off the page.
void EraseZombieCell(int k);
// The player's sprite in the middle of its cell; colour 0 is transparent.
void DrawPlayer(int sprite);
// Zombie k's sprite in the middle of its cell, every pixel drawn; nothing off the page.
void DrawZombie(int k, int sprite);
