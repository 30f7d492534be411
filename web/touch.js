// The keys on the screen, shown on a touch screen (or once the page is touched): each press is
// the keyboard's key, the same character and scan code; held, it repeats as a keyboard does. A
// field opens the system keyboard for the typed words.
import {Modifiers, RepeatDelay, RepeatInterval} from "./keymap.js";

export function TouchKeys(game, canvas) {
    const keys = document.getElementById("keys");
    const endedBox = document.getElementById("ended");
    function EnableTouch() {
        if (document.body.classList.contains("touch")) return;
        document.body.classList.add("touch");
        for (const element of document.querySelectorAll(".touch")) element.hidden = false;
    }
    for (const button of document.querySelectorAll(".touch button")) {
        let timer = null;
        let pointerPress = false;  // pressed by a pointer: the click that follows is that press
        const press = () => game.Type(button.dataset.key, button.dataset.code, 0);
        const release = () => {
            clearTimeout(timer);
            clearInterval(timer);
            timer = null;
            button.classList.remove("pressed");
        };
        button.addEventListener("pointerdown", (event) => {
            event.preventDefault();  // keeps the focus (and the system keyboard) where it was
            if (timer !== null) return;
            pointerPress = true;
            // A press the browser holds no pointer for (a script's, a pen's already lifted) cannot
            // be captured: it is a press all the same.
            try {
                button.setPointerCapture?.(event.pointerId);
            } catch {
                // not captured: its pointerup still comes to the button, or the pointer has gone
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
        for (const character of text) game.Type(character, "", 0);
    }
    typing.addEventListener("input", (event) => {
        if (!event.isComposing) TypeField();
    });
    typing.addEventListener("compositionend", TypeField);
    typing.addEventListener("keydown", (event) => {
        if (event.isComposing || event.key.length === 1 || event.key === "Unidentified" ||
            event.key === "Process")
            return;
        event.preventDefault();
        game.Type(event.key, event.code, Modifiers(event));
    });

    // At the title the keys are its menu's; after its choice, the key for the rest.
    keys.classList.add("title");
    game.addEventListener("typed", () => keys.classList.remove("title"));
    // A touch shows the keys on the screen; a click or touch anywhere but on them gives the game
    // the keyboard's keys again.
    if (window.matchMedia?.("(pointer: coarse)").matches) EnableTouch();
    document.addEventListener("pointerdown", (event) => {
        if (event.pointerType === "touch") EnableTouch();
        const onKeys = event.target.closest?.(".touch");
        if (game.state !== "ended" && !endedBox.contains(event.target) && !onKeys) canvas.focus();
    });
}
