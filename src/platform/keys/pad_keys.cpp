/*
 * Turns controller buttons and stick positions into the strings a keyboard would have typed.
 * PadLooks::Look takes a snapshot of the controller, compares its button bits with those of the
 * previous look to find new presses, and settles on one direction, the d-pad's before the stick's.
 * PadRepeat then decides by the clock whether that direction's key is due. Both keep state between
 * looks, so one object has to see its looks in time order.
 */
#include "platform/keys/pad_keys.h"

#include <cstdlib>

PadDirection ButtonDirection(PadButton button) {
    switch (button) {
    case PadButton::Up:
        return PadDirection::Up;
    case PadButton::Down:
        return PadDirection::Down;
    case PadButton::Left:
        return PadDirection::Left;
    case PadButton::Right:
        return PadDirection::Right;
    default:
        return PadDirection::None;
    }
}

std::string PadDirectionKey(KeyScreen screen, PadDirection direction) {
    if (direction == PadDirection::None) return "";
    switch (screen) {
    case KeyScreen::Intro:
    case KeyScreen::Play:
        return direction == PadDirection::Up     ? "8"
               : direction == PadDirection::Down ? "2"
               : direction == PadDirection::Left ? "4"
                                                 : "6";
    case KeyScreen::Title:
    case KeyScreen::End:
        return "";
    }
    return "";
}

std::string PadButtonKey(KeyScreen screen, PadButton button) {
    PadDirection direction = ButtonDirection(button);
    switch (screen) {
    case KeyScreen::Title:
        if (button == PadButton::A || button == PadButton::Start) return "1";
        if (button == PadButton::B || button == PadButton::Back) return "2";
        return "";
    case KeyScreen::Intro:
        return direction != PadDirection::None ? PadDirectionKey(screen, direction) : " ";
    case KeyScreen::Play:
        return PadDirectionKey(screen, direction);
    case KeyScreen::End:
        return " ";
    }
    return "";
}

PadDirection StickDirection(int x, int y) {
    // 8192 on either axis is enough: (8191, 0) gives None, (8192, 0) gives Right.
    constexpr int DeadZone = 32768 / 4;
    int ax = std::abs(x), ay = std::abs(y);
    if (ax < DeadZone && ay < DeadZone) return PadDirection::None;
    // A tie goes to the vertical axis: (9000, 9000) is Down.
    if (ax > ay) return x < 0 ? PadDirection::Left : PadDirection::Right;
    return y < 0 ? PadDirection::Up : PadDirection::Down;
}

bool PadRepeat::Held(PadDirection direction, int64_t nowMs) {
    // Any change restarts the clock, and a release counts as a change but types nothing.
    if (direction != held) {
        held = direction;
        since = nowMs;
        typed = 0;
        return direction != PadDirection::None;
    }
    if (held == PadDirection::None || nowMs - since < PadRepeatDelayMs) return false;
    // The repeats whose time has come so far. Held since 0 and looked at in 600 ms, that is 100 /
    // 33 + 1 = 4; one key is typed for all four, and the next is due at 500 + 4 * 33 = 632.
    int64_t due = (nowMs - since - PadRepeatDelayMs) / PadRepeatEveryMs + 1;
    if (due <= typed) return false;
    typed = due;
    return true;
}

int64_t PadRepeat::NextDueMs() const {
    if (held == PadDirection::None) return -1;
    return since + PadRepeatDelayMs + typed * PadRepeatEveryMs;
}

std::vector<std::string> PadLooks::Look(KeyScreen screen, uint32_t buttons, int x, int y,
                                        int64_t nowMs) {
    std::vector<std::string> keys;
    PadDirection dpad = PadDirection::None;
    for (int b = 0; b <= static_cast<int>(PadButton::Other); ++b) {
        auto button = static_cast<PadButton>(b);
        bool down = buttons >> b & 1, was = held >> b & 1;
        PadDirection direction = ButtonDirection(button);
        // The first one down in enum order wins, so Up beats Left when both are held.
        if (down && direction != PadDirection::None && dpad == PadDirection::None) dpad = direction;
        // The d-pad's moves are the direction's, below; its other keys (the end screen's) here.
        if (!down || was) continue;
        if (direction != PadDirection::None && !PadDirectionKey(screen, direction).empty())
            continue;
        if (std::string key = PadButtonKey(screen, button); !key.empty()) keys.push_back(key);
    }
    held = buttons;
    PadDirection direction = dpad != PadDirection::None ? dpad : StickDirection(x, y);
    // Read before Held, which overwrites it.
    PadDirection before = repeat.Direction();
    // Held runs on every screen, so the hold is timed even where repeats are dropped. Outside play
    // only a change of direction types.
    if (repeat.Held(direction, nowMs) && (direction != before || screen == KeyScreen::Play))
        if (std::string key = PadDirectionKey(screen, direction); !key.empty()) keys.push_back(key);
    return keys;
}
