// What a game controller types into the game, screen by screen: one table for every backend
// that has controllers, in plain C++. A controller types only what a keyboard could: at the
// title A or Start starts the game ("1") and B or Back leaves it ("2"), the d-pad nothing (so
// that down never ends the game); at a level's intro the d-pad and the left stick type their
// move once, and any other button a blank, the intro's "any key"; in play the d-pad and the
// left stick walk (8, 2, 4, 6), repeating while held as the touch keys do, and the other
// buttons type nothing; at the end screen any button types a blank.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys/key_screens.h"

enum class PadButton {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    Up,
    Down,
    Left,
    Right,
    Other
};
enum class PadDirection { None, Up, Down, Left, Right };

// The d-pad's direction of a button (None for the others).
PadDirection ButtonDirection(PadButton button);
// The key a button pressed types on screen; empty: none. A d-pad button's is its direction's.
std::string PadButtonKey(KeyScreen screen, PadButton button);
// The key a direction (the d-pad's or the left stick's) types on screen when it is taken;
// empty: none.
std::string PadDirectionKey(KeyScreen screen, PadDirection direction);

// The left stick's direction from its axes (-32768 .. 32767, y growing downwards): none
// within a quarter of the way from the middle on both axes; otherwise the axis pushed further,
// so that a diagonal goes to the nearer of the two.
PadDirection StickDirection(int x, int y);

// The repeat of a direction held in play: its key when it is taken, again after RepeatDelayMs
// and then every RepeatEveryMs, as a held touch key repeats.
constexpr int64_t PadRepeatDelayMs = 500, PadRepeatEveryMs = 33;
class PadRepeat {
  public:
    // The direction held at nowMs (None: none). True when its key is due now: just taken, or
    // a repeat's time reached. A repeat that came more than once since the last look types
    // once.
    bool Held(PadDirection direction, int64_t nowMs);
    PadDirection Direction() const { return held; }
    // The next time a key would be due, or -1 with nothing held.
    int64_t NextDueMs() const;

  private:
    PadDirection held = PadDirection::None;
    int64_t since = 0, typed = 0; // typed: the repeats typed after the first key
};

// A controller looked at now and then (the page's, whose browser gives no events): what it
// holds at each look, its buttons a bit each (1 << PadButton), its left stick's axes, and the
// time, give the keys to type, in order: a button newly held types its key, the direction
// held (the d-pad's, else the stick's) is typed when taken, and in play repeats.
class PadLooks {
  public:
    std::vector<std::string> Look(KeyScreen screen, uint32_t buttons, int x, int y, int64_t nowMs);
    // When the direction held would type again (its repeat), or -1 with none held.
    int64_t NextDueMs() const { return repeat.NextDueMs(); }

  private:
    uint32_t held = 0;
    PadRepeat repeat;
};
