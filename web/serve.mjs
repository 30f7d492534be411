// A static file server for the site folder, on 127.0.0.1 only.
//   node web/serve.mjs SITE_DIR [PORT]     (PORT 0 or none, or PORT taken: a free port)
// Prints the address it serves. The browser tests start it the same way, through serve().
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, resolve, sep } from "node:path";
import { pathToFileURL } from "node:url";

const Types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".json": "application/json",
  ".png": "image/png",
  ".txt": "text/plain; charset=utf-8",
};

// Serves root on host:port; resolves to { server, url } once it listens.
export function serve(root, port = 0, host = "127.0.0.1") {
  const top = resolve(root);
  const server = createServer(async (request, response) => {
    const fail = (status, text) => {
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
    let file = resolve(join(top, path));
    if (file !== top && !file.startsWith(top + sep)) return fail(404, "not found");
    try {
      if ((await stat(file)).isDirectory()) file = join(file, "index.html");
      const body = await readFile(file);
      response.writeHead(200, {
        "Content-Type": Types[extname(file)] || "application/octet-stream",
        "Content-Length": body.length,
        "Cache-Control": "no-store",
      });
      response.end(request.method === "HEAD" ? undefined : body);
    } catch {
      fail(404, "not found");
    }
  });
  return new Promise((done, failed) => {
    server.once("error", failed);
    server.listen(port, host, () => {
      const { port: bound } = server.address();
      done({ server, url: `http://${host}:${bound}/` });
    });
  });
}

if (import.meta.url === pathToFileURL(process.argv[1] || "").href) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error("usage: node web/serve.mjs SITE_DIR [PORT]");
    process.exit(2);
  }
  let served;
  try {
    served = await serve(root, Number(port || 0));
  } catch (error) {
    if (error.code !== "EADDRINUSE") throw error;
    served = await serve(root, 0);
  }
  const { url } = served;
  console.log(`Lairs is served at ${url} (Ctrl+C stops it)`);
}
