// A static file server for the site folder, on 127.0.0.1 only.
//   node web/serve.mjs SITE_DIR [PORT]     (PORT 0 or none: a free port; PORT taken: a free
//                                           port, and it says so)
// Prints the address it serves. The browser tests start it the same way, through serve().
//
// It serves regular files only, and only those inside the folder: a FIFO, a device or a
// socket is refused before anything opens it (an open of a FIFO would wait for a writer and
// hold one of Node's few file threads), a symbolic link is followed only when where it leads
// is inside the folder too, and a name beginning with a dot (".git", ".env") is not served,
// whether the address names it or a link leads there.
// Files are sent as a stream, a piece at a time, so that many requests of a large file hold
// little memory.
import {constants} from "node:fs";
import {open, realpath, stat} from "node:fs/promises";
import {createServer} from "node:http";
import {extname, join, relative, resolve, sep} from "node:path";
import {pipeline} from "node:stream/promises";
import {pathToFileURL} from "node:url";

const Types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
    ".txt": "text/plain; charset=utf-8",
};

// The port a command line or PORT gives: a whole number from 0 to 65535, written in digits
// alone. Anything else throws an error whose message says so plainly.
export function parsePort(text) {
    const value = String(text).trim();
    if (!/^[0-9]{1,5}$/.test(value) || Number(value) > 65535)
        throw new Error(`the port must be a whole number from 0 to 65535, not "${text}"`);
    return Number(value);
}

function inside(top, file) {
    return file === top || file.startsWith(top.endsWith(sep) ? top : top + sep);
}

// The file a request's path names, as { file, info }: its real path inside the folder and its
// status; null when there is nothing there to serve (missing, outside, a dotfile, not a
// regular file).
async function Find(top, realTop, path) {
    // "/a/../b" was already made "/b" by the URL parser; a decoded "..", "." or ".x" is a dot
    // name like any other.
    const names = path.split("/").filter((name) => name !== "");
    if (names.some((name) => name.startsWith(".") || name.includes("\0"))) return null;
    let file = resolve(join(top, ...names));
    if (!inside(top, file)) return null;
    for (let tries = 0; tries < 2; ++tries) {
        let real, info;
        try {
            real = await realpath(file);
            info = await stat(real);
        } catch {
            return null;
        }
        if (!inside(realTop, real)) return null;
        // The dot rule holds for where a link leads as for the address: a link to ".git" serves
        // nothing of it.
        if (relative(realTop, real).split(sep).some((name) => name.startsWith("."))) return null;
        if (info.isFile()) return { file: real, info };
        if (!info.isDirectory() || tries > 0) return null;
        file = join(real, "index.html");
    }
    return null;
}

// Serves root on host:port; resolves to { server, url } once it listens.
export function serve(root, port = 0, host = "127.0.0.1") {
    const top = resolve(root);
    // The folder's own real path, for the test that a link stays inside it; a folder that is
    // not there refuses every request rather than ending the server.
    const realTop = realpath(top).catch(() => "\0");
    const server = createServer(async (request, response) => {
        const fail = (status, text) => {
            if (response.headersSent) return response.destroy();
            response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8" });
            response.end(text + "\n");
        };
        if (request.method !== "GET" && request.method !== "HEAD") return fail(405, "GET only");
        let path;
        try {
            path = decodeURIComponent(new URL(request.url, "http://here").pathname);
        } catch {
            return fail(400, "bad address");
        }
        const found = await Find(top, await realTop, path);
        if (!found) return fail(404, "not found");
        let handle;
        try {
            // O_NONBLOCK: should the file have been swapped for a FIFO since it was looked at, the
            // open returns at once; O_NOFOLLOW: nor is a link put in its place followed. What was
            // opened must be the very file looked at, and still a regular one.
            const flags = constants.O_RDONLY | constants.O_NONBLOCK | constants.O_NOFOLLOW;
            handle = await open(found.file, flags);
            const info = await handle.stat();
            if (!info.isFile() || info.ino !== found.info.ino || info.dev !== found.info.dev)
                throw new Error("the file changed");
            response.writeHead(200, {
                "Content-Type": Types[extname(found.file)] || "application/octet-stream",
                "Content-Length": info.size,
                "Cache-Control": "no-store",
            });
            if (request.method === "HEAD" || info.size === 0) {
                response.end();
                return;
            }
            // The stream closes the file when it ends, fails or the client goes away; it stops at
            // the length sent even if the file grows meanwhile.
            const body = handle.createReadStream({ start: 0, end: info.size - 1 });
            handle = undefined;
            await pipeline(body, response);
        } catch {
            fail(404, "not found");
        } finally {
            await handle?.close().catch(() => {});
        }
    });
    return new Promise((done, failed) => {
        server.once("error", failed);
        server.listen(port, host, () => {
            server.off("error", failed);
            const { port: bound } = server.address();
            done({ server, url: `http://${host}:${bound}/` });
        });
    });
}

if (import.meta.url === pathToFileURL(process.argv[1] || "").href) {
    const [root, portText] = process.argv.slice(2);
    const stop = (text) => {
        console.error(`serve.mjs: ${text}`);
        process.exit(2);
    };
    if (!root) stop("usage: node web/serve.mjs SITE_DIR [PORT]");
    let port = 0;
    try {
        port = parsePort(portText ?? "0");
    } catch (error) {
        stop(error.message);
    }
    try {
        if (!(await stat(root)).isDirectory()) stop(`${root} is not a folder`);
    } catch {
        stop(`there is no folder ${root}`);
    }
    let served;
    try {
        served = await serve(root, port);
    } catch (error) {
        if (error.code !== "EADDRINUSE") stop(`cannot serve on port ${port}: ${error.message}`);
        served = await serve(root, 0).catch((again) => stop(`cannot serve: ${again.message}`));
        console.log(`Port ${port} is in use by another program, so another port is used.`);
    }
    console.log(`Lairs is served at ${served.url} (Ctrl+C stops it)`);
}
