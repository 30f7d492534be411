// The command-line reader the game and the tools share: the order it reads in (the help and
// the first fault, whichever comes first), a value that looks like an option, an option given
// twice where it may be given once, and the program's own words for an unknown option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace {
struct Read {
    CommandLine::Outcome Outcome;
    std::string What, Seen;
};

// A line of a flag that may be given once, a value that may be given again and operands, all
// they take written into Seen in their order; the last operand "bad" is refused.
Read ReadLine(const std::vector<std::string>& words) {
    Read r;
    bool quiet = false;
    CommandLine line;
    line.Flag("--quiet", quiet, CommandLine::Twice::Refused);
    line.Value("--out", [&](const std::string& value) {
        r.Seen += "out=" + value + " ";
        return std::string();
    });
    line.Value(
        "--name", [](const std::string&) { return std::string(); }, CommandLine::Twice::Refused,
        "--name needs a name");
    line.Operands([&](const std::string& word) {
        if (word == "bad") return std::string("no bad operand");
        r.Seen += word + " ";
        return std::string();
    });
    r.Outcome = line.Read(words, r.What);
    if (quiet) r.Seen += "quiet";
    return r;
}

TEST(CommandLine, ReadsInOrderToTheHelpOrTheFirstFault) {
    using O = CommandLine::Outcome;
    struct Case {
        std::vector<std::string> Words;
        O Outcome;
        std::string What, Seen;
    };
    const Case cases[] = {
        {{}, O::Go, "", ""},
        {{"a", "--quiet", "--out", "x", "b", "--out", "y"}, O::Go, "", "a out=x b out=y quiet"},
        {{"--bogus", "--help"}, O::Bad, "unknown option --bogus", ""},
        {{"--help", "--bogus"}, O::Help, "", ""},
        {{"a", "-h"}, O::Help, "", "a "},
        // The next word is the value, whatever it looks like.
        {{"--out", "--quiet"}, O::Go, "", "out=--quiet "},
        {{"--out", "-"}, O::Go, "", "out=- "},
        {{"--out"}, O::Bad, "--out needs a value", ""},
        {{"--name"}, O::Bad, "--name needs a name", ""},
        {{"--quiet", "--quiet"}, O::Bad, "--quiet is given twice", "quiet"},
        {{"--name", "a", "--name"}, O::Bad, "--name needs a name", ""},
        {{"--name", "a", "--name", "b"}, O::Bad, "--name is given twice", ""},
        {{"-", "bad", "c"}, O::Bad, "unknown option -", ""},
        {{"", "bad", "c"}, O::Bad, "no bad operand", " "},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& w : c.Words) words += "[" + w + "]";
        SCOPED_TRACE(words);
        Read r = ReadLine(c.Words);
        EXPECT_EQ(r.Outcome, c.Outcome);
        EXPECT_EQ(r.What, c.What);
        EXPECT_EQ(r.Seen, c.Seen);
    }
}

TEST(CommandLine, AProgramsOwnWordsForWhatLooksLikeAnOptionAndForAnUnknownOne) {
    std::vector<std::string> operands;
    CommandLine line;
    line.HelpWords = {"--help"};
    line.LooksLikeOption = [&](const std::string& word) {
        return word.size() > 1 && word[0] == '-' && operands.size() != 1;
    };
    line.Unknown = [](const std::string& word) { return "no " + word + " here"; };
    line.Operands([&](const std::string& word) {
        operands.push_back(word);
        return std::string();
    });
    std::string what;
    EXPECT_EQ(line.Read({"-", "-1", "-h"}, what), CommandLine::Outcome::Bad);
    EXPECT_EQ(what, "no -h here");
    EXPECT_EQ(operands, (std::vector<std::string>{"-", "-1"}));
}
} // namespace
