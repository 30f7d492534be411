// The frame loop of a level and the player's movement.
#pragma once

// How a step of a frame lets the frame go on or ends it.
enum class FrameEnd { Continue, PageRedraw, NextLevel, EndScreen };

// Draws the play screen, then runs frames until one ends with NextLevel or EndScreen, which
// it returns.
FrameEnd PlayLoop();
// One frame; Continue when it ran to its end.
FrameEnd RunFrame();
// Walks or pushes by FrameKey; PageRedraw after a page flip.
FrameEnd MovePlayer();
// An Exit lies in the 3 x 3 cells round the player (cells outside the map are skipped).
bool ExitReached();
