// What a game controller types, screen by screen, the left stick's directions and the repeat
// of a direction held.
#include <gtest/gtest.h>

#include "platform/keys/pad_keys.h"

namespace {
TEST(PadKeys, EachScreenHasItsTable) {
    using B = PadButton;
    using S = KeyScreen;
    struct Case {
        S screen;
        B button;
        const char* key;
    };
    const Case cases[] = {
        // The title: A or Start begins, B or Back leaves; the d-pad and the rest nothing.
        {S::Title, B::A, "1"},
        {S::Title, B::Start, "1"},
        {S::Title, B::B, "2"},
        {S::Title, B::Back, "2"},
        {S::Title, B::Down, ""},
        {S::Title, B::Up, ""},
        {S::Title, B::X, ""},
        {S::Title, B::Guide, ""},
        // The intro: the d-pad its first move, any other button the intro's key.
        {S::Intro, B::Down, "2"},
        {S::Intro, B::Right, "6"},
        {S::Intro, B::A, " "},
        {S::Intro, B::B, " "},
        {S::Intro, B::LeftShoulder, " "},
        // Play: the d-pad walks, the other buttons type nothing.
        {S::Play, B::Up, "8"},
        {S::Play, B::Down, "2"},
        {S::Play, B::Left, "4"},
        {S::Play, B::Right, "6"},
        {S::Play, B::A, ""},
        {S::Play, B::B, ""},
        {S::Play, B::Start, ""},
        {S::Play, B::Back, ""},
        // The end screen: any button.
        {S::End, B::A, " "},
        {S::End, B::Down, " "},
        {S::End, B::Guide, " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadButtonKey(c.screen, c.button), c.key)
            << static_cast<int>(c.screen) << " " << static_cast<int>(c.button);
    // The stick's directions type nothing at the title and the end screen.
    EXPECT_EQ(PadDirectionKey(S::Title, PadDirection::Down), "");
    EXPECT_EQ(PadDirectionKey(S::End, PadDirection::Up), "");
    EXPECT_EQ(PadDirectionKey(S::Intro, PadDirection::Left), "4");
}

TEST(PadKeys, TheStickHasADeadZoneAndGoesToTheNearerAxis) {
    using D = PadDirection;
    struct Case {
        int x, y;
        D direction;
    };
    const Case cases[] = {
        {0, 0, D::None},          {8191, -8191, D::None},    // within a quarter on both axes
        {-8191, 8191, D::None},   {8192, 0, D::Right},       // a quarter of the way out
        {-32768, 0, D::Left},     {0, 32767, D::Down},       // y grows downwards
        {0, -32768, D::Up},       {30000, -20000, D::Right}, // diagonals: the axis pushed further
        {-20000, 30000, D::Down}, {-9000, -12000, D::Up},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StickDirection(c.x, c.y), c.direction) << c.x << ", " << c.y;
}

TEST(PadKeys, AHeldDirectionRepeatsAsATouchKeyDoes) {
    PadRepeat r;
    EXPECT_FALSE(r.Held(PadDirection::None, 0));
    EXPECT_TRUE(r.Held(PadDirection::Right, 100)) << "taken at once";
    EXPECT_FALSE(r.Held(PadDirection::Right, 101));
    EXPECT_FALSE(r.Held(PadDirection::Right, 599));
    EXPECT_EQ(r.NextDueMs(), 600);
    EXPECT_TRUE(r.Held(PadDirection::Right, 600)) << "the first repeat, 500 ms on";
    EXPECT_FALSE(r.Held(PadDirection::Right, 632));
    EXPECT_TRUE(r.Held(PadDirection::Right, 633)) << "then every 33 ms";
    // Looked at late: the repeats missed type once, and the count goes on from now.
    EXPECT_TRUE(r.Held(PadDirection::Right, 800));
    EXPECT_FALSE(r.Held(PadDirection::Right, 801));
    EXPECT_EQ(r.NextDueMs(), 831);
    // Another direction is taken at once and waits its own 500 ms.
    EXPECT_TRUE(r.Held(PadDirection::Up, 810));
    EXPECT_FALSE(r.Held(PadDirection::Up, 1300));
    EXPECT_TRUE(r.Held(PadDirection::Up, 1310));
    // Let go, and taken again.
    EXPECT_FALSE(r.Held(PadDirection::None, 1320));
    EXPECT_EQ(r.NextDueMs(), -1);
    EXPECT_TRUE(r.Held(PadDirection::Up, 1330));
}
TEST(PadKeys, APadLookedAtNowAndThenTypesAsTheWindowsDoes) {
    using S = KeyScreen;
    auto bit = [](PadButton b) { return 1u << static_cast<int>(b); };
    auto join = [](const std::vector<std::string>& keys) {
        std::string all;
        for (const std::string& k : keys) all += k + ",";
        return all;
    };
    PadLooks pad;
    // The title: the d-pad nothing, A held types once, B after it.
    EXPECT_EQ(join(pad.Look(S::Title, bit(PadButton::Down), 0, 0, 0)), "");
    EXPECT_EQ(join(pad.Look(S::Title, bit(PadButton::A), 0, 0, 10)), "1,");
    EXPECT_EQ(join(pad.Look(S::Title, bit(PadButton::A), 0, 0, 20)), "");
    EXPECT_EQ(join(pad.Look(S::Title, bit(PadButton::A) | bit(PadButton::B), 0, 0, 30)), "2,");
    // The intro: the d-pad's move once however long it is held, other buttons a blank.
    EXPECT_EQ(join(pad.Look(S::Intro, bit(PadButton::Right), 0, 0, 40)), "6,");
    EXPECT_EQ(join(pad.Look(S::Intro, bit(PadButton::Right), 0, 0, 2000)), "");
    EXPECT_EQ(join(pad.Look(S::Intro, bit(PadButton::X), 0, 0, 2010)), " ,");
    // Play: the stick down (a diagonal nearer down) at once, again 500 ms on, then every 33;
    // A, Start nothing.
    EXPECT_EQ(join(pad.Look(S::Play, bit(PadButton::A), 12000, 30000, 3000)), "2,");
    EXPECT_EQ(join(pad.Look(S::Play, bit(PadButton::Start), 12000, 30000, 3499)), "");
    EXPECT_EQ(join(pad.Look(S::Play, 0, 12000, 30000, 3500)), "2,");
    EXPECT_EQ(join(pad.Look(S::Play, 0, 12000, 30000, 3533)), "2,");
    // The d-pad over the stick; let go of both, nothing.
    EXPECT_EQ(join(pad.Look(S::Play, bit(PadButton::Up), 12000, 30000, 3540)), "8,");
    EXPECT_EQ(join(pad.Look(S::Play, 0, 100, -100, 3550)), "");
    // The end screen: any button, the d-pad's too, a blank.
    EXPECT_EQ(join(pad.Look(S::End, bit(PadButton::Down), 0, 0, 4000)), " ,");
    EXPECT_EQ(join(pad.Look(S::End, bit(PadButton::Down) | bit(PadButton::Guide), 0, 0, 4010)),
              " ,");
}
} // namespace
