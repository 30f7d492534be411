// The static server of scripts/web.sh and the browser tests, on loopback: what it serves and
// what it refuses (outside the folder, dot names, anything but a regular file), that it never
// blocks on a FIFO, that it streams, and its plain words for a bad or taken port.
import assert from "node:assert/strict";
import {execFileSync, spawn} from "node:child_process";
import {mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync} from "node:fs";
import {createServer as createNetServer} from "node:net";
import {tmpdir} from "node:os";
import {join, resolve} from "node:path";
import {after, before, test} from "node:test";
import {fileURLToPath} from "node:url";

import {parsePort, serve} from "../../web/serve.mjs";

const serveScript = resolve(fileURLToPath(import.meta.url), "../../../web/serve.mjs");
const big = Buffer.alloc(3 * 1024 * 1024, 0);
for (let i = 0; i < big.length; i += 4096) big.writeUInt32LE(i, i);

let scratch, site, server, url, socket;

before(async () => {
    scratch = mkdtempSync(join(tmpdir(), "lairs-serve-"));
    site = join(scratch, "site");
    mkdirSync(join(site, "sub"), { recursive: true });
    mkdirSync(join(site, "bare"));
    mkdirSync(join(site, ".git"));
    writeFileSync(join(site, "index.html"), "<p>title</p>");
    writeFileSync(join(site, "sub", "index.html"), "<p>sub</p>");
    writeFileSync(join(site, "lairs.wasm"), "\0asm");
    writeFileSync(join(site, "empty.txt"), "");
    writeFileSync(join(site, "big.bin"), big);
    writeFileSync(join(site, ".env"), "secret");
    writeFileSync(join(site, ".git", "config"), "secret");
    writeFileSync(join(scratch, "outside.txt"), "secret");
    symlinkSync("index.html", join(site, "alias.html"));
    symlinkSync("sub", join(site, "linked"));
    symlinkSync("../outside.txt", join(site, "out.txt"));
    symlinkSync("/etc", join(site, "etc"));
    symlinkSync("/dev/zero", join(site, "zero"));
    symlinkSync("missing", join(site, "dangling"));
    // Links inside the folder to its dot names, and one to a sibling whose name starts as the
    // folder's does.
    symlinkSync(".git", join(site, "git"));
    symlinkSync(".env", join(site, "env.txt"));
    symlinkSync("sub/../.git/config", join(site, "config.txt"));
    mkdirSync(join(scratch, "site-x"));
    writeFileSync(join(scratch, "site-x", "index.html"), "secret");
    symlinkSync("../site-x", join(site, "sibling"));
    symlinkSync("../site-x/index.html", join(site, "sibling.html"));
    execFileSync("mkfifo", [join(site, "pipe")]);
    socket = createNetServer().listen(join(site, "sock"));
    ({ server, url } = await serve(site));
});

after(async () => {
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    socket.close();
    rmSync(scratch, { recursive: true, force: true });
});

// A request with a deadline, so that a server that hangs fails the test instead of it.
async function get(path, method = "GET") {
    const response = await fetch(new URL(path, url), {
        method,
        signal: AbortSignal.timeout(5000),
    });
    return {
        status: response.status,
        type: response.headers.get("content-type"),
        length: response.headers.get("content-length"),
        body: Buffer.from(await response.arrayBuffer())
    };
}

test("the folder's files and folders are served, links inside it followed", async () => {
    const cases = [
        ["/", 200, "<p>title</p>", "text/html"],
        ["/index.html", 200, "<p>title</p>", "text/html"],
        ["/sub/", 200, "<p>sub</p>", "text/html"],
        ["/alias.html", 200, "<p>title</p>", "text/html"],
        ["/linked/index.html", 200, "<p>sub</p>", "text/html"],
        ["/lairs.wasm", 200, "\0asm", "application/wasm"],
        ["/empty.txt", 200, "", "text/plain"],
        ["/sub/../index.html", 200, "<p>title</p>", "text/html"],
    ];
    for (const [path, status, body, type] of cases) {
        const got = await get(path);
        assert.equal(got.status, status, path);
        assert.equal(got.body.toString(), body, path);
        assert.ok(got.type.startsWith(type), `${path}: ${got.type}`);
        assert.equal(Number(got.length), Buffer.byteLength(body), path);
    }
    const head = await get("/index.html", "HEAD");
    assert.equal(head.status, 200);
    assert.equal(head.length, "12");
    assert.equal(head.body.length, 0);
});

test(
    "nothing outside the folder, no dot name and nothing but a regular file is served",
    async () => {
        const refused = [
            "/.env",
            "/%2eenv",
            "/.git/config",
            "/.git/",
            "/sub/%2e%2e/%2e%2e/outside.txt",
            "/..%2foutside.txt",
            "/%2e%2e/outside.txt",
            "/out.txt",
            "/etc/passwd",
            "/etc/",
            "/zero",
            "/dangling",
            "/pipe",
            "/sock",
            "/bare/",
            "/nothing",
            "/index.html%00.txt",
            "/%ff",
            "/sibling/",
            "/sibling/index.html",
            "/sibling.html",
            "/git/config",
            "/git/",
            "/env.txt",
            "/config.txt",
        ];
        for (const path of refused) {
            const got = await get(path);
            assert.ok(got.status === 404 || got.status === 400, `${path}: ${got.status}`);
            assert.ok(!got.body.toString().includes("secret"), path);
            assert.ok(!got.body.toString().includes("root:"), path);
        }
        assert.equal((await get("/index.html", "POST")).status, 405);
    });

test("requests for a FIFO are refused at once and never hold the server", async () => {
    // More than Node's four file threads: an open of the FIFO would block each of them.
    const fifo = await Promise.all(Array.from({ length: 12 }, () => get("/pipe")));
    for (const got of fifo) assert.equal(got.status, 404);
    assert.equal((await get("/index.html")).status, 200);
});

test(
    "a device is refused without being opened",
    { skip: process.getuid?.() !== 0 && "needs root for mknod" }, async () => {
        execFileSync("mknod", [join(site, "null"), "c", "1", "3"]);
        assert.equal((await get("/null")).status, 404);
    });

test("a large file comes whole, streamed, in parallel requests", async () => {
    const all = await Promise.all(Array.from({ length: 20 }, () => get("/big.bin")));
    for (const got of all) {
        assert.equal(got.status, 200);
        assert.equal(Number(got.length), big.length);
        assert.ok(got.body.equals(big));
    }
});

// The server as scripts/web.sh starts it: its first line of output, its exit code and stderr.
function run(args, until = /served at/) {
    return new Promise((done) => {
        const child =
            spawn(process.execPath, [serveScript, ...args], { stdio: ["ignore", "pipe", "pipe"] });
        let out = "", err = "";
        const timer = setTimeout(() => child.kill(), 5000);
        child.stdout.on("data", (d) => {
            out += d;
            if (until.test(out)) child.kill();
        });
        child.stderr.on("data", (d) => (err += d));
        child.on("exit", (code) => {
            clearTimeout(timer);
            done({ code, out, err, pid: child.pid });
        });
    });
}

test("a bad port is named plainly, with no stack trace", async () => {
    for (const port of ["abc", "-1", "70000", "1.5", "8e3", " "]) {
        const got = await run([site, port]);
        assert.equal(got.code, 2, port);
        assert.match(got.err, /the port must be a whole number from 0 to 65535/, port);
        assert.doesNotMatch(got.err, /\n\s+at /, port);
    }
    const missing = await run([join(scratch, "nowhere"), "0"]);
    assert.equal(missing.code, 2);
    assert.match(missing.err, /there is no folder/);
});

test("every port from 0 to 65535 is taken, nothing past it", async () => {
    for (const [text, port] of [["0", 0], ["8000", 8000], ["65535", 65535], [" 80 ", 80]])
        assert.equal(parsePort(text), port, text);
    for (const text of ["65536", "99999", "123456", "0x50", "+80", ""])
        assert.throws(() => parsePort(text), /from 0 to 65535/, text);
    // The last port itself: served there, or said to be in use, never refused.
    const got = await run([site, "65535"]);
    assert.doesNotMatch(got.err, /the port must be/);
    assert.match(got.out, /served at http:\/\/127\.0\.0\.1:\d+\//);
});

test("a port in use is said so, and another port is served", async () => {
    const taken = Number(new URL(url).port);
    const got = await run([site, String(taken)]);
    assert.match(got.out, new RegExp(`Port ${taken} is in use by another program`));
    const served = got.out.match(/served at http:\/\/127\.0\.0\.1:(\d+)\//);
    assert.ok(served && Number(served[1]) !== taken, got.out);
});

test("many parallel requests of a large file hold little memory", async () => {
    // The server in its own process, so that its peak resident size can be read from /proc.
    const child =
        spawn(process.execPath, [serveScript, site, "0"], { stdio: ["ignore", "pipe", "inherit"] });
    try {
        const address = await new Promise((done, failed) => {
            let out = "";
            child.stdout.on("data", (d) => {
                out += d;
                const m = out.match(/served at (\S+)/);
                if (m) done(m[1]);
            });
            child.on("exit", () => failed(new Error("the server ended: " + out)));
        });
        const peak = () =>
            Number(readFileSync(`/proc/${child.pid}/status`, "utf8").match(/VmHWM:\s+(\d+)/)[1]);
        const before = peak();
        // 200 requests of 3 MB at once; read whole as a file would be, they held 600 MB.
        const sizes = await Promise.all(Array.from({ length: 200 }, async () => {
            const response =
                await fetch(new URL("big.bin", address), { signal: AbortSignal.timeout(30000) });
            let n = 0;
            for await (const piece of response.body) n += piece.length;
            return n;
        }));
        for (const n of sizes) assert.equal(n, big.length);
        const grown = (peak() - before) / 1024;
        assert.ok(grown < 150, `the server's peak grew by ${grown.toFixed(0)} MB`);
    } finally {
        child.kill();
    }
});
