// The play-test: the game's own page (playtest.html is index.html with this script before
// page.js), on the level the editor page that opened it in a frame hands over. The file is
// written where the game reads its levels, before the game starts. The page's own bar for
// recording and watching tapes has no place in a play-test: the class hides it.
"use strict";
document.documentElement.classList.add("playtest");
const style = document.createElement("style");
style.textContent = "html.playtest #tapes { display: none !important; }";
document.head.append(style);
window.lairsBeforeStart = [(fs) => fs.writeFile("/Chars/levels.txt", parent.EditorPlaytestFile())];
