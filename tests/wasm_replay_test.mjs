// The WebAssembly lairs-replay is the native one: every regression tape and the shipped
// levels' solution, played by both in copies of the game folder, end with the same exit
// status, the same console output, the same state dumps byte for byte and the same screens
// (the same size, palette and pixels: the two PNG writers compress differently), those the
// tapes' own steps write included.
//
// usage: node tests/wasm_replay_test.mjs NATIVE_LAIRS_REPLAY WASM_LAIRS_REPLAY_JS LAIRS_CHECK
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const [nativeReplay, wasmReplay, check] = process.argv.slice(2).map((p) => path.resolve(p));
if (!check) {
    console.error(
        'usage: node tests/wasm_replay_test.mjs NATIVE_LAIRS_REPLAY WASM_LAIRS_REPLAY_JS LAIRS_CHECK');
    process.exit(2);
}
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lairs-wasm-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

// An 8-bit palette PNG as its header, palette and unfiltered rows; throws what is wrong.
function decodePng(bytes) {
    if (bytes.subarray(0, 8).toString('latin1') !== '\x89PNG\r\n\x1a\n')
        throw new Error('no PNG signature');
    let header, palette;
    const data = [];
    for (let at = 8;;) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (crc32(bytes.subarray(at + 4, at + 8 + length)) !== bytes.readUInt32BE(at + 8 + length))
            throw new Error(`${type}: wrong CRC`);
        if (type === 'IHDR')
            header = body;
        else if (type === 'PLTE')
            palette = body;
        else if (type === 'IDAT')
            data.push(body);
        else if (type === 'IEND')
            break;
        at += 12 + length;
    }
    const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
    if (header[8] !== 8 || header[9] !== 3 || header[12] !== 0)
        throw new Error('not an 8-bit palette PNG');
    const raw = zlib.inflateSync(Buffer.concat(data));
    const rows = Buffer.alloc(width * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (width + 1)];
        const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
        for (let x = 0; x < width; ++x) {
            const left = x ? rows[y * width + x - 1] : 0, up = y ? rows[(y - 1) * width + x] : 0;
            const corner = x && y ? rows[(y - 1) * width + x - 1] : 0;
            const paeth = () => {
                const p = left + up - corner, pa = Math.abs(p - left), pb = Math.abs(p - up),
                      pc = Math.abs(p - corner);
                return pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
            };
            const predicted = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
            if (predicted === undefined) throw new Error(`row ${y}: filter ${filter}`);
            rows[y * width + x] = (line[x] + predicted) & 0xff;
        }
    }
    return { width, height, palette: palette.toString('hex'), rows };
}

// The game folder as lairs-replay plays in it: the shipped files, those of chars over them.
function gameCopy(name, chars) {
    const dir = path.join(scratch, name);
    fs.cpSync(path.join(top, 'game'), dir, { recursive: true });
    if (chars) fs.cpSync(chars, path.join(dir, 'Chars'), { recursive: true });
    return dir;
}

function filesBelow(dir, base = dir) {
    return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
        const whole = path.join(dir, e.name);
        return e.isDirectory() ? filesBelow(whole, base) : [path.relative(base, whole)];
    });
}

// Both builds play the tape; what differs, or nothing.
function compare(name, tape, chars, args) {
    const runs = [nativeReplay, wasmReplay].map((replay, k) => {
        const dir = gameCopy(`${name}-${k}`, chars);
        const before = new Set(filesBelow(dir));
        const command = replay.endsWith('.js') ? [process.execPath, replay] : [replay];
        const run = spawnSync(
            command[0],
            [...command.slice(1), tape, '--dump', 'end.json', '--screen', 'end.png', ...args], {
                cwd: dir,
                encoding: 'latin1',
                timeout: 120000,
            });
        const written = filesBelow(dir).filter((f) => !before.has(f)).sort();
        return { dir, run, written };
    });
    const [a, b] = runs;
    const differences = [];
    for (const what of ['status', 'stdout', 'stderr', 'error'])
        if (String(a.run[what]) !== String(b.run[what]))
            differences.push(
                `${what}: ${JSON.stringify(String(a.run[what]).slice(0, 200))} natively, ${
                    JSON.stringify(String(b.run[what]).slice(0, 200))} in WebAssembly`);
    if (a.written.join() !== b.written.join())
        differences.push(`files written: ${a.written.join(' ')} natively, ${
            b.written.join(' ')} in WebAssembly`);
    if (!a.written.includes('end.json')) differences.push('no dump written');
    for (const file of a.written.filter((f) => b.written.includes(f))) {
        const [x, y] = runs.map((r) => fs.readFileSync(path.join(r.dir, file)));
        if (!file.endsWith('.png')) {
            if (!x.equals(y)) differences.push(`${file} differs`);
            continue;
        }
        try {
            const [p, q] = [decodePng(x), decodePng(y)];
            if (p.width !== q.width || p.height !== q.height || p.palette !== q.palette ||
                !p.rows.equals(q.rows))
                differences.push(`${file}: the pictures differ`);
        } catch (e) {
            differences.push(`${file}: ${e.message}`);
        }
    }
    return differences;
}

const cases = [];
const tapes = path.join(top, 'tests', 'tapes');
for (const name of fs.readdirSync(tapes).sort()) {
    const dir = path.join(tapes, name);
    if (!fs.existsSync(path.join(dir, 'tape'))) continue;
    const args = fs.existsSync(path.join(dir, 'args')) ?
        fs.readFileSync(path.join(dir, 'args'), 'utf8').trim().split(/\s+/) :
        [];
    const chars = fs.existsSync(path.join(dir, 'Chars')) ? path.join(dir, 'Chars') : null;
    cases.push({ name, tape: path.join(dir, 'tape'), chars, args });
}
const solution = path.join(scratch, 'solution.tape');
const solved = spawnSync(
    check, [path.join(top, 'game', 'Chars', 'levels.txt'), '--solution', solution],
    { encoding: 'latin1' });
if (solved.status !== 0) {
    console.error(
        `lairs-check gave no solution of the shipped levels:\n${solved.stdout}${solved.stderr}`);
    process.exit(1);
}
cases.push({ name: 'the shipped levels played to the end', tape: solution, chars: null, args: [] });

let passed = 0, failed = 0;
for (const c of cases) {
    const differences = compare(c.name.replace(/\W+/g, '-'), c.tape, c.chars, c.args);
    if (differences.length === 0) {
        ++passed;
        console.log(`ok: ${c.name}`);
    } else {
        ++failed;
        console.log(`FAIL: ${c.name}\n  ${differences.join('\n  ')}`);
    }
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
