// Levels and games that travel: the bar's Play levels…, Shipped levels and Link, and a file
// dropped on the page. What they do is in travel_page.js, loaded only when levels other than
// the shipped ones or a link are in play (the address's # part, or a file kept for this start):
// the game then waits until it is read. Loaded after record.js, before the game.
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  // Whether an address's # part is meant as a link (a good one or not).
  const IsLink = (hash) => {
    const text = hash.slice(1);
    return /^(levels|game)\./.test(text) ||
           (text !== "" && ("levels.".startsWith(text) || "game.".startsWith(text)));
  };
  const isLink = IsLink(location.hash);
  const travel = { levels: null, levelsFrom: "", linkProblem: null, link: "", isLink };
  window.lairsTravel = travel;
  let loaded = null;
  const Load = () => (loaded = loaded || import("./travel_page.js").then((m) => m.Open(travel)));

  const bar = document.getElementById("tapes");
  const canvas = document.getElementById("screen");
  function Button(id, text, title) {
    const button = document.createElement("button");
    button.type = "button";
    button.id = id;
    button.textContent = text;
    button.title = title;
    return button;
  }
  const link = Button("game-link", "Link", "A link to this game: whoever opens it watches it");
  link.hidden = window.lairsRecord.watching;
  const play = Button("play-levels", "Play levels\u2026",
                      "Play the levels of a file (or drop one on the page, with a tape to watch it)");
  const shipped = Button("shipped-levels", "Shipped levels", "Back to the game's own levels");
  shipped.hidden = true;
  const chooser = document.createElement("input");
  chooser.type = "file";
  chooser.id = "levels-file";
  chooser.accept = ".txt,.tape,text/plain";
  chooser.multiple = true;
  chooser.hidden = true;
  const field = document.createElement("input");
  field.id = "link-field";
  field.readOnly = true;
  field.hidden = true;
  field.setAttribute("aria-label", "The link to this game");
  const say = document.createElement("span");
  say.id = "levels-status";
  say.setAttribute("role", "status");
  // On a touch screen, where the bar keeps to the tapes, More shows these in its place.
  const more = Button("more", "More", "Levels and links");
  more.setAttribute("aria-expanded", false);
  more.addEventListener("click", () => {
    const open = document.body.classList.toggle("more");
    more.textContent = open ? "Back" : "More";
    more.setAttribute("aria-expanded", open);
    canvas.focus();
  });
  bar.append(link, play, chooser, shipped, field, say, more);

  link.addEventListener("click", () => {
    canvas.focus();
    Load().then((page) => page.MakeLink());
  });
  shipped.addEventListener("click", () => Load().then((page) => page.Shipped()));
  play.addEventListener("click", () => {
    chooser.click();
    canvas.focus();
  });
  chooser.addEventListener("cancel", () => canvas.focus());
  chooser.addEventListener("change", () => {
    const files = [...chooser.files];
    chooser.value = "";
    if (files.length) Load().then((page) => page.Files(files));
  });
  document.addEventListener("dragover", (event) => {
    if (event.dataTransfer?.types?.includes("Files")) event.preventDefault();
  });
  document.addEventListener("drop", (event) => {
    if (!event.dataTransfer?.files?.length) return;
    event.preventDefault();
    const files = [...event.dataTransfer.files];
    Load().then((page) => page.Files(files));
  });

  // A link pasted over this page's address, in the same tab: the page starts anew with it.
  window.addEventListener("hashchange", () => {
    if (!IsLink(location.hash) && !isLink) return;
    for (const key of ["levels", "watch", "link"]) params.delete(key);
    const query = params.toString();
    history.replaceState(history.state, "", location.pathname + (query ? "?" + query : "") +
                                            location.hash);
    location.reload();
  });

  // The game waits for the levels of a link or of a file kept for this start.
  if (!isLink && !params.has("levels")) return;
  Module.preRun = [].concat(Module.preRun || [], () => {
    Module.addRunDependency("lairs-travel");
    Load().then((page) => page.Start())
          .catch((error) => {
            say.textContent = `The levels could not be read (${error.message}); the game plays its own.`;
          })
          .finally(() => Module.removeRunDependency("lairs-travel"));
  });
})();
