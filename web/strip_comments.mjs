// The page's scripts as the site serves them: each line that is only a comment left out, the
// code itself byte for byte as written (the page is fetched on every first visit, and its
// comments are a third of it). No script of the page has a template string across lines, so
// no such line is part of a string.
//   node web/strip_comments.mjs OUT_DIR FILE...
import {readFileSync, writeFileSync} from "node:fs";
import {basename, join} from "node:path";

const [out, ...files] = process.argv.slice(2);
for (const file of files) {
    const lines = readFileSync(file, "utf8").split("\n");
    const code = lines.filter((line) => !/^\s*\/\//.test(line));
    writeFileSync(join(out, basename(file)), code.join("\n"));
}
