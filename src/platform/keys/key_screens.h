// Which of the game's screens a key comes to, for the keys a backend turns into others there
// (the arrows that walk, a game controller's buttons): the title's menu, a level's intro (its
// name on black, and the wait after it), play, and the end screen.
#pragma once

enum class KeyScreen { Title, Intro, Play, End };
