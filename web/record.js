// Recording and watching on the page. The game records every game it plays into its file
// system (/recorded.tape); Record downloads that tape, brought up to this very moment. Watch
// opens a tape file: the page starts anew and plays it, the keys then belong to the watcher:
// Space pauses, + and - double and halve the speed, Escape leaves the tape for a game of one's
// own. Loaded after page.js, before the game.
"use strict";

(function () {
  const lairs = window.lairs;
  const canvas = document.getElementById("screen");
  const params = new URLSearchParams(location.search);
  const watchText = params.has("watch") ? sessionStorage.getItem("lairs-watch") : null;
  const watching = watchText !== null;

  // Hooks for the tests and the game: whether a tape is watched, and whether it has ended.
  const record = {
    watching,
    watchEnded: false,
    // The tape of the game so far, as text.
    tape() {
      if (lairs.state === "running") {
        Module._lairs_save_tape();
        return Module.FS.readFile("/download.tape", { encoding: "utf8" });
      }
      return Module.FS.readFile("/recorded.tape", { encoding: "utf8" });
    },
    // A file of the page's file system as text; null when it is not there.
    file(path) {
      try {
        return Module.FS.readFile(path, { encoding: "utf8" });
      } catch (error) {
        return null;
      }
    },
  };
  window.lairsRecord = record;
  window.Module.lairsRecord = {
    watchEnded() {
      record.watchEnded = true;
      status.textContent = "The tape has ended. Escape leaves it.";
    },
  };
  // The tape to watch goes where the game looks for it before it starts.
  lairs.beforeStart.push((fs) => {
    if (watching) fs.writeFile("/watch.tape", watchText);
  });

  const bar = document.createElement("nav");
  bar.id = "tapes";
  const recordButton = document.createElement("button");
  recordButton.type = "button";
  recordButton.id = "record";
  recordButton.textContent = "\u25cf Record";
  recordButton.title = "Download the tape of this game, to watch it again or send with a bug report";
  const watchButton = document.createElement("button");
  watchButton.type = "button";
  watchButton.id = "watch";
  watchButton.textContent = "Watch a tape\u2026";
  const chooser = document.createElement("input");
  chooser.type = "file";
  chooser.id = "watch-file";
  chooser.accept = ".tape,text/plain";
  chooser.hidden = true;
  const status = document.createElement("span");
  status.id = "tape-status";
  bar.append(recordButton, watchButton, chooser, status);
  document.body.append(bar);

  recordButton.addEventListener("click", () => {
    canvas.focus();
    if (lairs.state === "loading") return;
    const stamp = new Date().toISOString().replace(/[:.]/g, "-").replace(/-\d\dZ$/, "Z");
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([record.tape()], { type: "text/plain" }));
    link.download = `lairs-${stamp}.tape`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });
  // The chooser's dialog takes the keys while it is open; closed, chosen or cancelled, they go
  // back to the game.
  watchButton.addEventListener("click", () => {
    chooser.click();
    canvas.focus();
  });
  chooser.addEventListener("cancel", () => canvas.focus());
  chooser.addEventListener("change", async () => {
    const file = chooser.files[0];
    chooser.value = "";
    canvas.focus();
    if (!file) return;
    sessionStorage.setItem("lairs-watch", await file.text());
    params.set("watch", "1");
    location.search = params.toString();
  });

  if (!watching) return;
  // Watching: the page's keys are the watcher's, before the game's own handler sees them; the
  // keys on the screen for touch are put away.
  recordButton.hidden = true;
  document.body.classList.add("watching");
  let speed = Module.lairsPage.speed, paused = false;
  function Say() {
    if (record.watchEnded) return;
    status.textContent = paused ? "Watching, paused (Space goes on)"
                                : `Watching at ${speed}x (Space pauses, + and - change the speed, Escape leaves)`;
  }
  Say();
  const WatcherKeys = new Set([" ", "+", "=", "-", "Escape"]);
  window.addEventListener("keydown", (event) => {
    if (document.activeElement !== canvas && document.activeElement !== document.body) return;
    if (lairs.state !== "running") return;
    // The browser's keys and the fullscreen key go on as they would; the game's keys are the
    // watcher's or nobody's.
    const watcherKey = WatcherKeys.has(event.key) && !event.ctrlKey && !event.altKey &&
                       !event.metaKey;
    if (!watcherKey && lairs.keyKind(event) !== 2) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (!watcherKey || event.repeat) return;
    if (event.key === " ") {
      paused = !paused;
    } else if (event.key === "+" || event.key === "=") {
      speed = Math.min(speed * 2, 65536);
    } else if (event.key === "-") {
      speed = Math.max(speed / 2, 1 / 64);
    } else if (event.key === "Escape") {
      sessionStorage.removeItem("lairs-watch");
      params.delete("watch");
      location.search = params.toString();
      return;
    }
    lairs.setSpeed(paused ? 0 : speed);
    Say();
  }, { capture: true });
})();
