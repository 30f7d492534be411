// The level editor read by axe-core, as a screen reader or a keyboard would meet it: each of
// its views (the levels with the solver's stepper, a question with its line of text, the
// pictures, the play-test) at a desktop's size and on a phone, with no serious or critical
// finding.
import assert from "node:assert/strict";
import {createRequire} from "node:module";
import {after, before, test} from "node:test";

import {start, waitFor} from "./support.mjs";

const axe = createRequire(import.meta.url).resolve("axe-core/axe.min.js");
let session;

before(async () => {
    session = await start();
});
after(async () => {
    await session?.stop();
});

async function Open(context) {
    const page = await context.newPage();
    page.log = [];
    page.on("console", (m) => page.log.push(m.text()));
    page.on("pageerror", (e) => page.log.push(String(e)));
    await page.goto(session.url + "editor/editor.html");
    await waitFor(page, () => window.editorReady, "the editor", 30000);
    await page.addScriptTag({ path: axe });
    return page;
}
// What axe finds in the page as it stands: "impact rule: element, ..." for each finding.
async function Findings(page) {
    const found = await page.evaluate(
        async () => (await window.axe.run(document))
                        .violations.map((v) => ({
                                            impact: v.impact,
                                            words: v.impact + " " + v.id + ": " +
                                                v.nodes.map((n) => n.target.join(" ")).join(", ")
                                        })));
    return {
        grave: found.filter((f) => f.impact === "serious" || f.impact === "critical")
                   .map((f) => f.words),
        other: found.filter((f) => f.impact !== "serious" && f.impact !== "critical")
                   .map((f) => f.words),
    };
}
async function Clean(page, view) {
    const f = await Findings(page);
    if (f.other.length) console.log(`# ${view}: ${f.other.join("; ")}`);
    assert.deepEqual(f.grave, [], view);
}

test("every view of the editor at 1366 x 768: no serious or critical finding", async () => {
    const context = await session.browser.newContext({ viewport: { width: 1366, height: 768 } });
    const page = await Open(context);
    await Clean(page, "the levels");
    // The solver's stepper, and the current level's number in the list.
    await page.click("#solve");
    await waitFor(page, () => !document.getElementById("stepper").hidden, "the way found", 60000);
    await Clean(page, "the levels with the way found");
    // Levels chosen for Share, and Choose on.
    await page.click("#levels li[data-index='1']", { modifiers: ["Control"] });
    await page.click("#choose");
    await Clean(page, "the levels with some chosen");
    await page.click("#choose");
    await page.click("#rename");
    await Clean(page, "a question with its line of text");
    await page.keyboard.press("Escape");
    await page.click("#share");
    await waitFor(page, () => !document.getElementById("dialog").hidden, "the Share box");
    await Clean(page, "the Share box");
    await page.keyboard.press("Escape");
    await page.click("#view-pictures");
    await Clean(page, "the pictures");
    await page.click("#view-levels");
    await page.click("#playtest");
    await waitFor(page, () => !document.getElementById("playtest-panel").hidden, "the play-test");
    await Clean(page, "the play-test");
    await context.close();
});

test("the editor on a phone and a tablet: no serious or critical finding", async () => {
    for (const viewport of [{ width: 390, height: 844 }, { width: 1024, height: 768 }]) {
        const context = await session.browser.newContext(
            { viewport, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
        const page = await Open(context);
        await Clean(page, `the levels at ${viewport.width} x ${viewport.height}`);
        await context.close();
    }
});
