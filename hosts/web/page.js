// The page around the machine (built into tegn.js ahead of the machine's
// code): the screen on a canvas, keys from the page, the bell, the program's
// folder kept in the browser's IndexedDB, fonts opened from and saved to the
// user's disk, the runs' journals and their resume, and the program's end.
// window.tegn tells how the run stands.
var tegnPage = (function () {
  'use strict';
  var Folder = '/tegn';
  var MaxQueued = 1024;       // keys typed ahead beyond this are dropped, with the bell
  var MaxFontBytes = 1 << 20; // no font the editor reads is near this size
  var StartFonts = ['8x8font.SET', 'normal.set'];  // what the program reads at its start
  var Pad = 12, Gap = 16, PanelWidth = 220;        // the page's margins, as index.html lays it out

  var keys = [];             // tokens (hosts/web/webkeys.h) not yet taken
  var wake = null;           // resolves the program's wait for a key
  var wakeTimer = 0;
  var altCode = null;        // digits typed on the keypad with Alt held
  var dropping = false;      // keys are being dropped: the queue is full
  var audio = null;
  var ended = false;
  var links = [];            // object URLs of the download list
  var keyAt = null;          // the key the program works on, until the canvas changes
  var takenAt = null;        // the key the program works on, until it waits again

  var state = {
    started: false,          // the program has begun
    waiting: false,          // it waits for a key and none is queued
    ended: false,
    exitStatus: null,
    console: '',
    bells: 0,                // the machine's bells
    pageBells: 0,            // the page's own (keys dropped)
    draws: 0,
    menuDrawnMs: null,       // page load to the first wait for a key, the menu drawn
    keyToCanvasMs: [],       // key event to the canvas updated, per key that changed it
    keyToWaitMs: [],         // key event to the program waiting again, per key
    saves: 0,
    note: '',                // what the last undo or redo did
    message: '',             // the page's last message
    files: [],               // the fonts of the stored folder, as listed
    preview: '',             // the font the preview line is set in, once its FontFace loaded
    kept: null,              // the folder is kept in IndexedDB (null until known)
    scale: 0,                // device pixels per machine pixel
    layout: '',              // 'beside' or 'below': where the panel is
    restore: false,          // the page offers to restore the shipped fonts
    journal: { name: null, unstored: 0, stores: 0 },  // this run's journal: bytes not yet stored, stores made
    resume: { runs: [], line: '', resumed: null }     // the runs offered, the notice's line, the run resumed
  };
  window.tegn = state;

  function $(id) { return document.getElementById(id); }
  var canvas, ctx;

  function say(text) {
    state.message = text;
    var m = $('message');
    if (m) m.textContent = text;
  }

  // ---- The screen ----

  // The largest whole number of device pixels per machine pixel at which the
  // canvas fits the window with the panel beside it, or when the window is
  // too narrow for that, below it; a window too small for one device pixel a
  // machine pixel shows the canvas whole, scaled down. ?scale=N chooses one.
  function fit() {
    if (!canvas || !canvas.width) return;
    var ratio = window.devicePixelRatio || 1;
    fittedRatio = ratio;
    var asked = parseInt(new URLSearchParams(location.search).get('scale'), 10);
    var width = document.documentElement.clientWidth, height = window.innerHeight - 2 * Pad;
    var beside = Math.min((width - 2 * Pad - Gap - PanelWidth) * ratio / canvas.width, height * ratio / canvas.height);
    var below = Math.min((width - 2 * Pad) * ratio / canvas.width, height * ratio / canvas.height);
    var narrow = beside < 1;
    var scale = asked > 0 ? asked : Math.floor(narrow ? below : beside);
    if (!(scale >= 1)) scale = below;  // smaller than one device pixel each: the whole screen, scaled down
    state.scale = scale;
    state.layout = narrow ? 'below' : 'beside';
    $('main').className = state.layout;
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }

  // A change of the device pixel ratio alone (a zoom, another screen) is no
  // resize: it is watched for by its own query, and by the canvas's size in
  // device pixels where the browser tells that.
  var fittedRatio = 0;
  function watchRatio() {
    var ratio = window.devicePixelRatio || 1;
    if (!window.matchMedia) return;
    var query = window.matchMedia('(resolution: ' + ratio + 'dppx)');
    var changed = function () {
      if (query.removeEventListener) query.removeEventListener('change', changed);
      fit();
      watchRatio();
    };
    if (query.addEventListener) query.addEventListener('change', changed);
  }
  function watchDevicePixels() {
    if (typeof ResizeObserver !== 'function') return;
    var observer = new ResizeObserver(function () {
      if ((window.devicePixelRatio || 1) !== fittedRatio) fit();
    });
    try {
      observer.observe(canvas, { box: 'device-pixel-content-box' });
    } catch (e) {
      observer.observe(canvas);
    }
  }

  // Rows [top, bottom) of the picture at ptr in the machine's memory. A
  // ratio changed unannounced is also found here.
  function draw(ptr, width, height, top, bottom) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fit();
    } else if ((window.devicePixelRatio || 1) !== fittedRatio) {
      fit();
    }
    var picture = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4), width, height);
    ctx.putImageData(picture, 0, 0, 0, top, width, bottom - top);
    state.draws++;
    if (keyAt !== null) {
      state.keyToCanvasMs.push(performance.now() - keyAt);
      keyAt = null;
    }
  }

  // ---- Keys ----

  var Named = {
    Enter: 'Enter', Escape: 'Esc', Tab: 'Tab', Backspace: 'Backspace',
    ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
    Home: 'Home', End: 'End', PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del'
  };

  // Ctrl-Break always reaches the program, however many keys wait before it.
  function give(token) {
    if (ended) return;
    if (keys.length >= MaxQueued && token !== 'Ctrl-Break') {
      if (!dropping) {
        dropping = true;
        ring(1);
        say('The program is ' + MaxQueued + ' keys behind: the keys typed since were dropped.');
      }
      return;
    }
    keys.push({ token: token, at: performance.now() });
    state.waiting = false;
    if (wake) {
      var w = wake;
      wake = null;
      clearTimeout(wakeTimer);
      w();
    }
  }

  // The key of a keydown event as the window host reads it, or null.
  function tokenOf(e) {
    var altGr = e.getModifierState && e.getModifierState('AltGraph');
    var ctrl = e.ctrlKey && !altGr;
    // Ctrl+Pause is the break key; keyboards without Pause have Ctrl+F12.
    if (e.ctrlKey && (e.code === 'F12' || e.code === 'Pause' || e.key === 'Pause' || e.key === 'Cancel'))
      return 'Ctrl-Break';
    if (e.altKey && !altGr && /^Numpad[0-9]$/.test(e.code)) {
      altCode = ((altCode || 0) * 10 + Number(e.code.slice(6))) % 1000;
      return '';
    }
    // The host's rewind: Alt+Backspace undoes, Alt+Shift+Backspace or F12 redoes.
    if (e.altKey && !ctrl && e.key === 'Backspace') return e.shiftKey ? 'Redo' : 'Undo';
    if (!e.ctrlKey && !e.altKey && e.key === 'F12') return 'Redo';
    if (Named[e.key]) return Named[e.key];
    if (/^F([1-9]|10)$/.test(e.key)) return e.key;
    if (ctrl && !e.altKey) {
      // Ctrl with a letter of the layout; on layouts without Latin letters, the key's place.
      if (/^[a-zA-Z]$/.test(e.key)) return 'Ctrl-' + e.key.toUpperCase();
      var m = /^Key([A-Z])$/.exec(e.code);
      return m ? 'Ctrl-' + m[1] : null;
    }
    if (e.altKey && !altGr) return null;  // Alt with a key types no character
    if (Array.from(e.key).length === 1) return "'" + e.key;
    return null;
  }

  function onKeyDown(e) {
    if (e.target && e.target.tagName === 'INPUT') return;
    var token = tokenOf(e);
    if (token === null) return;
    e.preventDefault();
    if (audio === null) startAudio();
    if (token) give(token);
  }

  function onKeyUp(e) {
    if (e.key !== 'Alt' || altCode === null) return;
    var code = altCode % 256;
    altCode = null;
    if (code !== 0) give('Alt-' + code);
  }

  function nextKey(buffer, size) {
    touchJournal();
    var k = keys.shift();
    if (!k) return 0;
    keyAt = takenAt = k.at;
    stringToUTF8(k.token, buffer, size);
    return lengthBytesUTF8(k.token);
  }

  function waitForKey(timeoutMs) {
    touchJournal();
    if ((window.devicePixelRatio || 1) !== fittedRatio) fit();
    keyAt = null;  // a key that changed nothing on the screen
    if (takenAt !== null) {
      state.keyToWaitMs.push(performance.now() - takenAt);
      takenAt = null;
    }
    if (state.menuDrawnMs === null) state.menuDrawnMs = performance.now();
    if (!keys.length) dropping = false;  // the program has caught up
    return new Promise(function (resolve) {
      if (keys.length) return resolve();
      state.waiting = true;
      wake = resolve;
      if (timeoutMs >= 0) wakeTimer = setTimeout(function () { wake = null; resolve(); }, timeoutMs);
    });
  }

  // ---- The bell ----

  function startAudio() {
    var A = window.AudioContext || window.webkitAudioContext;
    audio = A ? new A() : false;
  }

  function sound(count) {
    if (!audio) return;
    if (audio.state === 'suspended') audio.resume();
    var t = audio.currentTime;
    for (var i = 0; i < Math.min(count, 4); i++) {
      var osc = audio.createOscillator(), gain = audio.createGain();
      osc.type = 'square';
      osc.frequency.value = 880;
      gain.gain.value = 0.08;
      osc.connect(gain);
      gain.connect(audio.destination);
      osc.start(t + i * 0.15);
      osc.stop(t + i * 0.15 + 0.1);
    }
  }

  function beep(count) {
    state.bells += count;
    sound(count);
  }

  function ring(count) {
    state.pageBells += count;
    sound(count);
  }

  // ---- The host's rules (openrules.h), asked of the machine's code ----

  var encoder = new TextEncoder();

  // Puts texts and bytes into the host's buffer; the size of the first.
  function hand(first, rest) {
    var a = encoder.encode(first), total = a.length + rest.length;
    var at = _tegn_bytes(total);
    HEAPU8.set(a, at);
    HEAPU8.set(rest, at + a.length);
    return a.length;
  }

  // Why "Open…" does not copy the file name with bytes into the folder, or ''.
  // Every format that "Open…" takes is decided here.
  function openProblem(name, bytes) {
    return UTF8ToString(_tegn_open_problem(hand(name, bytes)));
  }

  function startFontProblem(name, bytes) {
    return UTF8ToString(_tegn_start_font_problem(hand(name, bytes)));
  }

  // The font file name with bytes as a TrueType font (ttf) or a BDF: a copy
  // of its bytes, or null when it cannot be.
  function fontAs(name, bytes, ttf) {
    var at = _tegn_font_as(hand(name, bytes), ttf ? 1 : 0), size = _tegn_made_size();
    return size ? HEAPU8.slice(at, at + size) : null;
  }

  function sameFileName(a, b) {
    return a === b || _tegn_same_file_name(hand(a, encoder.encode(b))) !== 0;
  }

  // ---- The stored folder ----
  //
  // The folder is one per origin, shared by every tab of it. IndexedDB holds
  // it as emscripten's IDBFS held it (database "/tegn", store FILE_DATA, a
  // record {timestamp, mode, contents} under "/tegn/NAME"), so that a folder
  // kept by an earlier page is found. A page writes only the files it changed
  // itself, each change in one transaction, and tells the other tabs, which
  // read the files again: the later of two saves of a font wins whole.
  // Temporaries never go into the store: a save is stored when it has
  // replaced its file, so a crash leaves either the old font or the new.
  var DbName = '/tegn', StoreName = 'FILE_DATA', DbVersion = 21;
  var AnswerMs = 15000;      // a store that has not answered by then has failed
  var FileMode = 33188;      // a regular file, rw-r--r--
  var pageId = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var db = null;             // the open database; null when the browser keeps nothing
  var stored = new Map();    // name -> bytes: the folder as stored, as this page knows it
  var pending = new Map();   // name -> bytes this page is storing
  var queue = Promise.resolve();  // this page's storage work, one piece at a time
  var channel = null;

  function keyOf(name) { return Folder + '/' + name; }

  // A save's temporary (".NAME.tegn-PID-XXXXXX") or an earlier page's
  // half-opened file (".NAME.part").
  function isTemporary(name) {
    return /^\..*\.tegn-[0-9]+-[A-Za-z0-9]{6}$/.test(name) || /^\..+\.part$/.test(name);
  }

  function storageProblem(e) {
    if (e && (e.name === 'QuotaExceededError' || /quota/i.test(String(e.message)))) return 'the browser\'s storage is full';
    return 'the browser\'s storage failed (' + (e && (e.message || e.name) || e) + ')';
  }

  function later(f) { queue = queue.then(f, f); return queue; }

  function openDb() {
    return new Promise(function (resolve, reject) {
      var timer = setTimeout(function () { reject(new Error('it did not answer')); }, AnswerMs);
      var req;
      try {
        req = indexedDB.open(DbName, DbVersion);
      } catch (e) {
        clearTimeout(timer);
        return reject(e);
      }
      req.onupgradeneeded = function () {
        var d = req.result;
        var s = d.objectStoreNames.contains(StoreName) ? req.transaction.objectStore(StoreName)
                                                        : d.createObjectStore(StoreName);
        if (!s.indexNames.contains('timestamp')) s.createIndex('timestamp', 'timestamp', { unique: false });
      };
      req.onsuccess = function () {
        clearTimeout(timer);
        var d = req.result;
        d.onversionchange = function () { d.close(); db = null; say('Another page changed the folder\'s form: reload this page.'); };
        resolve(d);
      };
      req.onerror = function (e) {
        clearTimeout(timer);
        if (e && e.preventDefault) e.preventDefault();
        reject(req.error);
      };
      req.onblocked = function () { say('The folder waits for another tab of this page to close.'); };
    });
  }

  // One transaction: body(store) makes its requests and returns the result,
  // which comes when the transaction has committed. Any request's error, an
  // abort, an exception or no answer in time fails the whole, and nothing of
  // it is stored.
  function transact(mode, body, durability) {
    return new Promise(function (resolve, reject) {
      if (!db) return reject(new Error('the browser keeps no folder for this page'));
      var tx = null, result, settled = false, timer = 0;
      function fail(e) {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        try { if (tx) tx.abort(); } catch (ignored) { /* already ended */ }
        reject(e);
      }
      try {
        tx = durability ? db.transaction([StoreName], mode, { durability: durability })
                        : db.transaction([StoreName], mode);
        tx.oncomplete = function () {
          if (settled) return;
          settled = true;
          clearTimeout(timer);
          resolve(result);
        };
        tx.onabort = function () { fail(tx.error || new Error('the transaction was aborted')); };
        tx.onerror = function () { /* the abort that follows tells */ };
        result = body(tx.objectStore(StoreName));
      } catch (e) {
        return fail(e);
      }
      timer = setTimeout(function () { fail(new Error('it did not answer')); }, AnswerMs);
    });
  }

  function bytesOf(record) {
    if (!record || record.contents == null || (record.mode & 61440) !== 32768) return null;
    return record.contents instanceof Uint8Array ? record.contents : new Uint8Array(record.contents);
  }

  // Every file of the stored folder; the pieces of the journals go to pieces.
  function readAll(pieces) {
    return transact('readonly', function (store) {
      var files = new Map();
      var req = store.openCursor();
      req.onsuccess = function () {
        var c = req.result;
        if (!c) return;
        var key = String(c.key);
        var name = key.slice(Folder.length + 1);
        var bytes = bytesOf(c.value);
        if (key.indexOf(Folder + '/') === 0 && name && name.indexOf('/') < 0 && bytes) files.set(name, bytes);
        else if (key.indexOf(JournalDir + '/') === 0 && bytes) journalPiece(key, bytes, pieces);
        c.continue();
      };
      return files;
    });
  }

  // Stores these files whole (and removes these names) in one transaction,
  // then tells the other tabs.
  function store(files, removes) {
    return transact('readwrite', function (s) {
      files.forEach(function (f) { s.put({ timestamp: new Date(), mode: FileMode, contents: f.bytes }, keyOf(f.name)); });
      removes.forEach(function (name) { s.delete(keyOf(name)); });
    }).then(function () {
      files.forEach(function (f) { stored.set(f.name, f.bytes); });
      removes.forEach(function (name) { stored.delete(name); });
      try {
        if (channel) channel.postMessage({ from: pageId, names: files.map(function (f) { return f.name; }).concat(removes) });
      } catch (e) {
        say('The other tabs could not be told of ' + files.map(function (f) { return f.name; }).join(', ') + ': ' + e);
      }
    });
  }

  function same(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  function localFile(name) {
    try {
      var path = keyOf(name);
      return FS.isFile(FS.stat(path).mode) ? FS.readFile(path) : null;
    } catch (e) {
      return null;
    }
  }

  function putLocal(name, bytes) {
    if (bytes) FS.writeFile(keyOf(name), bytes);
    else if (localFile(name)) FS.unlink(keyOf(name));
  }

  // The files of the folder in memory that this page changed: what the
  // program saved since it last stored, no temporary.
  function changedHere() {
    var out = [];
    FS.readdir(Folder).forEach(function (name) {
      if (name === '.' || name === '..' || isTemporary(name)) return;
      var bytes = localFile(name);
      var known = pending.has(name) ? pending.get(name) : stored.get(name);
      if (bytes && !same(bytes, known)) out.push({ name: name, bytes: bytes });
    });
    return out;
  }

  // A sync of a file or of the folder (the program's fsync): stores what the
  // program changed. When it cannot be stored, the folder in memory goes
  // back to what is stored, the sync fails (so does the save, with the
  // bell) and the page says why.
  function keepChanges(done) {
    var journal = storeJournals();  // first: no font is stored newer than the keys that made it
    var files = changedHere();
    if (!files.length) return journal.then(function () { done(null); });
    if (!db) {
      files.forEach(function (f) { stored.set(f.name, f.bytes); });
      listFiles();
      return done(null);
    }
    files.forEach(function (f) { pending.set(f.name, f.bytes); });
    var temporaries = Array.from(stored.keys()).filter(isTemporary);
    later(function () { return store(files, temporaries); }).then(function () {
      files.forEach(function (f) { if (pending.get(f.name) === f.bytes) pending.delete(f.name); });
      listFiles();
      done(null);
    }, function (e) {
      files.forEach(function (f) {
        if (pending.get(f.name) !== f.bytes) return;
        pending.delete(f.name);
        putLocal(f.name, stored.get(f.name) || null);
      });
      say(files.map(function (f) { return f.name; }).join(', ') + ' could not be kept: ' + storageProblem(e) + '.');
      listFiles();
      done(e);
      // What another tab stored meanwhile, passed by while this store was under way.
      if (db) follow(files.map(function (f) { return f.name; }));
    });
  }

  // Another tab stored these names: the folder in memory and the list follow
  // what is stored now. A file this page is storing itself is left: its own
  // store is the later one.
  function follow(names) {
    later(function () {
      return transact('readonly', function (s) {
        var got = new Map();
        names.forEach(function (name) {
          var req = s.get(keyOf(name));
          req.onsuccess = function () { got.set(name, bytesOf(req.result)); };
        });
        return got;
      });
    }).then(function (got) {
      var changed = [];
      got.forEach(function (bytes, name) {
        if (pending.has(name)) return;
        if (bytes) stored.set(name, bytes);
        else stored.delete(name);
        if (isTemporary(name)) return;
        if (!same(localFile(name), bytes)) {
          putLocal(name, bytes);
          if (bytes) changed.push(name);
        }
      });
      listFiles();
      if (changed.length) say(changed.join(', ') + (changed.length > 1 ? ' were' : ' was') + ' changed in another tab.');
    }, function (e) {
      say('What another tab changed could not be read: ' + storageProblem(e) + '.');
    });
  }

  // The emscripten file system for the folder: MEMFS, with the sync that
  // stores what this page changed.
  var FolderFS = {
    mount: function (mount) { return MEMFS.mount(mount); },
    syncfs: function (mount, populate, done) { keepChanges(done); }
  };

  // While the folder is read at the start, the page's event loop keeps
  // turning (messages, not timers): a browser that runs the page on virtual
  // time, as a headless screenshot does, would otherwise take its picture
  // before the storage has answered and the program has drawn.
  function keepTurning(until) {
    var port = new MessageChannel();
    port.port1.onmessage = function () { if (!until()) port.port2.postMessage(0); };
    port.port2.postMessage(0);
  }

  // The folder in memory from the stored one; stored temporaries removed.
  function populate() {
    var pieces = new Map();
    FS.mkdir(Folder);
    FS.mount(FolderFS, {}, Folder);
    if (!window.indexedDB) return Promise.reject(new Error('this browser has no IndexedDB'));
    return openDb().then(function (d) {
      db = d;
      return readAll(pieces);
    }).then(function (files) {
      var temporaries = [];
      files.forEach(function (bytes, name) {
        if (isTemporary(name)) return temporaries.push(name);
        stored.set(name, bytes);
        FS.writeFile(keyOf(name), bytes);
      });
      if (typeof BroadcastChannel === 'function') {
        channel = new BroadcastChannel('tegn-folder');
        channel.onmessage = function (e) {
          if (e.data && e.data.from !== pageId && Array.isArray(e.data.names)) follow(e.data.names);
        };
      }
      if (typeof BroadcastChannel === 'function') {
        journalChannel = new BroadcastChannel('tegn-journals');
        journalChannel.onmessage = function (e) {
          if (e.data && e.data.ask) journalChannel.postMessage({ answer: e.data.ask, writing: Array.from(held.keys()) });
        };
      }
      if (temporaries.length)
        later(function () { return store([], temporaries); }).catch(function (e) {
          say('What an unfinished save left could not be removed: ' + storageProblem(e) + '.');
        });
      return loadJournals(pieces);
    });
  }

  // ---- The journals ----
  //
  // Each run writes its journal into the folder in memory (.tegn-journal/NAME,
  // hosts/core/journal.h). The page stores what is new of it at most JournalDelay
  // ms after it was written, as a piece under ".tegn-journal/NAME/OFFSET"
  // (the offset in ten digits) in one transaction, so that a burst of keys
  // costs one write and what is stored is never written again; a journal
  // resumed (its torn tail cut) is stored anew, whole. Earlier pages read no
  // name with a "/" in it. A tab holds a lock (Web Locks) on each journal it
  // writes, from its start or from the moment the user chose to resume it;
  // another tab neither offers, nor resumes, nor removes a journal locked,
  // and a closed tab's locks go with it. Without Web Locks (a page that is
  // not in a secure context) the tabs are asked over a BroadcastChannel which
  // journals they write, which leaves two tabs that ask at the same moment
  // free to take the same run.
  var JournalDir = Folder + '/.tegn-journal', JournalDelay = 250, AskMs = 150, LockPrefix = 'tegn-journal ';
  var MaxPieces = 64;        // a journal read in more pieces is stored anew in one
  var journals = new Map();  // name -> { stored, own, locked, whole, closing, compact }
  var held = new Map();      // name -> releases this page's lock on it
  var journalChannel = null;
  var journalTimer = 0;
  var journalTold = false;   // a failed store was said
  var chosen = '';           // the run the user chose to resume

  function journalPath(name) { return JournalDir + '/' + name; }

  function piecesOf(name) { return IDBKeyRange.bound(journalPath(name) + '/', journalPath(name) + '/\uffff'); }

  function journalPiece(key, bytes, pieces) {
    var m = /^([^/]+\.journal)\/(\d{10})$/.exec(key.slice(JournalDir.length + 1));
    if (!m) return;
    if (!pieces.has(m[1])) pieces.set(m[1], []);
    pieces.get(m[1]).push({ at: Number(m[2]), bytes: bytes });
  }

  function journalNode(name) {
    try {
      var node = FS.lookupPath(journalPath(name)).node;
      return FS.isFile(node.mode) ? node : null;
    } catch (e) {
      return null;
    }
  }

  // The journals other tabs write now.
  function liveJournals() {
    if (navigator.locks && navigator.locks.query)
      return navigator.locks.query().then(function (s) {
        return new Set(s.held.map(function (l) { return l.name; }).filter(function (n) {
          return n.indexOf(LockPrefix) === 0;
        }).map(function (n) { return n.slice(LockPrefix.length); }));
      }, function () { return new Set(); });
    return new Promise(function (resolve) {
      var live = new Set(), ask = Math.random().toString(36).slice(2);
      if (!journalChannel) return resolve(live);
      var listen = function (e) {
        if (e.data && e.data.answer === ask && Array.isArray(e.data.writing)) e.data.writing.forEach(function (n) { live.add(n); });
      };
      journalChannel.addEventListener('message', listen);
      journalChannel.postMessage({ ask: ask });
      setTimeout(function () { journalChannel.removeEventListener('message', listen); resolve(live); }, AskMs);
    });
  }

  // Takes the journal for this page, unless another tab has it.
  function hold(name) {
    if (held.has(name)) return Promise.resolve(true);
    if (navigator.locks && navigator.locks.request)
      return new Promise(function (resolve) {
        navigator.locks.request(LockPrefix + name, { ifAvailable: true }, function (lock) {
          if (!lock) return resolve(false);
          return new Promise(function (release) {
            held.set(name, release);
            resolve(true);
          });
        }).catch(function () { resolve(false); });
      });
    return liveJournals().then(function (live) {
      if (live.has(name) || held.has(name)) return false;
      held.set(name, function () {});
      return true;
    });
  }

  function letGo(name) {
    var release = held.get(name);
    held.delete(name);
    if (release) release();
  }

  // The stored journals no other tab writes, into the folder in memory: the
  // pieces in order, up to the first one missing.
  function loadJournals(pieces) {
    if (!pieces.size) return Promise.resolve();
    return liveJournals().then(function (live) {
      pieces.forEach(function (list, name) {
        if (live.has(name)) return;
        list.sort(function (a, b) { return a.at - b.at; });
        var parts = [], size = 0;
        for (var i = 0; i < list.length && list[i].at <= size; i++) {
          if (list[i].at < size) continue;  // left by an earlier form of the journal
          parts.push(list[i].bytes);
          size += list[i].bytes.length;
        }
        var bytes = new Uint8Array(size), at = 0;
        parts.forEach(function (p) { bytes.set(p, at); at += p.length; });
        if (!FS.analyzePath(JournalDir).exists) FS.mkdir(JournalDir);
        FS.writeFile(journalPath(name), bytes);
        journals.set(name, { stored: size, own: false, locked: false, whole: false, closing: false,
                             compact: list.length > MaxPieces });
      });
    });
  }

  // Removes a journal this page does not write (bytes null), or stores it
  // anew in one piece, under its lock: not when another tab has taken it
  // meanwhile.
  function redoJournal(name, bytes) {
    return hold(name).then(function (ok) {
      if (!ok) return journals.delete(name);
      return transact('readwrite', function (s) {
        s.delete(piecesOf(name));
        if (bytes) s.put({ timestamp: new Date(), mode: FileMode, contents: bytes }, journalPath(name) + '/0000000000');
      }, 'strict').then(function () {
        if (bytes) journals.get(name).compact = false;
        else journals.delete(name);
        letGo(name);
      }, function (e) {
        letGo(name);
        throw e;
      });
    });
  }

  function unstored() {
    var n = 0;
    journals.forEach(function (j, name) {
      if (!j.own) return;
      var node = journalNode(name);
      n += j.whole ? 1 : Math.abs((node ? node.usedBytes : 0) - j.stored);
    });
    return n;
  }

  // Stores what is new of this page's journals, removes those gone from the
  // folder in memory; never fails (a store that failed is said once and
  // tried again with the next key).
  function storeJournals() {
    clearTimeout(journalTimer);
    journalTimer = 0;
    if (!db) return Promise.resolve();
    return later(function () {
      var puts = [], gone = [], drops = [];
      journals.forEach(function (j, name) {
        var node = journalNode(name);
        if (!j.own) {
          if (!node) drops.push(redoJournal(name, null));
          else if (j.compact) drops.push(redoJournal(name, node.contents.slice(0, node.usedBytes)));
          return;
        }
        if (!j.locked) return;
        if (!node) return gone.push(name);
        var size = node.usedBytes, whole = j.whole || size < j.stored;
        if (!whole && size === j.stored) return;
        var from = whole ? 0 : j.stored;
        puts.push({ name: name, j: j, whole: whole, at: from, size: size, bytes: node.contents.slice(from, size) });
      });
      var work = !puts.length && !gone.length ? Promise.resolve() : transact('readwrite', function (s) {
        gone.forEach(function (name) { s.delete(piecesOf(name)); });
        puts.forEach(function (p) {
          if (p.whole) s.delete(piecesOf(p.name));
          var key = journalPath(p.name) + '/' + String(p.at).padStart(10, '0');
          s.put({ timestamp: new Date(), mode: FileMode, contents: p.bytes }, key);
        });
      }, 'strict').then(function () {
        puts.forEach(function (p) {
          p.j.stored = p.size;
          p.j.whole = false;
        });
        gone.forEach(function (name) {
          journals.delete(name);
          letGo(name);
        });
        if (puts.length) state.journal.stores++;
        journalTold = false;
      });
      return Promise.all(drops.concat([work])).then(null, function (e) {
        if (!journalTold) say('The journal of this run could not be kept: ' + storageProblem(e) + '.');
        journalTold = true;
      }).then(function () {
        journals.forEach(function (j, name) {
          if (!j.closing || !journals.has(name)) return;
          j.own = j.closing = false;
          letGo(name);
        });
        state.journal.unstored = unstored();
      });
    });
  }

  // The program has written to its journal, maybe: a store is due within JournalDelay.
  function touchJournal() {
    state.journal.unstored = unstored();
    if (!journalTimer && state.journal.unstored) journalTimer = setTimeout(storeJournals, JournalDelay);
  }

  // The run's journal opened (a new one, or one resumed) or closed.
  function journal(path, open) {
    var name = path.slice(path.lastIndexOf('/') + 1), j = journals.get(name);
    if (open) {
      if (!j) journals.set(name, j = { stored: 0, own: true, locked: false, whole: false, closing: false });
      else j.whole = true;  // resumed: its torn tail was cut
      j.own = true;
      j.closing = false;
      state.journal.name = name;
      hold(name).then(function (ok) {
        j.locked = ok;
        if (!ok) say('Another tab writes the journal ' + name + ': this page stores none of it.');
        touchJournal();
      });
    } else if (j) {
      j.closing = true;
      storeJournals();
    }
  }

  // ---- Resume ----

  function resumeLine(text) {
    state.resume.line = text;
    $('resume-line').textContent = text;
  }

  // The runs the program offers (a name, a tab and what it was, a line each).
  function offer(text) {
    var runs = text.split('\n').filter(Boolean).map(function (l) {
      var tab = l.indexOf('\t');
      return { name: l.slice(0, tab), what: l.slice(tab + 1) };
    });
    state.resume.runs = runs.map(function (r) { return r.name; });
    storeJournals();  // those the program removed, as it read them, go from the store too
    if (!runs.length) return;
    var pick = $('resume-pick');
    pick.textContent = '';
    runs.forEach(function (r) {
      var o = document.createElement('option');
      o.value = r.name;
      o.textContent = r.what;
      pick.appendChild(o);
    });
    pick.hidden = runs.length < 2;
    resumeLine(runs.length === 1 ? 'An unsaved run can be resumed (' + runs[0].what + ').'
                                 : runs.length + ' unsaved runs can be resumed:');
    $('resume').hidden = false;
  }

  function resumeChosen() {
    var button = $('resume-go'), name = $('resume-pick').value;
    if (!name || ended) return;
    button.disabled = true;
    resumeLine('Resuming…');
    hold(name).then(function (ok) {
      if (!ok) {
        button.disabled = false;
        return resumeLine('That run is being resumed in another tab.');
      }
      chosen = name;
      give('Resume');
    });
  }

  function resumeChoice(buffer, size) {
    stringToUTF8(chosen, buffer, size);
    return lengthBytesUTF8(chosen);
  }

  // The program's answer to the run chosen: resumed (no line), or refused with a line.
  function resumeAnswer(name, line) {
    if (!line) {
      state.resume.resumed = name;
      resumeLine('');
      $('resume').hidden = true;
      return;
    }
    state.resume.resumed = null;
    if (!(journals.get(name) || {}).own) letGo(name);
    var pick = $('resume-pick');
    Array.from(pick.options).forEach(function (o) { if (o.value === name) o.remove(); });
    state.resume.runs = state.resume.runs.filter(function (n) { return n !== name; });
    pick.hidden = pick.options.length < 2;
    $('resume-go').disabled = !pick.options.length;
    $('resume-go').hidden = !pick.options.length;
    $('resume').hidden = false;
    resumeLine(line);
  }

  // ---- The list of fonts, from the stored folder ----

  function fontNames() {
    return Array.from(stored.keys()).filter(function (n) {
      return n[0] !== '.' && /\.(set|bdf|psfu?|yaff)$/i.test(n);
    }).sort();
  }

  function listFiles() {
    try {
      listFilesNow();
    } catch (e) {
      say('The list of fonts could not be made: ' + e);
    }
  }

  // A font the page edits where it stands (not a .set file).
  function isForeign(name) { return /\.(bdf|psfu?|yaff)$/i.test(name); }

  // A link that downloads the bytes as the file name; its URL is let go when the list is made again.
  function link(name, bytes, text) {
    var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    links.push(url);
    var a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.textContent = text;
    return a;
  }

  // The line of text set in the font last opened or saved, as a web font
  // made from its TrueType bytes.
  var previewed = null, previews = 0;
  function preview(name) {
    var bytes = stored.get(name), line = $('preview');
    if (!bytes || !line || !isForeign(name)) return;
    var ttf = fontAs(name, bytes, true);
    if (!ttf) return;
    var family = 'tegn-preview-' + (++previews);
    var face = new FontFace(family, ttf);
    face.load().then(function () {
      if (previewed) document.fonts.delete(previewed);
      document.fonts.add(face);
      previewed = face;
      line.style.fontFamily = '"' + family + '", monospace';
      line.hidden = false;
      state.preview = family;
    }, function (e) { say('The preview of ' + name + ' could not be made: ' + e); });
  }

  function listFilesNow() {
    links.forEach(URL.revokeObjectURL);
    links = [];
    var list = $('files');
    if (!list) return;
    list.textContent = '';
    state.files = fontNames();
    state.files.forEach(function (name) {
      var bytes = stored.get(name);
      var li = document.createElement('li');
      li.appendChild(link(name, bytes, name));
      li.appendChild(document.createTextNode(' ' + bytes.length + ' bytes'));
      if (isForeign(name)) {
        var stem = name.slice(0, name.lastIndexOf('.'));
        var ttf = fontAs(name, bytes, true), bdf = /\.bdf$/i.test(name) ? null : fontAs(name, bytes, false);
        if (ttf) { li.appendChild(document.createTextNode(' ')); li.appendChild(link(stem + '.ttf', ttf, 'as TTF')); }
        if (bdf) { li.appendChild(document.createTextNode(' ')); li.appendChild(link(stem + '.bdf', bdf, 'as BDF')); }
      }
      list.appendChild(li);
    });
  }

  // A save has replaced or made its file; the folder's sync before it has
  // stored it, or failed.
  function saved(path) {
    state.saves++;
    listFiles();
    if (path) preview(path.slice(path.lastIndexOf('/') + 1));
  }

  // The stored file that a name names, but for the case of its letters.
  function storedName(name) {
    if (stored.has(name)) return name;
    var names = Array.from(stored.keys());
    for (var i = 0; i < names.length; i++) if (!isTemporary(names[i]) && sameFileName(names[i], name)) return names[i];
    return null;
  }

  // Each file through the host's rules, asked before it replaces one of the
  // folder (also one whose name differs only in case, which keeps its name),
  // and copied only when it has been stored.
  function openFiles(files) {
    var chain = Promise.resolve(), added = [], skipped = [];
    Array.from(files).forEach(function (file) {
      chain = chain.then(function () {
        var name = file.name.normalize('NFC');
        if (file.size > MaxFontBytes) return skipped.push(name + ' (too large for a font)');
        return file.arrayBuffer().then(function (buf) {
          var bytes = new Uint8Array(buf);
          var problem = openProblem(name, bytes);
          if (problem) return skipped.push(name + ' (' + problem + ')');
          var existing = storedName(name), target = existing || name;
          if (existing && !confirm('Replace ' + existing + ' in the folder?'))
            return skipped.push(name + ' (' + existing + ' kept as it was)');
          pending.set(target, bytes);
          return later(function () { return store([{ name: target, bytes: bytes }], []); }).then(function () {
            if (pending.get(target) === bytes) pending.delete(target);
            putLocal(target, bytes);
            added.push(target === name ? name : name + ' as ' + target);
          }, function (e) {
            if (pending.get(target) === bytes) pending.delete(target);
            skipped.push(name + ' (could not be kept: ' + storageProblem(e) + ')');
          });
        });
      });
    });
    return chain.then(function () {
      listFiles();
      added.forEach(function (n) { if (isForeign(n)) preview(n); });
      say((added.length ? 'Copied into the folder: ' + added.join(', ') + '. ' : '') +
          (skipped.length ? 'Not copied: ' + skipped.join(', ') + '.' : ''));
    }, function (err) { say('Opening failed: ' + err); });
  }

  // ---- A start that failed for want of its fonts ----

  function startProblems() {
    var out = [];
    StartFonts.forEach(function (font) {
      var name = storedName(font);
      var problem = name ? startFontProblem(font, stored.get(name)) : 'it is not in the folder';
      if (problem) out.push({ font: font, name: name || font, problem: problem });
    });
    return out;
  }

  function offerRestore() {
    var problems = startProblems();
    if (!problems.length) return;
    state.restore = true;
    $('restore').hidden = false;
    say(problems.map(function (p) { return p.name + ': ' + p.problem; }).join('; ') + '.');
    $('restore').onclick = function () {
      this.disabled = true;
      var files = problems.map(function (p) { return { name: p.name, bytes: FS.readFile('/seed/' + p.font) }; });
      later(function () { return store(files, []); }).then(function () {
        location.reload();
      }, function (e) {
        $('restore').disabled = false;
        say('The shipped fonts could not be kept: ' + storageProblem(e) + '.');
      });
    };
  }

  // ---- The end ----

  function ended_(status, text) {
    ended = true;
    state.ended = true;
    state.waiting = false;
    state.exitStatus = status;
    state.console = text;
    $('status').textContent = 'tegn has ended with exit status ' + status + '.';
    $('console').textContent = text;
    $('end').hidden = false;
    $('break').disabled = true;
    $('resume-go').disabled = true;
    if (state.menuDrawnMs === null) offerRestore();
  }

  // ---- Start-up ----

  // The folder is read from IndexedDB while the machine's code compiles.
  Module.preInit = (Module.preInit || []).concat([function () {
    addRunDependency('tegn-folder');
    keepTurning(function () { return state.draws > 0 || ended; });
    populate().then(function () {
      state.kept = true;
    }, function (e) {
      state.kept = false;
      db = null;
      say('The folder is not kept in this browser (' + (e && (e.message || e.name) || e) +
          '): fonts saved last only until the page closes.');
    }).then(function () {
      listFiles();
      removeRunDependency('tegn-folder');
    });
  }]);
  Module.onRuntimeInitialized = function () { state.started = true; };
  Module.print = function (t) { console.log(t); };
  Module.printErr = function (t) { console.warn(t); };
  Module.onAbort = function (what) {
    ended = true;
    state.ended = true;
    state.waiting = false;
    $('status').textContent = 'tegn stopped: ' + what;
    $('end').hidden = false;
  };

  function setUp() {
    canvas = $('canvas');
    ctx = canvas.getContext('2d', { alpha: false });
    ctx.fillStyle = '#141414';  // the machine's dark pixels, until it draws
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('keyup', onKeyUp);
    window.addEventListener('resize', fit);
    watchRatio();
    fit();
    watchDevicePixels();
    $('break').addEventListener('click', function () { give('Ctrl-Break'); this.blur(); });
    $('open').addEventListener('click', function () { $('pick').click(); this.blur(); });
    $('pick').addEventListener('change', function () {
      openFiles(this.files).then(function () { $('pick').value = ''; });
    });
    $('again').addEventListener('click', function () { location.reload(); });
    $('resume-go').addEventListener('click', function () { resumeChosen(); this.blur(); });
    // What the run wrote last is stored as the page goes, as far as the browser lets it.
    window.addEventListener('pagehide', function () { storeJournals(); });
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
  else setUp();

  // What the machine calls: a fault of the page is told on the page and
  // never reaches the machine's run.
  function guarded(f) {
    return function () {
      try {
        return f.apply(null, arguments);
      } catch (e) {
        say('The page failed: ' + e);
        console.error(e);
      }
    };
  }
  // What the last undo or redo did, until the next key (empty: nothing).
  function note(text) {
    state.note = text;
    document.title = text ? 'tegn \u00B7 ' + text : 'tegn';
    say(text);
  }

  function id(buffer, size) {
    stringToUTF8(pageId, buffer, size);
    return lengthBytesUTF8(pageId);
  }

  return { draw: draw, nextKey: nextKey, waitForKey: waitForKey, beep: guarded(beep), saved: guarded(saved),
           ended: guarded(ended_), note: guarded(note), id: id, journal: guarded(journal), offer: guarded(offer),
           resumeChoice: resumeChoice, resumeAnswer: guarded(resumeAnswer) };
})();
