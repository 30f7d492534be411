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
// One step of zombie k; true when it has caught the player.
bool StepZombie(int k);
