// The page's size check: every file the game's page loads before its title (the start's list
// of its service worker, which keeps more for offline play: those are not counted), each
// gzipped as a server would send it, against the page's budget.
//   node tests/web/size.mjs [SITE_DIR]    (default build-web/site)
// Prints each file's size and the total, then "1 passed, 0 failed" when the total is within
// the budget (or "0 passed, 1 failed", exiting 1, when it is not or a file is missing).
import {readFileSync} from "node:fs";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import {gzipSync} from "node:zlib";

// The budget for the page's files, gzipped: 100 KB (the page first landed at 61.5 KB).
const Budget = 100 * 1000;

const top = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const site = resolve(process.argv[2] || join(top, "build-web/site"));

// The start's file list of the service worker: const StartFiles = [ "...", ... ];
function StartFiles(siteDir) {
    const worker = readFileSync(join(siteDir, "offline.js"), "utf8");
    const list = /const StartFiles = \[([^\]]*)\]/.exec(worker);
    if (!list) throw new Error("offline.js names no StartFiles");
    const files =
        [...list[1].matchAll(/"([^"]+)"/g)].map((m) => m[1] === "./" ? "index.html" : m[1]);
    return [...new Set(files)];
}

let total = 0, ok = true;
try {
    for (const file of StartFiles(site)) {
        let size;
        try {
            size = gzipSync(readFileSync(join(site, file)), { level: 9 }).length;
        } catch (error) {
            console.log(`${file}: missing (${error.code || error.message})`);
            ok = false;
            continue;
        }
        total += size;
        console.log(`${file.padEnd(22)} ${String(size).padStart(7)} bytes gzipped`);
    }
} catch (error) {
    console.log(`page size: ${error.message}`);
    ok = false;
}
console.log(`the page's start: ${total} bytes gzipped, the budget ${Budget}`);
if (total > Budget) {
    console.log(`the page is ${total - Budget} bytes over its budget`);
    ok = false;
}
console.log(ok ? "1 passed, 0 failed" : "0 passed, 1 failed");
process.exit(ok ? 0 : 1);
