// The arrows that walk (lairs --arrows, the page's "Arrow keys walk"): the characters a key
// press typed, with the Up, Down, Left and Right of the arrow keys and of the NumLock-off
// keypad (a 0 and 72, 80, 75 or 77) turned into the digits that move the player, 8, 2, 4
// and 6. Any other key as it was. The backends use it in a level only (its intro and play).
#pragma once
#include <string>

inline std::string WalkingArrows(const std::string& chars) {
    if (chars.size() != 2 || chars[0] != '\0') return chars;
    switch (chars[1]) {
    case 72:
        return "8";
    case 80:
        return "2";
    case 75:
        return "4";
    case 77:
        return "6";
    default:
        return chars;
    }
}
