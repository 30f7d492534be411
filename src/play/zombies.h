// The zombies' hunt: every 500 frames each walking zombie steps one cell towards the player.
#pragma once
#include "play/frame_loop.h"

struct StepDirection {
    int Col, Row;
};

// The actor sprite for a heading (5..12); 0 for (0, 0), which keeps the sprite.
int ZombieSprite(StepDirection d);
// The next heading 45 degrees clockwise on the screen.
StepDirection TurnClockwise(StepDirection d);
// Once a frame while the zombies are out; EndScreen when one catches the player.
FrameEnd AdvanceZombies();
// How many frames after this one draw no zombie anew: all but the one that lights their
// minimap dots after a step and the one that steps them (QuietForever while they are in).
int FramesBeforeZombiesMove();
// One step of zombie k; true when it has caught the player.
bool StepZombie(int k);
