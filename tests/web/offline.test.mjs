// The page installed and played offline: after one visit its service worker holds every file
// the page loads, and with the network gone the page still comes up and plays; the web app
// manifest and its icons are there, and no request of the page's fails.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { expectScreen, openGame, replayTape, site, start, waitFor } from "./support.mjs";

let session;
before(async () => {
  session = await start();
});
after(async () => {
  await session?.stop();
});

// The service worker's lists of the files it keeps at once: the page's, and those it loads once
// its title is shown.
const worker = readFileSync(join(site, "offline.js"), "utf8");
const pageFiles = ["PageFiles", "AfterTitle"].flatMap((name) => [...new RegExp(
  `const ${name} = \\[([^\\]]*)\\]`).exec(worker)[1].matchAll(/"([^"]+)"/g)].map((m) => m[1]));

test("after one visit the page plays with the network gone", async () => {
  const { screens } = replayTape("wait\nscreen title.png\n");
  const page = await openGame(session.browser, session.url, { query: "?speed=1000" });
  // Every file the page asked for is one the service worker keeps, and none failed.
  const fetched = await page.evaluate(() => performance.getEntriesByType("resource")
    .map((e) => new URL(e.name).pathname.slice(1)));
  for (const file of fetched) assert.ok(pageFiles.includes(file), `${file} is not kept offline`);
  assert.deepEqual(page.log.filter((line) => /Failed to load|404/.test(line)), []);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await waitFor(page, async (count) => (await (await caches.open("lairs-page")).keys()).length >= count,
                "every file kept", 15000, pageFiles.length);

  await page.context().setOffline(true);
  await page.reload();
  await waitFor(page, () => window.lairs && window.lairs.firstPicture !== null, "the title offline");
  await expectScreen(page, screens["title.png"], "the title offline");
  await waitFor(page, () => document.getElementById("aids"), "what the page says beside the picture, offline");
  await page.keyboard.press("1");
  await waitFor(page, () => window.lairs.keyWaits() >= 2, "the level, offline");
  // The network is really gone: a file the page does not keep cannot be had.
  assert.equal(await page.evaluate(() => fetch("HERSHEY-FONTS-NOTICE.txt").then(() => "fetched",
                                                                             () => "failed")),
               "failed");
  await page.context().close();
});

test("the manifest names the game and its icons, which are there", async () => {
  const page = await openGame(session.browser, session.url);
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector("link[rel=manifest]");
    const response = await fetch(link.href);
    return { type: response.headers.get("content-type"), body: await response.json() };
  });
  assert.match(manifest.type, /^application\/manifest\+json/);
  assert.equal(manifest.body.name, "Lairs");
  assert.equal(manifest.body.start_url, "./");
  const sizes = [];
  for (const icon of manifest.body.icons) {
    const size = await page.evaluate(async (src) => {
      const image = new Image();
      image.src = src;
      await image.decode();
      return `${image.naturalWidth}x${image.naturalHeight}`;
    }, icon.src);
    assert.equal(size, icon.sizes, icon.src);
    sizes.push(size);
  }
  assert.ok(sizes.includes("192x192") && sizes.includes("512x512"), String(sizes));
  // The favicon is one of them, so a load asks for no missing favicon.ico.
  assert.equal(await page.evaluate(() => document.querySelector("link[rel=icon]").getAttribute("href")),
               "icon-192.png");
  await page.context().close();
});
