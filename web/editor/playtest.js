// The play-test: the game's own page (playtest.html is index.html with this script before
// page.js), on the level the editor page that opened it in a frame hands over. The file is
// written where the game reads its levels, before the game starts.
"use strict";
window.lairsBeforeStart = [(fs) => fs.writeFile("/Chars/levels.txt", parent.EditorPlaytestFile())];
