// The dialog: a question with buttons, and an optional line of text. Answers { button, value },
// button null when Escape closes it.
const $ = (id) => document.getElementById(id);

export function Ask(text, buttons, input) {
    return new Promise((resolve) => {
        $("dialog-text").textContent = text;
        const field = $("dialog-input");
        field.hidden = input === undefined;
        field.value = input || "";
        const row = $("dialog-buttons");
        row.textContent = "";
        const done = (button) => {
            $("dialog").hidden = true;
            document.removeEventListener("keydown", escape, true);
            resolve({ button, value: field.value });
        };
        const escape = (e) => {
            if (e.key === "Escape") {
                e.preventDefault();
                done(null);
            }
        };
        document.addEventListener("keydown", escape, true);
        for (const label of buttons) {
            const b = document.createElement("button");
            b.textContent = label;
            b.addEventListener("click", () => done(label));
            row.append(b);
        }
        field.onkeydown = (e) => {
            if (e.key === "Enter") done(buttons[0]);
        };
        $("dialog").hidden = false;
        if (!field.hidden) {
            field.focus();
            field.select();
        } else
            row.firstChild.focus();
    });
}

export const Asking = () => !$("dialog").hidden;
