// IndexedDB as far as the editor's keeper uses it, in memory: databases with versions and
// object stores, transactions that see their own writes and commit them only when they
// complete (once no request is pending at the end of a task), each begun once those begun
// before it over any of its stores have ended (where either writes), as the browser orders
// them; values structured-cloned in and out. Hold() keeps every transaction from completing until
// the promise it returns is let go, as a slow disk would: a keep is then in flight for as long as a
// test likes.

const Later = (fn) => setTimeout(fn, 0);

class Request {
    constructor() {
        this.result = undefined;
        this.error = null;
        this.onsuccess = null;
        this.onerror = null;
    }
}

class Store {
    constructor(tx, name) {
        this.tx = tx;
        this.name = name;
    }
    get #data() {
        return this.tx.Data(this.name);
    }
    #Ask(fn) {
        return this.tx.Ask(fn);
    }
    get(key) {
        return this.#Ask(() => structuredClone(this.#data.get(key)));
    }
    getAll() {
        return this.#Ask(() => [...this.#Sorted()].map(([, v]) => structuredClone(v)));
    }
    getAllKeys() {
        return this.#Ask(() => [...this.#Sorted()].map(([k]) => k));
    }
    put(value, key) {
        this.tx.Writing();
        const copy = structuredClone(value);
        return this.#Ask(() => {
            this.#data.set(key, copy);
            return key;
        });
    }
    delete(key) {
        this.tx.Writing();
        return this.#Ask(() => {
            this.#data.delete(key);
        });
    }
    #Sorted() {
        return [...this.#data].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    }
}

class Transaction {
    constructor(db, names, mode) {
        this.db = db;
        this.names = names;
        this.mode = mode;
        this.pending = 0;
        this.ended = false;
        this.error = null;
        this.oncomplete = this.onerror = this.onabort = null;
        const factory = db.factory;
        const before = factory.live.filter(
            (t) => (t.mode === "readwrite" || mode === "readwrite") &&
                t.names.some((n) => names.includes(n)));
        this.ended_ = new Promise((r) => {
            this.finish = r;
        });
        factory.live.push(this);
        this.ended_.then(() => {
            factory.live = factory.live.filter((t) => t !== this);
        });
        this.ready = Promise.all(before.map((t) => t.ended_)).then(() => {
            this.staged = new Map(names.map((n) => [n, new Map(db.stores.get(n))]));
            Later(() => this.#MaybeEnd());
        });
    }
    objectStore(name) {
        if (!this.names.includes(name))
            throw new DOMException("No such store in the transaction", "NotFoundError");
        return new Store(this, name);
    }
    Data(name) {
        return this.staged.get(name);
    }
    Writing() {
        if (this.mode !== "readwrite")
            throw new DOMException("A read-only transaction", "ReadOnlyError");
    }
    Ask(fn) {
        if (this.ended)
            throw new DOMException("The transaction has ended", "TransactionInactiveError");
        const r = new Request();
        ++this.pending;
        this.ready.then(() => Later(() => {
                            if (this.ended) return;
                            r.result = fn();
                            r.onsuccess?.({ target: r });
                            --this.pending;
                            Later(() => this.#MaybeEnd());
                        }));
        return r;
    }
    abort() {
        if (this.ended) throw new DOMException("The transaction has ended", "InvalidStateError");
        this.ended = true;
        this.error = null;
        this.ready.then(() => this.finish());
        Later(() => this.onabort?.());
    }
    async #MaybeEnd() {
        if (this.ended || this.pending) return;
        this.ended = true;
        await this.db.factory.gate;
        if (this.mode === "readwrite")
            for (const [n, data] of this.staged) this.db.stores.set(n, data);
        this.finish();
        this.oncomplete?.();
    }
}

class Connection {
    constructor(factory, db) {
        this.factory = factory;
        this.stores = db.stores;
        this.onversionchange = null;
        this.objectStoreNames = { contains: (n) => db.stores.has(n) };
        this.version = db.version;
    }
    createObjectStore(name) {
        this.stores.set(name, new Map());
    }
    transaction(names, mode = "readonly") {
        for (const n of names)
            if (!this.stores.has(n)) throw new DOMException("No such store: " + n, "NotFoundError");
        return new Transaction(this, names, mode);
    }
    close() {}
}

export class FakeIndexedDB {
    constructor() {
        this.dbs = new Map();  // name: { version, stores: Map(name: Map) }
        this.gate = null;
        this.live = [];  // the transactions begun and not ended
    }
    open(name, version = 1) {
        const r = new Request();
        Later(() => {
            let db = this.dbs.get(name);
            if (!db) this.dbs.set(name, (db = { version: 0, stores: new Map() }));
            const old = db.version;
            r.result = new Connection(this, db);
            if (version > old) {
                db.version = version;
                r.onupgradeneeded?.({ oldVersion: old, newVersion: version });
            }
            r.result.version = db.version;
            r.onsuccess?.({ target: r });
        });
        return r;
    }
    // The stores of a database as they stand (committed), to look into or spoil by hand.
    Store(name, db = "lairs-editor") {
        return this.dbs.get(db).stores.get(name);
    }
    Hold() {
        let release;
        this.gate = new Promise((r) => {
            release = r;
        });
        return () => {
            this.gate = null;
            release();
        };
    }
}

// localStorage, in memory.
export class FakeStorage {
    constructor() {
        this.map = new Map();
    }
    getItem(k) {
        return this.map.has(k) ? this.map.get(k) : null;
    }
    setItem(k, v) {
        this.map.set(k, String(v));
    }
    removeItem(k) {
        this.map.delete(k);
    }
}
