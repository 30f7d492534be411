// The frame loop of a level and the player's movement.
#pragma once

// How a step of a frame lets the frame go on or ends it.
enum class FrameEnd { Continue, PageRedraw, NextLevel, EndScreen };

// Draws the play screen, then runs frames until one ends with NextLevel or EndScreen, which
// it returns. After a frame that ran to its end the platform hears how many frames ahead
// change nothing on the screen if no key comes (ForeseeQuietFrames).
FrameEnd PlayLoop();
// The frames after one that ran to its end which, with no key read, draw only what is on the
// screen already: the player and its dot where they are, the clock until its next second,
// the last zombie where it stands until the zombies' dots or steps are due.
int CountQuietFrames();
// No change is ever due.
constexpr int QuietForever = 1 << 30;
// One frame; Continue when it ran to its end.
FrameEnd RunFrame();
// Walks or pushes by FrameKey; PageRedraw after a page flip.
FrameEnd MovePlayer();
// An Exit lies in the 3 x 3 cells round the player (cells outside the map are skipped).
bool ExitReached();
