// Whether the # part of an address is meant as a link of this game (it may still be bad): its
// kind and version ("levels." or "game.") or a piece of one cut short. Read at the page's start,
// before the rest of links.js is needed.
export function IsLink(hash) {
    const text = hash.startsWith("#") ? hash.slice(1) : hash;
    if (!text) return false;
    return /^(levels|game)\./.test(text) || "levels.".startsWith(text) || "game.".startsWith(text);
}
