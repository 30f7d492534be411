// The solver away from the page: the checker's full run (or one level's) over the levels sent.
"use strict";
importScripts("editor_core.js", "editor_core_glue.js");

const ready = LairsEditor().then((module) => EditorCore(module));

onmessage = async (e) => {
    const core = await ready;
    for (const [name, bytes] of e.data.pictures || []) core.pictures(name, bytes);
    const t0 = performance.now();
    const report = core.check(e.data.levels, e.data.solve, e.data.maxStates || 0, e.data.seconds || 0);
    postMessage({ id: e.data.id, report, ms: performance.now() - t0 });
};
