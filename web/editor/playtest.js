// The play-test's side in its frame: the game's own page (../index.html?playtest) on the level
// the editor kept in the tab's session storage for it, the level then the first of the run, so
// that cells it leaves unwritten are Empty. The clock runs fast (?speed=) until the level's
// intro waits for a key (the 200 s pause passes at once), then in real time; the game's own
// rules and frames are never touched. What happens is told to the editor by messages (its
// phase: "title", "intro", "play", "playing", "over", "ended"), and Escape asks it to stop.
import { BytesOfText } from "../game.js";

// Where the editor keeps the level for the play-test's frame.
export const PlaytestKey = "lairs-playtest";

export function Playtest(game, canvas) {
  let phase = "title";
  const Tell = (what = {}) => {
    if (parent !== window) parent.postMessage({ playtest: phase, ...what }, location.origin);
  };
  game.addEventListener("wait", ({ detail }) => {
    if (phase === "title" && detail.waits >= 1) {
      phase = "intro";
      game.Type("1", "Digit1", 0); // the menu's "play"
    } else if (phase === "intro" && detail.waits >= 2) {
      game.setSpeed(1); // the intro waits for a key: from here on, real time
      phase = "play";
      canvas.focus();
      Tell();
    } else if (phase === "playing" && detail.waits >= 3) {
      // Play never waits for a key: the level is over, and the end screen waits.
      phase = "over";
      Tell({ frames: game.frames() });
    }
  });
  game.addEventListener("typed", () => {
    if (phase !== "play") return;
    phase = "playing";
    Tell();
  });
  game.addEventListener("end", () => {
    phase = "ended";
    Tell({ exitCode: game.exitCode });
  });
  // The game's frame has the keys while it plays: Escape there comes back to the editor.
  window.addEventListener("keydown", (event) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    Tell({ stop: true });
  }, true);
  const level = sessionStorage.getItem(PlaytestKey);
  return level === null ? null : { bytes: BytesOfText(level), from: "the editor's level" };
}
