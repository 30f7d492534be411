// Levels and games that travel: the bar's Play levels…, Shipped levels and Link, and a file
// dropped on the page. What they do is in travel_page.js, loaded only when one of them is used
// or when levels other than the shipped ones or a link are in play (the address's # part, or a
// file kept for this start): the game then waits until it is read.
import {IsLink} from "./link_kind.js";

function Button(id, text, title) {
    return Object.assign(
        document.createElement("button"), { type: "button", id, textContent: text, title });
}

// The buttons, in the bar, for game. Gives what the game waits for before it starts: the
// levels of a link (or null), as travel_page.js's Start reads them.
export function Travel(game, canvas, bar) {
    const isLink = IsLink(location.hash);
    let loaded = null;
    const Load = () =>
        (loaded = loaded || import("./travel_page.js").then((m) => m.Open(game, canvas)));

    const link = Button("game-link", "Link", "A link to this game: whoever opens it watches it");
    link.hidden = game.watching;
    const play = Button(
        "play-levels", "Play levels\u2026",
        "Play the levels of a file (or drop one on the page, with a tape to watch it)");
    const shipped = Button("shipped-levels", "Shipped levels", "Back to the game's own levels");
    shipped.hidden = true;
    const chooser = Object.assign(document.createElement("input"), {
        type: "file",
        id: "levels-file",
        accept: ".txt,.tape,text/plain",
        multiple: true,
        hidden: true,
    });
    const field = Object.assign(
        document.createElement("input"), { id: "link-field", readOnly: true, hidden: true });
    field.setAttribute("aria-label", "The link to this game");
    const say = Object.assign(document.createElement("span"), { id: "levels-status" });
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
        for (const key of ["levels", "watch", "link"]) game.params.delete(key);
        history.replaceState(history.state, "", game.Address());
        location.reload();
    });

    // The game waits for the levels of a link or of a file kept for this start.
    if (!isLink && !game.levels) return null;
    game.addEventListener("levelsfailed", ({ detail }) => {
        say.textContent =
            `The levels could not be read (${detail.error.message}); the game plays its own.`;
    });
    return Load().then((page) => page.Start(isLink));
}
