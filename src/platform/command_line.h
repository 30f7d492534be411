// A program's command line, read by the one rule our programs share: the words that ask for
// the help; options with and without a value, in any order among the operands; an option
// given twice refused where it may be given once; a word that looks like an option but is
// none refused. What each word means, and what a bad one is told, stay the program's own.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CommandLine {
  public:
    // Takes an option's value or an operand: what is wrong with it, or "" once it is taken.
    using Take = std::function<std::string(const std::string&)>;
    // An option given again: taken again, or refused as "NAME is given twice".
    enum class Twice { Allowed, Refused };
    enum class Outcome { Go, Help, Bad };

    // The words that ask for the help.
    std::vector<std::string> HelpWords = {"--help", "-h"};
    // Whether a word that names no option of this line is an unknown option, or an operand.
    std::function<bool(const std::string&)> LooksLikeOption = [](const std::string& word) {
        return !word.empty() && word[0] == '-';
    };
    // What an unknown option is told.
    std::function<std::string(const std::string&)> Unknown = [](const std::string& word) {
        return "unknown option " + word;
    };

    // An option without a value: on is set.
    void Flag(const std::string& name, bool& on, Twice twice = Twice::Allowed);
    // An option with the next word as its value; missing is what is told when there is no next
    // word ("NAME needs a value" when empty).
    void Value(const std::string& name, Take take, Twice twice = Twice::Allowed,
               const std::string& missing = "");
    // The words that are no option, in their order.
    void Operands(Take take);
    // One operand alone, into into: a second is "MANY: FIRST and SECOND", an empty one empty.
    void OneOperand(std::string& into, const std::string& many, const std::string& empty);

    // Reads the words after the program's name in their order: Help at the first help word
    // before anything wrong, Bad at the first thing wrong (said in what), else Go.
    Outcome Read(const std::vector<std::string>& words, std::string& what) const;
    Outcome Read(int argc, char** argv, std::string& what) const;
    // Reads the line as Read does and answers it for a tool: at the help, the usage on standard
    // output and 0; at a fault, "PROGRAM: what" and then the usage on standard error, and 2;
    // else nothing, and the program goes on.
    std::optional<int> Answer(int argc, char** argv, const char* program, const char* usage) const;

  private:
    struct Option {
        std::string Name;
        bool TakesValue;
        Twice Again;
        std::string Missing;
        Take Taken;
    };
    std::vector<Option> options;
    Take operands = [](const std::string& word) { return "a stray argument, " + word; };
};
