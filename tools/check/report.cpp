// The report for the author and the tape that plays the solutions.
#include <map>
#include <sstream>

#include "check/internal.h"
#include "platform/tape/tape.h"
#include "play/typed_words.h"

namespace levelcheck {

// Turns a finished check into its two products: the text report with a pass or fail verdict, and a
// tape that plays the solutions found. FormatReport walks the findings twice, first to count
// totals and kinds and to find the finding that shifts the reading, then to print with those
// numbers known. Both walks number the findings by place, so they must visit them in the same
// order. SolutionTape needs a report that was read whole and a solution for each level it plays,
// and leaves the turning of frames into steps to TapeSteps.
std::string FormatFinding(const Level* level, const Finding& f) {
    std::string out = f.Error ? "error: " : "warning: ";
    std::vector<std::string> where;
    if (f.Line) where.push_back("line " + std::to_string(f.Line));
    if (f.Row) where.push_back(Range("row", "rows", f.Row, f.RowTo));
    if (f.Col) where.push_back(Range("column", "columns", f.Col, f.ColTo));
    out += level ? LevelTitle(*level) : "the file";
    for (const std::string& w : where) out += (&w == &where.front() ? ": " : ", ") + w;
    return out + ": " + f.Text;
}

// Findings that differ only in digits or quoted text get the same key: an error that shifts
// nothing, with the text row 12 has "ab", becomes E-row  has "", the quotes kept and their
// contents dropped. FormatReport and ReportPasses read the first character of the keys in Unkept,
// so E and W must stay in front.
std::string AlikeKey(const Finding& f) {
    std::string key = {f.Error ? 'E' : 'W', f.Shifts ? 'S' : '-'};
    bool quoted = false;
    for (size_t k = 0; k < f.Text.size(); ++k) {
        char c = f.Text[k];
        if (c == '"') {
            quoted = !quoted;
            key += c;
        } else if (quoted) {
            if (c == '\\') ++k; // an escaped character, a quote among them
        } else if (c < '0' || c > '9') {
            key += c;
        }
    }
    return key;
}

namespace {
// The findings the report lists, in its order, the level's outcome after each level's own.
template <typename F> void EachShownFinding(const Report& report, F&& each) {
    for (const Level& level : report.Levels) {
        // OnlyLevel 0 selects every level. The file's own findings are given even when one level
        // is selected, with a null level.
        if (report.OnlyLevel && level.Number != report.OnlyLevel) continue;
        for (const Finding& f : level.Findings) each(&level, f);
    }
    for (const Finding& f : report.FileFindings) each(nullptr, f);
}

// Where the reading went out of step: the findings after the first one that shifts it, but for
// those of its own row, are summed up, not listed.
struct Shift {
    int At = -1; // the shifting finding's place in the report's order; -1 for none
    int LevelNumber = 0, Row = 0;
    int Errors = 0, Warnings = 0; // after it

    // The shifting finding itself is never hidden. With it at place 4, in level 2 and row 7, a
    // finding at place 5 in that same row still shows, while one in row 8 is hidden. A Row of 0
    // makes no exception, so everything later is hidden.
    bool Hides(int place, const Level* level, const Finding& f) const {
        if (At < 0 || place <= At) return false;
        return !(level && level->Number == LevelNumber && Row != 0 && f.Row == Row);
    }
};
} // namespace

std::string FormatReport(const Report& report) {
    std::ostringstream out;
    int errors = 0, warnings = 0;
    int solved = 0, unsolved = 0, unsolvable = 0;
    // The findings of an unreadable file carry the path instead of a severity, and no summary line
    // follows them.
    if (!report.Readable) {
        for (const Finding& f : report.FileFindings) out << report.Path << ": " << f.Text << "\n";
        return out.str();
    }
    Shift shift;
    // Shifted findings that were not kept start the counts, so both the totals and the sentence
    // about unlisted findings include them.
    shift.Errors = report.UnkeptShiftedErrors;
    shift.Warnings = report.UnkeptShiftedWarnings;
    errors += shift.Errors;
    warnings += shift.Warnings;
    // Of each kind, the findings not hidden by the shift, those a compact report did not keep
    // among them.
    std::map<std::string, int> alike = report.Unkept;
    for (const auto& [key, count] : report.Unkept) (key[0] == 'E' ? errors : warnings) += count;
    int place = 0;
    EachShownFinding(report, [&](const Level* level, const Finding& f) {
        (f.Error ? errors : warnings) += f.Count;
        if (shift.Hides(place, level, f)) {
            (f.Error ? shift.Errors : shift.Warnings) += f.Count;
        } else {
            // Counted once per finding, as print counts its lines in listed, while the totals
            // above add f.Count.
            ++alike[AlikeKey(f)];
            // Only the first shifting finding is taken. Until it is, At stays -1 and Hides answers
            // false, so calling Hides during this same walk is sound.
            if (f.Shifts && shift.At < 0) {
                shift.At = place;
                shift.LevelNumber = level ? level->Number : 0;
                shift.Row = level ? f.Row : 0;
            }
        }
        ++place;
    });
    place = 0;
    std::map<std::string, int> listed;
    auto print = [&](const Level* level, const Finding& f) {
        // The place moves on before the early returns, since hidden and unlisted findings were
        // numbered in the first walk too.
        int here = place++;
        if (shift.Hides(here, level, f)) return;
        std::string key = AlikeKey(f);
        // The S in the key sets shifting findings apart from others of the same wording, so the
        // first of them is also the first of its kind and is not cut off by a ListedAlike of 1 or
        // more.
        int n = ++listed[key];
        if (n > ListedAlike) return;
        out << FormatFinding(level, f) << "\n";
        if (here == shift.At && shift.Errors + shift.Warnings > 0)
            out << "  from here on the game reads every line out of step, so "
                << Plural(shift.Errors, "error", "errors") << " and "
                << Plural(shift.Warnings, "warning", "warnings")
                << " after this row are not listed: mend this first and check again\n";
        // Were ListedAlike 3 and five findings alike, the third line would be followed by "2
        // more". Those a compact report did not keep are in alike, so they count here.
        int more = alike[key] - ListedAlike;
        if (n == ListedAlike && more > 0)
            out << "  "
                << Plural(more, f.Error ? "more error" : "more warning",
                          f.Error ? "more errors" : "more warnings")
                << " like this one " << (more == 1 ? "follows" : "follow") << ", not listed\n";
    };
    // Levels not solved for the same reason are summed up past the first few, as findings are.
    auto unsolvedKey = [&](const Level& level) {
        // The outcome's number in front keeps an unsolved and an unsolvable level apart even when
        // their reasons read the same.
        return std::to_string(static_cast<int>(level.Result.Result)) + WhyOf(report, level);
    };
    std::map<std::string, int> unsolvedAlike, unsolvedListed;
    for (const Level& level : report.Levels)
        if ((!report.OnlyLevel || level.Number == report.OnlyLevel) &&
            level.Result.Result != Outcome::Solved)
            ++unsolvedAlike[unsolvedKey(level)];
    for (const Level& level : report.Levels) {
        if (report.OnlyLevel && level.Number != report.OnlyLevel) continue;
        // Same order as EachShownFinding, written out here because each level's outcome line goes
        // between its findings and the next level's.
        for (const Finding& f : level.Findings) print(&level, f);
        const Solution& s = level.Result;
        std::string note;
        if (s.Result != Outcome::Solved) {
            std::string key = unsolvedKey(level);
            int n = ++unsolvedListed[key], more = unsolvedAlike[key] - ListedAlike;
            if (n == ListedAlike && more > 0)
                note = "  " + Plural(more, "more level", "more levels") + " like this one " +
                       (more == 1 ? "follows" : "follow") + ", not listed\n";
            if (n > ListedAlike) {
                // A level past the listed few prints no outcome line but still counts in the
                // summary. One that was not tried adds to neither number.
                unsolved += s.Result == Outcome::Unsolved;
                unsolvable += s.Result == Outcome::Unsolvable;
                continue;
            }
        }
        out << LevelTitle(level) << ": ";
        switch (s.Result) {
        case Outcome::NotTried:
            out << "not solved (findings only)\n";
            break;
        case Outcome::Solved:
            ++solved;
            out << "solved in " << Plural(s.Moves, "move", "moves") << " ("
                << Plural(static_cast<int>(s.Frames.size()), "frame", "frames") << ")";
            if (!s.ProvedFewest)
                out << ", maybe not the fewest (the search "
                    << (WhyOf(report, level).empty() ? "stopped at a bound" : WhyOf(report, level))
                    << ")";
            out << "\n  keys: " << s.Frames << "\n";
            break;
        case Outcome::Unsolved:
            ++unsolved;
            out << "unsolved: " << WhyOf(report, level) << "\n";
            break;
        case Outcome::Unsolvable:
            ++unsolvable;
            out << "unsolvable: " << WhyOf(report, level) << "\n";
            break;
        }
        out << note;
    }
    for (const Finding& f : report.FileFindings) print(nullptr, f);
    out << report.Path << ": ";
    if (report.OnlyLevel)
        out << "level " << report.OnlyLevel << " of " << report.Levels.size();
    else
        out << Plural(static_cast<int>(report.Levels.size()), "level", "levels");
    out << ", " << Plural(errors, "error", "errors") << ", "
        << Plural(warnings, "warning", "warnings");
    out << "; " << solved << " solved";
    if (unsolved) out << ", " << unsolved << " unsolved";
    if (unsolvable) out << ", " << unsolvable << " unsolvable";
    out << "\n";
    return out.str();
}

// Warnings do not fail a report, nor do levels that were not tried. Errors that were dropped or
// hidden from the listing do, as does a selected level left unsolved or unsolvable.
bool ReportPasses(const Report& report) {
    if (!report.Readable) return false;
    bool passes = report.UnkeptShiftedErrors == 0;
    for (const auto& [key, count] : report.Unkept) passes = passes && key[0] != 'E';
    EachShownFinding(report, [&](const Level*, const Finding& f) { passes = passes && !f.Error; });
    for (const Level& level : report.Levels) {
        if (report.OnlyLevel && level.Number != report.OnlyLevel) continue;
        if (level.Result.Result != Outcome::Solved && level.Result.Result != Outcome::NotTried)
            return false;
    }
    return passes;
}

std::string TapeSteps(const std::string& frames) {
    std::string out;
    for (char c : frames) {
        // A RepeatFrame types nothing and only lets a frame pass, so the key a page flip left is
        // played again. One key followed by a RepeatFrame gives three steps: type, one frame, one
        // frame.
        if (c != RepeatFrame) out += StepLine({StepKind::Type, std::string(1, c)});
        out += StepLine({StepKind::Frames, {}, 1});
    }
    return out;
}

// An onlyLevel of 0 plays every level; otherwise the levels before it are skipped and those after
// it left out. On failure the result is empty and error says why; on success error is empty.
std::string SolutionTape(const Report& report, int onlyLevel, std::string& error) {
    error.clear();
    if (!report.Readable || !report.ReadWhole) {
        error = "the file was not read as the game reads it (see the errors above)";
        return "";
    }
    int count = static_cast<int>(report.Levels.size());
    if (onlyLevel < 0 || onlyLevel > count) {
        error = "the file has " + Plural(count, "level", "levels");
        return "";
    }
    int64_t frames = 0;
    std::string body;
    auto comment = [](const Level& level, const std::string& what) {
        return CommentLine(LevelTitle(level) + ": " + what);
    };
    const std::string wait = StepLine({StepKind::Wait});
    for (const Level& level : report.Levels) {
        // Stopping here relies on Levels being in ascending order of Number.
        if (onlyLevel && level.Number > onlyLevel) break;
        if (onlyLevel && level.Number < onlyLevel) {
            // The skip word, typed once the intro waits; its first letter ends the wait. A
            // level whose start is next to an exit ends by itself in its first frame.
            if (level.EndsAtOnce) {
                body += comment(level, "ends at once") + wait + StepLine({StepKind::Type, "5"}) +
                        StepLine({StepKind::Frames, {}, 1});
                frames += 1;
            } else {
                std::string word = SkipLevelWord;
                // One frame is given for each letter of the word, so a word of four letters adds 4
                // to the frame total.
                body += comment(level, "skipped") + wait + StepLine({StepKind::Type, word}) +
                        StepLine({StepKind::Frames, {}, static_cast<int64_t>(word.size())});
                frames += static_cast<int64_t>(word.size());
            }
            continue;
        }
        const Solution& s = level.Result;
        // One level without a solution among those to be played gives up the whole tape, and the
        // steps gathered so far are dropped.
        if (s.Result != Outcome::Solved) {
            error = LevelTitle(level) + " has no solution";
            return "";
        }
        body += comment(level, Plural(s.Moves, "move", "moves")) + wait + TapeSteps(s.Frames);
        frames += static_cast<int64_t>(s.Frames.size());
    }
    // The head is made last because it states the frame total, known only after the loop. That
    // total leaves out the waits.
    std::string head = CommentLine(
        "Written by lairs-check for " + report.Path + ": " +
        (onlyLevel ? "level " + std::to_string(onlyLevel) + " played, the ones before skipped"
                   : "every level played in turn"));
    head += CommentLine("frames: " + std::to_string(frames)) + StepLine({StepKind::Type, "1"});
    // This changes only the wording of the closing comment; the tape ends with a wait either way.
    bool last = onlyLevel == 0 || onlyLevel == count;
    std::string tail = CommentLine(last ? "the end screen" : "the next level's intro") + wait;
    return head + body + tail;
}

} // namespace levelcheck
