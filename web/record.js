// Recording and watching on the page. The game records every game it plays into its file
// system (/recorded.tape); Record downloads that tape, brought up to this very moment. Watch
// opens a tape file: the page starts anew and plays it, the keys then belong to the watcher:
// Space pauses, + and - double and halve the speed, Escape leaves the tape for a game of one's
// own. A tape is bytes, read as lairs-replay reads them: nothing decodes it as text. Loaded
// after page.js, before the game.
"use strict";

(function () {
  const lairs = window.lairs;
  const canvas = document.getElementById("screen");
  const params = new URLSearchParams(location.search);
  // The largest tape the page watches: far above any real recording (a 13-minute game is
  // about 33 KB), and what the tab's session storage, which keeps it across the new start,
  // holds.
  const MaxTapeBytes = 4 * 1024 * 1024;
  const stored = params.has("watch") ? sessionStorage.getItem("lairs-watch") : null;
  const watching = stored !== null;

  // Bytes kept in session storage as a string of one character (0-255) a byte, and back.
  function TextOfBytes(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return text;
  }
  function BytesOfText(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }
  // travel_page.js keeps levels and tapes in session storage the same way.
  window.lairsBytes = { TextOfBytes, BytesOfText };
  function Size(bytes) {
    if (bytes < 10000) return `${bytes} bytes`;
    if (bytes < 10000000) return `${(bytes / 1000).toFixed(0)} KB`;
    return `${(bytes / 1000000).toFixed(1)} MB`;
  }

  // Hooks for the tests and the game: whether a tape is watched, and whether it has ended.
  const record = {
    watching,
    watchEnded: false,
    maxTapeBytes: MaxTapeBytes,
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

  // The tape to watch goes where the game looks for it before it starts.
  lairs.beforeStart.push((fs) => {
    if (watching) fs.writeFile("/watch.tape", BytesOfText(stored));
  });
  // An address that asks for a tape the tab no longer holds plays a game of one's own.
  if (params.has("watch") && !watching) {
    params.delete("watch");
    history.replaceState(history.state, "", Address());
  }
  function Address() {
    const query = params.toString();
    return location.pathname + (query ? "?" + query : "") + location.hash;
  }

  const bar = document.createElement("nav");
  bar.id = "tapes";
  bar.setAttribute("aria-label", "Tapes");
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
  status.setAttribute("role", "status");
  // What the game says of a tape on its standard error, as the window says it on the
  // terminal: levels other than the tape was recorded with, a last line cut short, keys the
  // full buffer dropped. The page says it too.
  const warning = document.createElement("span");
  warning.id = "tape-warning";
  warning.setAttribute("role", "status");
  bar.append(recordButton, watchButton, chooser, status, warning);
  document.body.append(bar);
  function Tell(text) {
    status.textContent = text;
  }
  const printErr = Module.printErr;
  Module.printErr = (text) => {
    printErr(text);
    // "lairs: warning: the tape to watch: tape line 3 is cut short ..." as "Tape line 3 is ..."
    const words = text.replace(/^lairs: (warning: )?(the tape to watch: )?/, "");
    if (!words) return;
    warning.textContent += (warning.textContent ? " " : "") + words[0].toUpperCase() +
                           words.slice(1) + (/[.!]$/.test(words) ? "" : ".");
  };

  recordButton.addEventListener("click", () => {
    canvas.focus();
    if (lairs.state === "loading") return;
    // The moment to the second, in UTC: lairs-2026-12-25T10-52-38Z.tape.
    const stamp = new Date().toISOString().replace(/\.\d+Z$/, "Z").replace(/:/g, "-");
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
    // Refused before anything is read or changed: the game on the page plays on.
    if (file.size > MaxTapeBytes) {
      Tell(`${file.name} is ${Size(file.size)}, too large for a tape (the page watches tapes ` +
           `of up to ${Size(MaxTapeBytes)}); this game goes on.`);
      return;
    }
    try {
      const text = TextOfBytes(new Uint8Array(await file.arrayBuffer()));
      sessionStorage.setItem("lairs-watch", text);
    } catch (error) {
      sessionStorage.removeItem("lairs-watch");
      Tell(`${file.name} could not be opened (${error.message}); this game goes on.`);
      return;
    }
    // The tape replaces this page in the history: Back still leads where it did.
    params.set("watch", "1");
    location.replace(Address());
  });

  if (!watching) return;

  // Watching: the page's keys are the watcher's, before the game's own handler sees them; the
  // keys on the screen for touch are put away.
  recordButton.hidden = true;
  document.body.classList.add("watching");
  let speed = Module.lairsPage.speed, paused = false, leaving = false;
  // Leaves the tape for a fresh game of one's own, forgetting it.
  function LeaveTape() {
    if (leaving) return;
    leaving = true;
    sessionStorage.removeItem("lairs-watch");
    params.delete("watch");
    location.replace(Address());
  }
  lairs.startAgain = LeaveTape;
  // A touch screen has no keys to watch by: buttons stand for them, and the words leave them out.
  const touch = () => document.body.classList.contains("touch");
  function Say() {
    if (record.watchEnded || lairs.state === "ended") return;
    if (touch()) Tell(paused ? "Watching, paused" : `Watching at ${speed}x`);
    else Tell(paused ? "Watching, paused (Space goes on, Escape leaves)"
                     : `Watching at ${speed}x (Space pauses, + and - change the speed, Escape leaves)`);
  }
  Say();
  // The watcher's keys as buttons (shown on a touch screen): pause, slower, faster, leave.
  const watcher = document.createElement("div");
  watcher.id = "watcher";
  for (const [key, text, label] of [[" ", "\u275a\u275a", "Pause or go on (Space)"],
                                    ["-", "\u00ab", "Slower (-)"], ["+", "\u00bb", "Faster (+)"],
                                    ["Escape", "\u2715", "Leave the tape (Escape)"]]) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = text;
    button.title = label;
    button.setAttribute("aria-label", label);
    button.addEventListener("click", () => WatcherKey(key));
    watcher.append(button);
  }
  bar.insertBefore(watcher, status);
  window.Module.lairsRecord = {
    watchEnded(end, code, frames) {
      record.watchEnded = true;
      const played = `after ${frames} frame${frames === 1 ? "" : "s"}`;
      const how = {
        tape: `The tape has ended ${played}.`,
        exit: `The game on the tape has ended (exit code ${code}) ${played}.`,
        blocked: `The tape has stopped ${played}: the game waits for a key it does not give.`,
        limit: `The tape has stopped at the frame limit, ${played}.`,
      }[end] || `The tape has stopped (${end}) ${played}.`;
      Tell(how + (touch() ? " \u2715 leaves it." : " Escape leaves it."));
    },
  };
  // A tape the game refused (or a game that ended some other way) ends the program: the page
  // says so, and Escape or Start again leave the tape.
  lairs.onEnd.push(() => {
    Tell("The tape could not be played to its end. Escape or Start again goes to a game of " +
         "your own.");
  });
  const WatcherKeys = new Set([" ", "+", "=", "-", "Escape"]);
  window.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && (lairs.state === "ended" || record.watchEnded)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      LeaveTape();
      return;
    }
    if (document.activeElement !== canvas && document.activeElement !== document.body) return;
    if (lairs.state !== "running") return;
    // The browser's keys and the fullscreen key go on as they would; the game's keys are the
    // watcher's or nobody's.
    const watcherKey = WatcherKeys.has(event.key) && !event.ctrlKey && !event.altKey &&
                       !event.metaKey;
    if (!watcherKey && lairs.keyKind(event) !== 2) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (watcherKey && !event.repeat) WatcherKey(event.key);
  }, { capture: true });
  function WatcherKey(key) {
    canvas.focus();
    if (key === "Escape") {
      LeaveTape();
      return;
    }
    if (lairs.state !== "running") return;
    if (key === " ") {
      paused = !paused;
    } else if (key === "+" || key === "=") {
      speed = Math.min(speed * 2, 65536);
    } else if (key === "-") {
      speed = Math.max(speed / 2, 1 / 64);
    }
    lairs.setSpeed(paused ? 0 : speed);
    Say();
  }
})();
