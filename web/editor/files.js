// Files: a level or picture file opened (picked or dropped), and saved back to the file it was
// opened from where the browser lets the page write it (the File System Access API), else as a
// download.

export function Download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
}

export const CanWrite = () => typeof window.showOpenFilePicker === "function";

// A file picked with the browser's own picker, with its handle to write it back: { file, handle },
// or null when the author cancels.
export async function PickFile() {
    try {
        const [handle] = await window.showOpenFilePicker({
            types: [{ description: "Lairs files", accept: { "text/plain": [".txt"] } }],
            excludeAcceptAllOption: false,
        });
        return { file: await handle.getFile(), handle };
    } catch (e) {
        if (e && e.name === "AbortError") return null;
        throw e;
    }
}

// Writes bytes over the file of the handle: true when written, false when the browser refused
// (the author said no, or the file cannot be written), with the reason.
export async function WriteBack(handle, bytes) {
    try {
        if (handle.queryPermission &&
            (await handle.queryPermission({ mode: "readwrite" })) !== "granted" &&
            (await handle.requestPermission({ mode: "readwrite" })) !== "granted")
            return { ok: false, why: "the browser was not allowed to write it" };
        const out = await handle.createWritable();
        await out.write(bytes);
        await out.close();
        return { ok: true };
    } catch (e) {
        return { ok: false, why: (e && e.message) || String(e) };
    }
}
