// The page around the game: the keys handed to the game, full screen, and what the page says
// when the program ends (view.js sizes and places the picture). lairs.js (the game, built with
// emscripten) calls back into Module.lairsPage.
"use strict";

(function () {
  const Width = 640, Height = 480;
  const canvas = document.getElementById("screen");
  const endedBox = document.getElementById("ended");
  let context = null;
  let picture = null; // an ImageData over the game's RGBA pixels in its memory
  let wake = null; // ends the game's current sleep early
  let output = "";

  // For tests only: ?speed=N runs the game's clock N times as fast (0 stops it). Delays and
  // the frame pacing follow the clock; the game's frames and rules stay as they are. Playing,
  // leave it out: the default is real time.
  function SpeedSetting() {
    const text = new URLSearchParams(location.search).get("speed");
    const speed = text === null ? 1 : Number(text);
    return Number.isFinite(speed) && speed >= 0 ? speed : 1;
  }

  // Test hooks and the program's state: "loading", "running", "ended".
  const lairs = {
    state: "loading",
    exitCode: null,
    error: null,
    firstPicture: null, // performance.now() when the first picture was put on the canvas
    output: () => output,
    setSpeed(speed) {
      Module._lairs_set_speed(speed);
      if (wake) wake();
    },
    frames: () => Module._lairs_frames(),
    keyWaits: () => Module._lairs_key_waits(),
    keysWaiting: () => Module._lairs_keys_waiting(),
    // Where the game is, as its lairs_stage() says; null while it does not run.
    stage() {
      if (lairs.state !== "running" || !Module._lairs_stage) return null;
      const at = Module._lairs_stage();
      let end = at;
      while (Module.HEAPU8[end]) ++end;
      return JSON.parse(new TextDecoder().decode(Module.HEAPU8.subarray(at, end)));
    },
    // Functions called with the file system just before the program starts.
    beforeStart: window.lairsBeforeStart || [],
    // Functions called when the program has ended.
    onEnd: [],
    // Start again: a fresh page (watching a tape, record.js leaves the tape instead).
    startAgain: () => location.reload(),
  };
  window.lairs = lairs;

  let aids = null; // what the page says beside the picture (aids.js), once the title is shown
  function ShowAids() {
    import("./aids.js").then((module) => {
      if (lairs.state !== "ended") aids = module.ShowAids(lairs.stage, canvas);
    }, () => {});
  }

  function ShowEnd(text) {
    lairs.state = "ended";
    document.body.classList.add("ended"); // nothing takes keys now: the page's CSS
    if (wake) wake();
    document.getElementById("ended-text").textContent = text;
    document.getElementById("ended-output").textContent = output;
    endedBox.hidden = false;
    aids?.ended();
    document.getElementById("again").focus();
    for (const ended of lairs.onEnd) ended();
  }

  const page = {
    speed: SpeedSetting(),
    open() {
      // Desynchronized: a change is shown without a frame of the page's compositor.
      context = canvas.getContext("2d", { alpha: false, desynchronized: true });
      if (!context) return false;
      context.fillStyle = "#000";
      context.fillRect(0, 0, Width, Height);
      return true;
    },
    put(pixels, x, y, width, height) {
      if (!picture || picture.data.buffer !== Module.HEAPU8.buffer ||
          picture.data.byteOffset !== pixels) {
        picture = new ImageData(
            new Uint8ClampedArray(Module.HEAPU8.buffer, pixels, Width * Height * 4), Width, Height);
      }
      context.putImageData(picture, 0, 0, x, y, width, height);
      if (lairs.firstPicture === null) {
        lairs.firstPicture = performance.now();
        ShowAids();
      }
    },
    // The program's standard output, a line at a time.
    write(text) {
      output += text;
      console.log(text.replace(/\n$/, ""));
      if (lairs.state === "ended") document.getElementById("ended-output").textContent = output;
    },
    ended(code) {
      const stage = lairs.stage(); // read while the game is still there
      lairs.exitCode = code;
      ShowEnd("The game has ended with exit code " + code + "." + ErrorHint(output));
      aids?.ended(stage, code);
    },
    // A wait of the game: a timer for ms > 0, only a turn of the browser's event loop for 0 (a
    // message, which no timer clamping delays), and no end of its own for ms < 0. A key or a
    // new speed ends it early.
    sleep(ms, resume) {
      let timer = null;
      const done = () => {
        if (wake !== done) return;
        wake = null;
        if (timer !== null) clearTimeout(timer);
        // The program's normal end unwinds through here as an ExitStatus: no error.
        try {
          resume();
        } catch (error) {
          if (error?.name !== "ExitStatus") throw error;
        }
      };
      wake = done;
      if (ms > 0) {
        timer = setTimeout(done, ms);
      } else if (ms === 0) {
        channel.port1.onmessage = done;
        channel.port2.postMessage(0);
      }
    },
  };
  const channel = new MessageChannel();

  // What a run-time error on the console means, as the README's table says: which of the
  // game's files was missing or could not be read, by where the game stopped.
  const ErrorPlaces = {
    "0C1F:0024": "the title pictures, Chars/OUT_TEXT.txt",
    "0C3A:0012": "the tiles, Chars/picture.txt",
    "0C4D:0012": "the sprites, Chars/actor.txt",
    "0B2E:0035": "the levels, Chars/levels.txt",
  };
  function ErrorHint(text) {
    const found = /Runtime error (\d{3}) at ([0-9A-F]{4}:[0-9A-F]{4})/.exec(text);
    if (!found) return "";
    const file = ErrorPlaces[found[2]] || "one of the game's files";
    const rebuild = " The page carries the game's files: build it again from a whole game " +
                    "folder (bash scripts/web.sh).";
    switch (found[1]) {
      case "002": return ` A file of the game is missing: ${file}.` + rebuild;
      case "003": return " The game's folder Chars/ is missing." + rebuild;
      case "004": return " Too many files were open at once.";
      case "005": return ` A file of the game could not be read: ${file}.`;
      default: return "";
    }
  }

  function Crashed(what) {
    if (lairs.state === "ended") return;
    lairs.error = String(what);
    output += (output && !output.endsWith("\n") ? "\n" : "") + lairs.error + "\n";
    ShowEnd("The game stopped with an error.");
  }

  // The page has to come from a web server: opened as a file, the browser fetches no wasm.
  const fromFile = location.protocol === "file:";
  function LoadFailed(text) {
    if (lairs.state === "ended") return;
    lairs.error = text;
    ShowEnd(text);
  }
  if (fromFile) {
    LoadFailed("This page has to be served by a web server, not opened as a file: run " +
               "bash scripts/web.sh and open the address it prints, or copy the page's folder " +
               "to any web server.");
    document.getElementById("again").hidden = true;
  }
  // The game's wasm, asked for and compiled at once, beside its script (which would ask only
  // once it has arrived and run); a server that does not call it application/wasm gets it
  // read whole first.
  const wasm = fromFile ? null : fetch("lairs.wasm", { credentials: "same-origin" }).then((response) => {
    if (!response.ok) throw new Error(`lairs.wasm: ${response.status} ${response.statusText}`);
    return WebAssembly.compileStreaming(response.clone())
        .catch(() => response.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
  });
  wasm?.catch(() => {}); // said when the game asks for it
  function InstantiateWasm(imports, receive) {
    if (!wasm) return {};
    wasm.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance),
              (error) => LoadFailed(`The game could not be loaded (${error.message || error}).`));
    return {};
  }
  // The game's script not there (or not served) is said on the page too.
  window.addEventListener("error", (event) => {
    if (event.target instanceof HTMLScriptElement && !fromFile)
      LoadFailed(`The game could not be loaded (${new URL(event.target.src).pathname} was not served).`);
  }, true);

  // Playable offline after this visit: the service worker keeps the page's files, once the
  // page has loaded (it never competes with the game's own files).
  if (!fromFile && "serviceWorker" in navigator) {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("offline.js").catch((error) => {
        console.warn("the page will not play offline:", error.message);
      });
    });
  }

  window.Module = {
    instantiateWasm: InstantiateWasm,
    lairsPage: page,
    canvas: canvas,
    print: (text) => page.write(text + "\n"),
    printErr: (text) => console.warn(text),
    onAbort: Crashed,
    onRuntimeInitialized() {
      for (const prepare of lairs.beforeStart) prepare(Module.FS);
      lairs.state = "running";
    },
  };
  // The browser's word that a ResizeObserver's notes wait for the next frame (the controls
  // laid out anew as they change size) is no error of the game.
  window.addEventListener("error", (event) => {
    if (event.error || !/^ResizeObserver loop/.test(event.message))
      Crashed(event.error || event.message);
  });
  window.addEventListener("unhandledrejection", (event) => Crashed(event.reason));

  // The keys the game reads belong to the game while it runs and nothing else on the page has
  // the focus: none of them scrolls the page then. The browser's own keys (Tab, reload, the
  // address bar, find, zoom, the developer tools, back and forward, print, save) stay the
  // browser's: the game never sees them and the page does not hold them back.
  const encoder = new TextEncoder();
  const keys = document.getElementById("keys");
  let typedAny = false; // the title's menu choice has been typed
  function GameHasFocus() {
    const focused = document.activeElement;
    return lairs.state === "running" && (focused === canvas || focused === document.body);
  }
  function Modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
           (event.metaKey ? 8 : 0) | (event.getModifierState?.("AltGraph") ? 16 : 0);
  }
  // What a key (its key and code names, as a key event gives them) is: 1 the fullscreen key,
  // 2 a key the game reads, 0 the browser's own (or any key before the game runs). With type,
  // the game's key goes into its keyboard.
  function KeyKind(key, code, modifiers, type) {
    if (lairs.state !== "running") return 0;
    const names = Module._lairs_key_names();
    const keyBytes = encoder.encode(key).subarray(0, 60);
    const codeBytes = encoder.encode(code).subarray(0, 60);
    Module.HEAPU8.set(keyBytes, names);
    Module.HEAPU8[names + keyBytes.length] = 0;
    Module.HEAPU8.set(codeBytes, names + keyBytes.length + 1);
    Module.HEAPU8[names + keyBytes.length + 1 + codeBytes.length] = 0;
    return Module._lairs_key(modifiers, type ? 1 : 0);
  }
  lairs.keyKind = (event) => KeyKind(event.key, event.code, Modifiers(event), false);
  // Hands a key to the game, as KeyKind says what it is.
  function PassKey(key, code, modifiers) {
    const result = KeyKind(key, code, modifiers, true);
    if (result === 2) {
      if (!typedAny) {
        typedAny = true;
        keys.classList.remove("title");
      }
      if (wake) wake();
    }
    return result;
  }
  function ToggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }
  window.addEventListener("keydown", (event) => {
    if (!GameHasFocus() || event.isComposing) return;
    const kind = lairs.keyKind(event);
    if (kind === 0) return;
    event.preventDefault();
    if (kind === 2) PassKey(event.key, event.code, Modifiers(event));
    else if (!event.repeat) ToggleFullscreen();
  });

  // The keys on the screen. Each press is the keyboard's key, the same character and scan
  // code; held, it repeats as a keyboard does, after half a second thirty times a second.
  const RepeatDelay = 500, RepeatInterval = 33;
  function EnableTouch() {
    if (document.body.classList.contains("touch")) return;
    document.body.classList.add("touch");
    for (const element of document.querySelectorAll(".touch")) element.hidden = false;
  }
  for (const button of document.querySelectorAll(".touch button")) {
    let timer = null;
    let pointerPress = false; // pressed by a pointer: the click that follows is that press
    const press = () => PassKey(button.dataset.key, button.dataset.code, 0);
    const release = () => {
      clearTimeout(timer);
      clearInterval(timer);
      timer = null;
      button.classList.remove("pressed");
    };
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault(); // keeps the focus (and the system keyboard) where it was
      if (timer !== null) return;
      pointerPress = true;
      try {
        button.setPointerCapture?.(event.pointerId);
      } catch {
        // a pointer the browser holds none for (a script's): a press all the same
      }
      button.classList.add("pressed");
      press();
      timer = setTimeout(() => {
        timer = setInterval(press, RepeatInterval);
      }, RepeatDelay);
    });
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) {
      button.addEventListener(type, release);
    }
    button.addEventListener("contextmenu", (event) => event.preventDefault());
    // Enter and Space on the key, and a click that no press of a pointer began (a screen
    // reader's, a switch device's), press it once.
    button.addEventListener("click", (event) => {
      const pressed = pointerPress;
      pointerPress = false;
      if (!(pressed && event.detail > 0)) press();
    });
  }
  // Letters: the system keyboard types into this field, and each character it puts there goes
  // to the game, one key at a time; keys of no character (Enter, Backspace) go as they are.
  const typing = document.getElementById("typing");
  function TypeField() {
    const text = typing.value;
    typing.value = "";
    for (const character of text) PassKey(character, "", 0);
  }
  typing.addEventListener("input", (event) => {
    if (!event.isComposing) TypeField();
  });
  typing.addEventListener("compositionend", TypeField);
  typing.addEventListener("keydown", (event) => {
    if (event.isComposing || event.key.length === 1 || event.key === "Unidentified" ||
        event.key === "Process") return;
    event.preventDefault();
    PassKey(event.key, event.code, Modifiers(event));
  });

  // A touch shows the keys on the screen; a click or touch anywhere but on them gives the game
  // the keyboard's keys again.
  if (window.matchMedia?.("(pointer: coarse)").matches) EnableTouch();
  document.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "touch") EnableTouch();
    const onKeys = event.target.closest?.(".touch");
    if (lairs.state !== "ended" && !endedBox.contains(event.target) && !onKeys) canvas.focus();
  });
  document.getElementById("again").addEventListener("click", () => lairs.startAgain());
  keys.classList.add("title");

  canvas.focus();
})();
