// The solver away from the page: the checker's full run over the levels sent (or one level's),
// or one level solved after the levels that set its scene.
import {LoadCore} from "./core.js";

const ready = LoadCore();

onmessage = async (e) => {
    const core = await ready;
    const m = e.data;
    for (const [name, bytes] of m.pictures || []) core.pictures(name, bytes);
    const t0 = performance.now();
    const report = m.packed !== undefined ?
        core.checkAfter(m.packed, m.skip, m.first, m.solve, m.maxStates || 0, m.seconds || 0) :
        core.check(m.levels, m.solve, m.maxStates || 0, m.seconds || 0);
    postMessage({ id: m.id, report, ms: performance.now() - t0 });
};
