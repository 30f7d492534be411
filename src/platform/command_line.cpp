/*
 * Turns a list of words into calls of stored callbacks. Flag, Value, Operands and OneOperand
 * register what a word does; one Read walks the words, and the argc form and Answer build on it. A
 * callback returns an error text, empty once the word is taken, and the walk stops at the first
 * text that is not empty. Whatever was stored before that stays stored.
 */
#include "platform/command_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

void CommandLine::Flag(const std::string& name, bool& on, Twice twice) {
    // on is held by reference, so the caller's variable must outlive every Read.
    options.push_back({name, false, twice, "", [&on](const std::string&) {
                           on = true;
                           return std::string();
                       }});
}

void CommandLine::Value(const std::string& name, Take take, Twice twice,
                        const std::string& missing) {
    options.push_back(
        {name, true, twice, missing.empty() ? name + " needs a value" : missing, std::move(take)});
}

void CommandLine::Operands(Take take) {
    operands = std::move(take);
}

// An empty into stands for no operand yet, so it must be empty before Read. If it holds a.txt and
// b.txt follows, the text is many, then ": a.txt and b.txt".
void CommandLine::OneOperand(std::string& into, const std::string& many, const std::string& empty) {
    operands = [&into, many, empty](const std::string& word) {
        if (!into.empty()) return many + ": " + into + " and " + word;
        if (word.empty()) return empty;
        into = word;
        return std::string();
    };
}

CommandLine::Outcome CommandLine::Read(const std::vector<std::string>& words,
                                       std::string& what) const {
    // One mark for each option, by its index; being local, the marks start afresh with every Read.
    std::vector<bool> given(options.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (std::find(HelpWords.begin(), HelpWords.end(), word) != HelpWords.end())
            return Outcome::Help;
        auto option = std::find_if(options.begin(), options.end(),
                                   [&](const Option& o) { return o.Name == word; });
        std::string wrong;
        if (option != options.end()) {
            std::string value;
            // The next word is the value whatever it looks like: stepping i past it keeps even
            // --help from being read as a request for help.
            if (option->TakesValue) {
                if (i + 1 >= words.size())
                    wrong = option->Missing;
                else
                    value = words[++i];
            }
            size_t n = static_cast<size_t>(option - options.begin());
            // Tested before Taken runs, so a refused repeat leaves the first value in place. A
            // missing value is reported ahead of a repeat.
            if (wrong.empty() && given[n] && option->Again == Twice::Refused)
                wrong = word + " is given twice";
            given[n] = true;
            if (wrong.empty()) wrong = option->Taken(value);
        } else if (LooksLikeOption(word)) {
            wrong = Unknown(word);
        } else {
            wrong = operands(word);
        }
        if (!wrong.empty()) {
            what = wrong;
            return Outcome::Bad;
        }
    }
    return Outcome::Go;
}

CommandLine::Outcome CommandLine::Read(int argc, char** argv, std::string& what) const {
    // An argc of 0 gives an empty range instead of starting past the end; an argc of 3 gives the
    // two words after the program's name.
    return Read(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 0)),
                what);
}

std::optional<int> CommandLine::Answer(int argc, char** argv, const char* program,
                                       const char* usage) const {
    std::string what;
    switch (Read(argc, argv, what)) {
    case Outcome::Help:
        std::fputs(usage, stdout);
        return 0;
    case Outcome::Bad:
        std::fprintf(stderr, "%s: %s\n%s", program, what.c_str(), usage);
        return 2;
    case Outcome::Go:
        break;
    }
    return std::nullopt;
}
