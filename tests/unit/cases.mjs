// The rows of a table of cases in tests/cases/ that the C++ tests read too: each line's words,
// blank lines and those that begin with # left out.
import {readFileSync} from "node:fs";

export function CaseTable(name) {
    const text = readFileSync(new URL(`../cases/${name}`, import.meta.url), "utf8");
    return text.split("\n")
        .map((line) => line.trim().split(/\s+/))
        .filter((row) => row[0] !== "" && !row[0].startsWith("#"));
}
