// The page around the machine (built into tegn.js ahead of the machine's
// code): the screen on a canvas, keys from the page, the bell, the program's
// folder kept in the browser's IndexedDB, fonts opened from and saved to the
// user's disk, and the program's end. window.tegn tells how the run stands.
var tegnPage = (function () {
  'use strict';
  var Folder = '/tegn';
  var MaxQueued = 1024;      // keys typed ahead beyond this are dropped
  var MaxFontBytes = 1 << 20; // no font the editor reads is near this size

  var keys = [];             // tokens (hosts/web/webkeys.h) not yet taken
  var wake = null;           // resolves the program's wait for a key
  var wakeTimer = 0;
  var altCode = null;        // digits typed on the keypad with Alt held
  var audio = null;
  var ended = false;
  var syncing = Promise.resolve();
  var links = [];            // object URLs of the download list
  var keyAt = null;          // the key the program works on, until the canvas changes
  var takenAt = null;        // the key the program works on, until it waits again

  var state = {
    started: false,          // the program has begun
    waiting: false,          // it waits for a key and none is queued
    ended: false,
    exitStatus: null,
    console: '',
    bells: 0,
    draws: 0,
    menuDrawnMs: null,       // page load to the first wait for a key, the menu drawn
    keyToCanvasMs: [],       // key event to the canvas updated, per key that changed it
    keyToWaitMs: [],         // key event to the program waiting again, per key
    saves: 0,
    note: '',                // what the last undo or redo did
    files: []
  };
  window.tegn = state;

  function $(id) { return document.getElementById(id); }
  var canvas, ctx;

  function say(text) {
    var m = $('message');
    if (m) m.textContent = text;
  }

  // ---- The screen ----

  // The largest whole number of device pixels per machine pixel that fits
  // the page; ?scale=N chooses one.
  function fit() {
    if (!canvas || !canvas.width) return;
    var ratio = window.devicePixelRatio || 1;
    var asked = parseInt(new URLSearchParams(location.search).get('scale'), 10);
    var scale = asked > 0 ? asked : 1;
    if (!(asked > 0)) {
      // The window less the margins and the list beside the canvas.
      var top = $('screen').getBoundingClientRect().top;
      var w = (document.documentElement.clientWidth - 24 - 16 - 220) * ratio;
      var h = (window.innerHeight - top - 12) * ratio;
      scale = Math.max(1, Math.floor(Math.min(w / canvas.width, h / canvas.height)));
    }
    canvas.style.width = (canvas.width * scale / ratio) + 'px';
    canvas.style.height = (canvas.height * scale / ratio) + 'px';
  }

  // Rows [top, bottom) of the picture at ptr in the machine's memory.
  function draw(ptr, width, height, top, bottom) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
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

  function give(token) {
    if (ended || keys.length >= MaxQueued) return;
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
    var k = keys.shift();
    if (!k) return 0;
    keyAt = takenAt = k.at;
    stringToUTF8(k.token, buffer, size);
    return lengthBytesUTF8(k.token);
  }

  function waitForKey(timeoutMs) {
    keyAt = null;  // a key that changed nothing on the screen
    if (takenAt !== null) {
      state.keyToWaitMs.push(performance.now() - takenAt);
      takenAt = null;
    }
    if (state.menuDrawnMs === null) {
      state.menuDrawnMs = performance.now();
      listFiles();
    }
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

  function beep(count) {
    state.bells += count;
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

  // ---- The program's folder ----

  // Writes the folder to IndexedDB, one write at a time.
  function persist() {
    syncing = syncing.then(function () {
      return new Promise(function (resolve) {
        FS.syncfs(false, function (err) {
          if (err) say('The folder could not be kept in this browser: ' + err);
          resolve();
        });
      });
    });
    return syncing;
  }

  function fontNames() {
    return FS.readdir(Folder).filter(function (n) {
      return n[0] !== '.' && /\.set$/i.test(n) && FS.isFile(FS.stat(Folder + '/' + n).mode);
    }).sort();
  }

  function listFiles() {
    try {
      listFilesNow();
    } catch (e) {
      say('The list of fonts could not be made: ' + e);
    }
  }

  function listFilesNow() {
    links.forEach(URL.revokeObjectURL);
    links = [];
    var list = $('files');
    list.textContent = '';
    state.files = fontNames();
    state.files.forEach(function (name) {
      var bytes = FS.readFile(Folder + '/' + name);
      var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      links.push(url);
      var a = document.createElement('a');
      a.href = url;
      a.download = name;
      a.textContent = name;
      var li = document.createElement('li');
      li.appendChild(a);
      li.appendChild(document.createTextNode(' ' + bytes.length + ' bytes'));
      list.appendChild(li);
    });
  }

  // A save has completed; its fsync has already written the folder to
  // IndexedDB (emscripten's fsync waits for that).
  function saved() {
    state.saves++;
    listFiles();
  }

  // A name the editor can be given: one file of its folder.
  function goodName(name) {
    return name.length > 0 && name.length <= 64 && name[0] !== '.' && !/[\u0000-\u001f\/\\:\u007f]/.test(name);
  }

  function openFiles(files) {
    var chain = Promise.resolve(), added = [], skipped = [];
    Array.from(files).forEach(function (file) {
      chain = chain.then(function () {
        if (!goodName(file.name)) return skipped.push(file.name + ' (not a name the editor can open)');
        if (file.size > MaxFontBytes) return skipped.push(file.name + ' (too large for a font)');
        var path = Folder + '/' + file.name;
        if (FS.analyzePath(path).exists && !confirm('Replace ' + file.name + ' in the folder?'))
          return skipped.push(file.name + ' (kept as it was)');
        return file.arrayBuffer().then(function (buf) {
          var part = Folder + '/.' + file.name + '.part';
          FS.writeFile(part, new Uint8Array(buf));
          FS.rename(part, path);
          added.push(file.name);
        });
      });
    });
    return chain.then(function () {
      listFiles();
      say((added.length ? 'Copied into the folder: ' + added.join(', ') + '. ' : '') +
          (skipped.length ? 'Not copied: ' + skipped.join(', ') + '.' : ''));
      return persist();
    }, function (err) { say('Opening failed: ' + err); });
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
    persist();
  }

  // ---- Start-up ----

  // The folder is read from IndexedDB while the machine's code compiles.
  Module.preInit = (Module.preInit || []).concat([function () {
    FS.mkdir(Folder);
    FS.mount(IDBFS, {}, Folder);
    addRunDependency('tegn-folder');
    FS.syncfs(true, function (err) {
      if (err) say('The folder is not kept in this browser (' + err + '): fonts saved last only until the page closes.');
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
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('keyup', onKeyUp);
    window.addEventListener('resize', fit);
    fit();
    $('break').addEventListener('click', function () { give('Ctrl-Break'); this.blur(); });
    $('open').addEventListener('click', function () { $('pick').click(); this.blur(); });
    $('pick').addEventListener('change', function () {
      openFiles(this.files).then(function () { $('pick').value = ''; });
    });
    $('again').addEventListener('click', function () { location.reload(); });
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

  return { draw: draw, nextKey: nextKey, waitForKey: waitForKey, beep: guarded(beep), saved: guarded(saved),
           ended: guarded(ended_), note: guarded(note) };
})();
