// The checks away from the page: the checker keeps the levels as the page has them, and after a
// change reads again only the levels changed and those after them whose start it changed (each
// from the map the level before leaves). Messages are answered in the order they come.
import {LoadCore} from "./core.js";

const ready = LoadCore();
let levels = [];    // { id, name, cells } as the page has them
let opened = null;  // the levels of a file just opened, until the page takes them

const Entry = (level, report, context, asOpened = false) =>
    ({ id: level.id, report, context, asOpened });

// Levels from index at on, while each leaves the next another start: their checks.
function Recheck(core, at, count) {
    const out = [];
    let file = null;
    for (let i = at; i < levels.length;) {
        const n = Math.max(1, Math.min(count, levels.length - i));
        const r = core.recheck(levels.slice(i, i + n), i);
        if (r.why) return { out, why: r.why };
        r.report.levels.forEach((rep, k) => out.push(Entry(levels[i + k], rep, r.contexts[k])));
        if (i === 0) file = r.report.file;
        i += n;
        count -= n;
        if (count <= 0 && !r.changed) break;
    }
    return { out, file };
}

// A checker that stops (its memory used up, say) cannot go on: the page is told, and starts
// another worker.
onmessage = async (e) => {
    try {
        await Handle(e.data);
    } catch (error) {
        postMessage({ type: "stopped", seq: e.data.seq, why: String(error?.message || error) });
        onmessage = null;
    }
};

async function Handle(m) {
    const core = await ready;
    const t0 = performance.now();
    if (m.type === "pictures") {
        for (const [name, bytes] of m.files) core.pictures(name, bytes);
        return;
    }
    if (m.type === "load") {
        levels = m.levels;
        const r = core.checkAll(levels);
        if (r.why) return postMessage({ type: "checked", seq: m.seq, why: r.why, entries: [] });
        postMessage({
            type: "checked",
            seq: m.seq,
            full: true,
            file: r.report.file,
            ms: performance.now() - t0,
            entries: r.report.levels.map((rep, k) => Entry(levels[k], rep, r.contexts[k]))
        });
        return;
    }
    if (m.type === "open") {
        const r = core.openChecked(m.bytes);
        opened = r.opened.ok ? r.opened.levels : null;
        postMessage({
            type: "opened",
            seq: m.seq,
            opened: r.opened,
            report: r.report,
            contexts: r.contexts,
            ms: performance.now() - t0
        });
        return;
    }
    if (m.type === "adopt") {
        levels = opened.map((l, k) => ({ id: m.ids[k], name: l.name, cells: l.cells }));
        opened = null;
        core.adopt();
        return;
    }
    if (m.type === "edit") {
        levels.splice(m.at, m.removed, ...m.added);
        core.splice(m.at, m.removed, m.added.length);
        if (m.at >= levels.length)
            return postMessage({ type: "checked", seq: m.seq, entries: [], ms: 0 });
        const { out, file, why } = Recheck(core, m.at, m.added.length);
        postMessage(
            { type: "checked", seq: m.seq, entries: out, file, why, ms: performance.now() - t0 });
        return;
    }
    if (m.type === "context") {
        const c = core.context(m.index);
        postMessage(
            { type: "context", seq: m.seq, ...c, id: levels[m.index] && levels[m.index].id });
    }
}
