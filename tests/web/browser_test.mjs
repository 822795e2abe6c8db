// The web host in a real browser: Debian's chromium, headless, driven over
// the DevTools protocol, opens build-web/ from a local server, and the user's
// keys are typed into the page. What the page shows and saves must be what
// the headless host shows and saves for the same key scripts.
//   node tests/web/browser_test.mjs TEGN WEBDIR
// TEGN is the native tegn (its fonts/ beside it), WEBDIR the web build.
// CHROMIUM names the browser (default: chromium on PATH).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromiumArgs, chromiumPath, launch, serve } from './browser.mjs';

const [tegn, webDir] = process.argv.slice(2);
if (!tegn || !webDir) {
  console.error('usage: node browser_test.mjs TEGN WEBDIR');
  process.exit(2);
}
const here = path.dirname(new URL(import.meta.url).pathname);
const fontsDir = path.join(path.dirname(tegn), 'fonts');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tegn-web-'));
const PixelOn = [0xe6, 0xe6, 0xdc], PixelOff = [0x14, 0x14, 0x14];

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok    ' : 'FAIL  ') + what);
  if (!ok) failures++;
}

// ---- Key scripts (the headless host's syntax) ----

function readScript(name) {
  return fs.readFileSync(path.join(here, name), 'utf8');
}

// The tokens of a key script: typed text, named keys, Ctrl keys.
function tokens(script) {
  const out = [];
  const re = /"((?:[^"\\]|\\.)*)"|#[^\n]*|(\S+)/g;
  for (let m; (m = re.exec(script));) {
    if (m[1] !== undefined) for (const c of m[1].replace(/\\(.)/g, '$1')) out.push({ char: c });
    else if (m[2] !== undefined) out.push({ name: m[2] });
  }
  return out;
}

// DevTools key events for a token, as a keyboard makes them.
const Keys = {
  Enter: ['Enter', 'Enter', 13, '\r'], Esc: ['Escape', 'Escape', 27], Tab: ['Tab', 'Tab', 9],
  Backspace: ['Backspace', 'Backspace', 8], Space: [' ', 'Space', 32, ' '],
  Up: ['ArrowUp', 'ArrowUp', 38], Down: ['ArrowDown', 'ArrowDown', 40], Left: ['ArrowLeft', 'ArrowLeft', 37],
  Right: ['ArrowRight', 'ArrowRight', 39], Home: ['Home', 'Home', 36], End: ['End', 'End', 35],
  PgUp: ['PageUp', 'PageUp', 33], PgDn: ['PageDown', 'PageDown', 34], Ins: ['Insert', 'Insert', 45],
  Del: ['Delete', 'Delete', 46],
};
for (let i = 1; i <= 10; i++) Keys['F' + i] = ['F' + i, 'F' + i, 111 + i];

function keyEvent(t) {
  if (t.char !== undefined) {
    const c = t.char;
    const letter = /^[a-z]$/i.test(c);
    const code = letter ? 'Key' + c.toUpperCase() : /^[0-9]$/.test(c) ? 'Digit' + c : '';
    const vk = letter ? c.toUpperCase().charCodeAt(0) : /^[0-9]$/.test(c) ? c.charCodeAt(0) : 0;
    return { key: c, code, windowsVirtualKeyCode: vk, text: c, modifiers: 0 };
  }
  if (t.name === 'Ctrl-Break') return { key: 'F12', code: 'F12', windowsVirtualKeyCode: 123, modifiers: 2 };
  // The host's rewind: Alt+Backspace, Alt+Shift+Backspace (DevTools: Alt 1, Shift 8).
  if (t.name === 'Undo') return { key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8, modifiers: 1 };
  if (t.name === 'Redo') return { key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8, modifiers: 9 };
  const ctrl = /^Ctrl-([A-Z])$/i.exec(t.name);
  if (ctrl) {
    const l = ctrl[1].toUpperCase();
    return { key: l.toLowerCase(), code: 'Key' + l, windowsVirtualKeyCode: l.charCodeAt(0), modifiers: 2 };
  }
  const k = Keys[t.name];
  if (!k) throw new Error('no key for token ' + t.name);
  return { key: k[0], code: k[1], windowsVirtualKeyCode: k[2], text: k[3], modifiers: 0 };
}

// A character by its code (key:N,0): Alt held while the digits are typed on the keypad.
async function altCode(cdp, code) {
  const alt = { key: 'Alt', code: 'AltLeft', windowsVirtualKeyCode: 18 };
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...alt, modifiers: 1 });
  for (const d of String(code)) {
    const e = { key: d, code: 'Numpad' + d, windowsVirtualKeyCode: 96 + Number(d), modifiers: 1 };
    await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...e });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...e });
  }
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...alt, modifiers: 0 });
}

async function typeScript(page, cdp, script, { oneByOne = false } = {}) {
  for (const t of tokens(script)) {
    const code = /^key:(\d+),0$/.exec(t.name || '');
    if (code) {
      await altCode(cdp, Number(code[1]));
      if (oneByOne) await idle(page);
      continue;
    }
    const e = keyEvent(t);
    await cdp.send('Input.dispatchKeyEvent', { type: e.text ? 'keyDown' : 'rawKeyDown', ...e });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...e, text: undefined });
    if (oneByOne) await idle(page);
  }
}

// The program waits for a key and none is queued (or it has ended).
async function idle(page) {
  try {
    await page.waitForFunction(() => window.tegn && (window.tegn.waiting || window.tegn.ended), { timeout: 20000, polling: 20 });
  } catch (e) {
    const state = await page.evaluate(() => JSON.stringify({ waiting: tegn.waiting, ended: tegn.ended, draws: tegn.draws,
      saves: tegn.saves, files: tegn.files, keys: tegn.keyToWaitMs.length })).catch((err) => String(err));
    throw new Error('the page did not come to wait for a key: ' + state + '\n' + e.stack);
  }
}

// ---- The headless host ----

function freshDir(name, from) {
  const d = path.join(tmp, name);
  fs.mkdirSync(d);
  for (const f of fs.readdirSync(from)) if (/\.set$/i.test(f)) fs.copyFileSync(path.join(from, f), path.join(d, f));
  return d;
}

function headless(dir, script, name) {
  const keys = path.join(tmp, name + '.keys'), pbm = path.join(tmp, name + '.pbm'), report = path.join(tmp, name + '.json');
  fs.writeFileSync(keys, script);
  const r = spawnSync(tegn, ['--dir', dir, '--keys', keys, '--dump-graphics', pbm, '--report', report], { encoding: 'utf8' });
  return { status: r.status, out: r.stdout, pbm: fs.readFileSync(pbm), report: JSON.parse(fs.readFileSync(report, 'utf8')) };
}

function readPbm(buf) {
  const m = /^P4\s+(\d+)\s+(\d+)\s/.exec(buf.toString('latin1', 0, 32));
  if (!m) throw new Error('not a PBM');
  const width = Number(m[1]), height = Number(m[2]);
  return { width, height, bits: buf.subarray(m[0].length), stride: Math.ceil(width / 8) };
}

// ---- The page ----

async function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    const box = c.getBoundingClientRect();
    return { width: c.width, height: c.height, cssWidth: box.width, cssHeight: box.height, data: btoa(s) };
  });
}

// The canvas against the frame buffer of a graphics dump, pixel for pixel.
function sameAsDump(shot, pbmBuf, what) {
  const pbm = readPbm(pbmBuf);
  const px = Buffer.from(shot.data, 'base64');
  const ox = (shot.width - pbm.width) >> 1, oy = (shot.height - pbm.height) >> 1;
  let wrong = 0, first = '';
  for (let y = 0; y < shot.height; y++)
    for (let x = 0; x < shot.width; x++) {
      const gx = x - ox, gy = y - oy;
      const inside = gx >= 0 && gy >= 0 && gx < pbm.width && gy < pbm.height;
      const on = inside && (pbm.bits[gy * pbm.stride + (gx >> 3)] & (0x80 >> (gx & 7))) !== 0;
      const want = on ? PixelOn : PixelOff, i = (y * shot.width + x) * 4;
      if (px[i] !== want[0] || px[i + 1] !== want[1] || px[i + 2] !== want[2] || px[i + 3] !== 255) {
        if (!wrong) first = ` (first at ${x},${y}: ${[...px.subarray(i, i + 4)]})`;
        wrong++;
      }
    }
  check(wrong === 0 && ox >= 0 && oy >= 0, `${what}: the canvas equals the headless host's --dump-graphics` +
        (wrong ? `; ${wrong} pixels differ${first}` : ''));
}

async function download(page, cdp, name, dir) {
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, browserContextId: page.browserContext().id });
  const clicked = await page.evaluate((n) => {
    const a = [...document.querySelectorAll('#files a')].find((l) => l.download === n);
    if (a) a.click();
    return !!a;
  }, name);
  if (!clicked) return null;
  const file = path.join(dir, name);
  for (let i = 0; i < 200 && !fs.existsSync(file); i++) await new Promise((r) => setTimeout(r, 50));
  return fs.existsSync(file) ? fs.readFileSync(file) : null;
}

async function endOf(page) {
  await page.waitForFunction(() => window.tegn && window.tegn.ended, { timeout: 20000, polling: 10 });
  return page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    console: document.getElementById('console').textContent,
    shown: !document.getElementById('end').hidden,
    exitStatus: window.tegn.exitStatus,
    bells: window.tegn.bells,
  }));
}

// The pixels of a PNG screenshot (8-bit RGB or RGBA, not interlaced) as RGBA.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('latin1', pos + 4, pos + 8), data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0 || (data[9] !== 2 && data[9] !== 6)) throw new Error('unexpected PNG form');
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * channels, out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      line[i] = (line[i] + pred) & 0xff;
    }
    for (let x = 0; x < width; x++) {
      line.copy(out, (y * width + x) * 4, x * channels, x * channels + 3);
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev = line;
  }
  return { width, height, data: out };
}

// What the page shows of the canvas at a scale: every machine pixel a
// scale x scale block of its colour.
async function shownAtScale(browser, scale) {
  const page = await browser.newPage();
  await page.setViewport({ width: 720 * scale + 300, height: 344 * scale + 100, deviceScaleFactor: 1 });
  await page.goto(url.replace('scale=1', 'scale=' + scale));
  await idle(page);
  const shot = await canvasPixels(page);
  const box = await (await page.$('#canvas')).boundingBox();
  const png = decodePng(await page.screenshot({ clip: box, type: 'png' }));
  await page.close();
  const px = Buffer.from(shot.data, 'base64');
  let wrong = 0;
  for (let y = 0; y < png.height; y++)
    for (let x = 0; x < png.width; x++) {
      const i = (y * png.width + x) * 4, j = (Math.floor(y / scale) * shot.width + Math.floor(x / scale)) * 4;
      if (png.data[i] !== px[j] || png.data[i + 1] !== px[j + 1] || png.data[i + 2] !== px[j + 2]) wrong++;
    }
  check(png.width === shot.width * scale && png.height === shot.height * scale && wrong === 0,
        `at scale ${scale} the page shows ${png.width} x ${png.height} pixels, each machine pixel a ${scale} x ${scale} block` +
        (wrong ? ` (${wrong} differ)` : ''));
}

function median(v) {
  const s = [...v].sort((a, b) => a - b);
  return s.length ? s[s.length >> 1] : NaN;
}

// ---- Pages of one browser context: the shared folder, the layout ----

// A page of the context, the program waiting for its first key; noLocks:
// as a browser without Web Locks.
async function openPage(context, { width = 1000, height = 700, ratio = 1, address = url, noLocks = false } = {}) {
  const page = await context.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: ratio });
  if (noLocks) await page.evaluateOnNewDocument(() => Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined }));
  const cdp = await page.createCDPSession();
  page.on('pageerror', (e) => consoleLines.push('page error: ' + e));
  page.on('console', (m) => consoleLines.push(m.text()));
  await page.goto(address);
  await idle(page);
  return { page, cdp };
}

// The stored folder as the browser holds it, read beside the page: name -> bytes.
async function storedFolder(page) {
  const files = await page.evaluate(() => new Promise((resolve, reject) => {
    const r = indexedDB.open('/tegn');
    r.onerror = () => reject(String(r.error));
    r.onsuccess = () => {
      const db = r.result, out = {};
      const c = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').openCursor();
      c.onsuccess = () => {
        const cur = c.result;
        if (!cur) {
          db.close();
          return resolve(out);
        }
        const v = cur.value;
        if (v && v.contents) {
          let s = '';
          for (const b of new Uint8Array(v.contents)) s += String.fromCharCode(b);
          out[String(cur.key).replace(/^\/tegn\//, '')] = btoa(s);
        }
        cur.continue();
      };
      c.onerror = () => reject(String(c.error));
    };
  }));
  return new Map(Object.entries(files).map(([k, v]) => [k, Buffer.from(v, 'base64')]));
}

// Files put into the stored folder beside the page, as an earlier page or a
// crash may have left them: name -> text (UTF-8) or bytes.
async function storeBeside(page, files) {
  const encoded = Object.fromEntries(Object.entries(files).map(([name, v]) => [name, Buffer.from(v).toString('base64')]));
  await page.evaluate((files) => new Promise((resolve, reject) => {
    const r = indexedDB.open('/tegn');
    r.onerror = () => reject(String(r.error));
    r.onsuccess = () => {
      const db = r.result, tx = db.transaction('FILE_DATA', 'readwrite');
      for (const [name, b64] of Object.entries(files))
        tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188, contents: Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)) },
                                        '/tegn/' + name);
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = () => reject(String(tx.error));
    };
  }), encoded);
}

// Files given to "Open…" from a folder of the disk; dialogs ("Replace …?")
// answered by answer(message).
async function openFromDisk(page, files, answer = () => true) {
  const disk = fs.mkdtempSync(path.join(tmp, 'disk-'));
  const paths = Object.entries(files).map(([name, bytes]) => {
    fs.writeFileSync(path.join(disk, name), bytes);
    return path.join(disk, name);
  });
  const asked = [];
  const onDialog = (d) => {
    asked.push(d.message());
    return answer(d.message()) ? d.accept() : d.dismiss();
  };
  page.on('dialog', onDialog);
  await page.evaluate(() => { window.tegn.message = ''; });
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await chooser.accept(paths);
  await page.waitForFunction(() => /Copied into|Not copied|failed/.test(window.tegn.message), { timeout: 20000, polling: 20 });
  page.off('dialog', onDialog);
  return { message: await page.evaluate(() => window.tegn.message), asked };
}

const saveAs = (name) => `"fn" Ctrl-Y "${name}" Enter "g" Esc`;             // the edited font under a name
const loadFont = (name) => `"fn" Ctrl-Y "${name}" Enter "h" Esc`;           // Filer, fontNavn, Hent font
const newFont = (name) => readScript('create.keys').replace('"tæst"', `"${name}"`);  // a new font, drawn, saved

// What the headless host saves for a key script, from the shipped fonts and
// the files given: name -> bytes of every .set file afterwards.
function headlessFolder(script, name, files = {}) {
  const dir = freshDir(name, fontsDir);
  for (const [f, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, f), bytes);
  const run = headless(dir, script, name);
  const out = new Map();
  for (const f of fs.readdirSync(dir)) if (/\.set$/i.test(f)) out.set(f, fs.readFileSync(path.join(dir, f)));
  return { files: out, run };
}

// A BDF of three 8 x 8 glyphs, A to C, with comments between them.
const SmallBdf = 'STARTFONT 2.1\nCOMMENT made by hand, kept as it is\n' +
  'FONT -hand-small-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -1\n' +
  'STARTPROPERTIES 3\nFONT_ASCENT 7\nFONT_DESCENT 1\nCOPYRIGHT "nobody"\nENDPROPERTIES\nCHARS 3\n' +
  ['A', 'B', 'C'].map((c, i) => `STARTCHAR ${c}\nENCODING ${65 + i}\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 -1\nBITMAP\n` +
    '18\n24\n42\n7e\n42\n42\n00\n00\nENDCHAR\n' + (i === 0 ? 'COMMENT between glyphs\n' : '')).join('') + 'ENDFONT\n';

const equal = (a, b) => !!a && !!b && Buffer.compare(a, b) === 0;
const stateOf = (page) => page.evaluate(() => ({ ...window.tegn }));
const messageOf = (page) => page.evaluate(() => window.tegn.message);

async function typed(p, script) {
  await typeScript(p.page, p.cdp, script);
  await idle(p.page);
}

async function reloaded(p) {
  await p.page.reload();
  await idle(p.page);
}

// The layout: the canvas whole in the window at its scale, the panel beside
// or below it, nothing wider than the window.
async function layoutOf(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas').getBoundingClientRect();
    const a = document.querySelector('aside').getBoundingClientRect();
    const open = document.getElementById('open').getBoundingClientRect();
    return {
      scale: window.tegn.scale, layout: window.tegn.layout, ratio: window.devicePixelRatio,
      canvas: { left: c.left, top: c.top, width: c.width, height: c.height, right: c.right, bottom: c.bottom },
      panel: { left: a.left, top: a.top, right: a.right, bottom: a.bottom, width: a.width },
      openShown: open.width > 0 && open.height > 0,
      viewport: { width: document.documentElement.clientWidth, height: window.innerHeight },
      scrollWidth: document.documentElement.scrollWidth,
    };
  });
}

function checkLayout(l, want, what) {
  const devicePx = l.canvas.width * l.ratio / 720;
  const whole = Math.abs(devicePx - Math.round(devicePx)) < 1e-6;
  check(l.layout === want.layout && (want.scale ? whole && Math.round(devicePx) === want.scale : true) &&
        (want.cssWidth ? Math.abs(l.canvas.width - want.cssWidth) < 0.5 : true),
        `${what}: the canvas at ${devicePx.toFixed(3)} device pixels a machine pixel (${l.canvas.width} x ` +
        `${l.canvas.height} CSS px), the panel ${l.layout}` +
        ` (want ${want.scale ? 'scale ' + want.scale : want.cssWidth + ' px wide'}, ${want.layout})`);
  const inView = l.canvas.left >= 0 && l.canvas.right <= l.viewport.width + 0.5 && l.canvas.bottom <= l.viewport.height + 0.5;
  const panelPlace = want.layout === 'beside' ? l.panel.left >= l.canvas.right && l.panel.right <= l.viewport.width + 0.5
                                              : l.panel.top >= l.canvas.bottom && l.panel.right <= l.viewport.width + 0.5;
  check(inView && panelPlace && l.openShown && l.scrollWidth <= l.viewport.width,
        `${what}: the canvas whole in the window, the panel ${want.layout} it, no horizontal scrolling ` +
        `(page ${l.scrollWidth} px wide in ${l.viewport.width})`);
}

// ---- Journals and resume ----

// create.keys without its "Gem font": a new font drawn in, not saved.
const unsavedKeys = readScript('create.keys').replace(/^"fg".*$/m, '');
if (unsavedKeys === readScript('create.keys')) throw new Error('create.keys no longer ends with "fg" as this test expects');

// The page waits for a key with its journal stored whole; the time it took.
async function journalStored(p) {
  const t0 = Date.now();
  await p.page.waitForFunction(() => window.tegn.waiting && window.tegn.journal.stores > 0 && window.tegn.journal.unstored === 0,
                               { timeout: 10000, polling: 10 });
  return Date.now() - t0;
}

// The notice's run `name` chosen and its button pressed: the page's state once the program answered.
async function pressResume(p, name) {
  // (A click of the DevTools waits for a frame, which a tab behind another never draws.)
  await p.page.evaluate((n) => {
    window.tegn.resume.line = '';
    document.getElementById('resume-pick').value = n;
    document.getElementById('resume-go').click();
  }, name);
  await p.page.waitForFunction((n) => window.tegn.resume.resumed === n ||
                               (window.tegn.resume.line && window.tegn.resume.line !== 'Resuming…'), { timeout: 20000, polling: 20 }, name);
  await idle(p.page);
  return stateOf(p.page);
}

const noticeShown = (page) => page.evaluate(() => !document.getElementById('resume').hidden);

// The journals in the stored folder: name -> the bytes of their pieces, in order.
async function storedJournals(page) {
  const out = new Map();
  for (const [key, bytes] of [...(await storedFolder(page))].sort(([a], [b]) => (a < b ? -1 : 1))) {
    const m = /^\.tegn-journal\/([^/]+)\/\d{10}$/.exec(key);
    if (m) out.set(m[1], Buffer.concat([out.get(m[1]) || Buffer.alloc(0), bytes]));
  }
  return out;
}

// The journal the headless host keeps (--journal) of keys that leave an edit unsaved.
function nativeJournal(script, name, args = []) {
  const dir = freshDir(name, fontsDir), keys = path.join(tmp, name + '.keys');
  fs.writeFileSync(keys, script);
  spawnSync(tegn, ['--dir', dir, '--keys', keys, '--journal', ...args], { encoding: 'utf8' });
  const folder = path.join(dir, '.tegn-journal'), files = fs.existsSync(folder) ? fs.readdirSync(folder) : [];
  if (files.length !== 1) throw new Error(`the headless host kept ${files.length} journals of ${name}`);
  return { name: files[0], bytes: fs.readFileSync(path.join(folder, files[0])) };
}

const resumeCases = [
  {
    what: 'a run resumed after a reload',
    async run(context) {
      const saved = headlessFolder(readScript('create.keys'), 'resumeSaved').files;
      const fontName = [...saved.keys()].find((f) => !fs.existsSync(path.join(fontsDir, f)));
      const shown = headless(freshDir('resumeShown', fontsDir), unsavedKeys, 'resumeShown').pbm;
      const undone = headless(freshDir('resumeUndo', fontsDir), unsavedKeys + ' Undo', 'resumeUndo').pbm;
      const fresh = headless(freshDir('resumeFresh', fontsDir), '', 'resumeFresh').pbm;
      const p = await openPage(context);
      check(!(await noticeShown(p.page)) && (await stateOf(p.page)).resume.runs.length === 0, 'a first visit offers no run to resume');
      await typed(p, unsavedKeys);
      summary.journalStoredMs = await journalStored(p);
      const name = (await stateOf(p.page)).journal.name;
      await reloaded(p);
      const st = await stateOf(p.page);
      check(await noticeShown(p.page) && st.resume.runs.join() === name &&
            /^An unsaved run can be resumed \(.+ \d+ keys, [1-9]\d* edits, cut off\)\.$/.test(st.resume.line),
            'after a reload the page offers the unsaved run in one line: ' + JSON.stringify(st.resume.line));
      sameAsDump(await canvasPixels(p.page), fresh, 'until Resume is pressed the page is a fresh start');
      const resumed = await pressResume(p, name);
      check(resumed.resume.resumed === name && !(await noticeShown(p.page)), 'Resume resumes the run and the notice goes');
      sameAsDump(await canvasPixels(p.page), shown, 'the resumed run shows what the run showed when it was cut');
      await typed(p, 'Undo');
      sameAsDump(await canvasPixels(p.page), undone, 'undo goes back into the resumed history');
      await typed(p, 'Redo "fg"');
      await p.page.waitForFunction(() => window.tegn.saves > 0, { timeout: 10000, polling: 20 });
      const got = await download(p.page, p.cdp, fontName, fs.mkdtempSync(path.join(tmp, 'dl-')));
      check(equal(got, saved.get(fontName)), `"Gem font" after the resume saves ${fontName} as the same keys saved before a reload, byte for byte`);
      await journalStored(p);
      await reloaded(p);
      const after = await stateOf(p.page);
      check(!(await noticeShown(p.page)) && after.resume.runs.length === 0, 'after a run that saved everything no run is offered');
      await p.page.waitForFunction(() => window.tegn.journal.stores > 0, { timeout: 10000, polling: 20 });
      const left = [...(await storedJournals(p.page)).keys()];
      check(left.join() === after.journal.name, 'the store keeps no journal but the live run\'s: ' + JSON.stringify(left));
    },
  },
  {
    what: 'journals refused and kept, and one of the headless host resumed',
    async run(context) {
      const saved = headlessFolder(readScript('create.keys'), 'nativeSaved').files;
      const fontName = [...saved.keys()].find((f) => !fs.existsSync(path.join(fontsDir, f)));
      const native = nativeJournal(unsavedKeys, 'nativeJournal');
      const small = nativeJournal(unsavedKeys, 'smallJournal', ['--screen', 'small']);
      const damaged = { name: '20000101-000000.000000000-1.journal', bytes: Buffer.from('not a journal at all\n') };
      // Cut inside its last record, the run's end; the oldest.
      const torn = { name: '19990101-000000.000000000-2.journal', bytes: native.bytes.subarray(0, native.bytes.length - 3) };
      // Its header's replay version one lower, its checksum made anew.
      const older = { name: '20100101-000000.000000000-3.journal', bytes: Buffer.from(native.bytes) };
      const headerEnd = 4 + older.bytes.readUInt32LE(0), version = older.bytes.indexOf('tegn replay 1');
      if (version < 0 || version > headerEnd) throw new Error('the journal\'s header no longer holds "tegn replay 1"');
      older.bytes.write('tegn replay 0', version, 'latin1');
      older.bytes.writeUInt32LE(zlib.crc32(older.bytes.subarray(4, headerEnd)), headerEnd);
      const p = await openPage(context);
      // The headless host's journal in 70 pieces, as a long run leaves it.
      const pieceKey = (j, at) => '.tegn-journal/' + j.name + '/' + String(at).padStart(10, '0');
      const step = Math.ceil(native.bytes.length / 70), pieces = {};
      for (let at = 0; at < native.bytes.length; at += step) pieces[pieceKey(native, at)] = native.bytes.subarray(at, at + step);
      await storeBeside(p.page, { ...pieces, ...Object.fromEntries([small, damaged, torn, older].map((j) => [pieceKey(j, 0), j.bytes])) });
      await reloaded(p);
      const st = await stateOf(p.page);
      check([native, small, damaged, torn, older].every((j) => st.resume.runs.includes(j.name)) &&
            /^5 unsaved runs can be resumed:$/.test(st.resume.line),
            'five journals in the store: the page offers five runs: ' + JSON.stringify(st.resume));
      const tornText = await p.page.evaluate((n) => [...document.querySelectorAll('#resume-pick option')].find((o) => o.value === n)?.textContent, torn.name);
      check(/ cut off \(torn tail dropped\)$/.test(tornText || ''), 'a journal with a torn tail is offered with it dropped: ' + JSON.stringify(tornText));
      const refusedOlder = await pressResume(p, older.name);
      check(refusedOlder.resume.line === `the journal /tegn/.tegn-journal/${older.name} was written by another version of tegn (tegn replay 0); it is kept`,
            'a journal of another version is refused in one line: ' + JSON.stringify(refusedOlder.resume.line));
      const refusedDamaged = await pressResume(p, damaged.name);
      check(refusedDamaged.resume.line === `the file /tegn/.tegn-journal/${damaged.name} is not a tegn journal; it is kept`,
            'a damaged journal is refused in one line: ' + JSON.stringify(refusedDamaged.resume.line));
      const refusedSmall = await pressResume(p, small.name);
      check(refusedSmall.resume.line === `the journal /tegn/.tegn-journal/${small.name} was made on another machine (--screen small); it is kept`,
            'a journal of another machine is refused in one line: ' + JSON.stringify(refusedSmall.resume.line));
      const kept = await storedJournals(p.page);
      check([damaged, small, older].every((j) => equal(kept.get(j.name), j.bytes)), 'the refused journals are kept as they were');
      const nativeKeys = [...(await storedFolder(p.page)).keys()].filter((k) => k.startsWith('.tegn-journal/' + native.name + '/'));
      check(nativeKeys.length === 1 && equal(kept.get(native.name), native.bytes),
            `a journal read in 70 pieces is stored anew in one, the same bytes (${nativeKeys.length} pieces)`);
      check(!refusedSmall.resume.resumed && refusedSmall.resume.runs.join() === [native.name, torn.name].join(),
            'the notice still offers the other runs: ' + JSON.stringify(refusedSmall.resume.runs));
      // The fresh run left with an edit: six journals, the one chosen the oldest.
      await typed(p, '"rt" Enter Esc');
      const resumed = await pressResume(p, torn.name);
      check(resumed.resume.resumed === torn.name, 'the headless host\'s journal, torn, resumes on the page');
      sameAsDump(await canvasPixels(p.page), headless(freshDir('nativeShown', fontsDir), unsavedKeys, 'nativeShown').pbm,
                 'the headless host\'s run resumed on the page');
      await typed(p, '"fg"');
      await p.page.waitForFunction(() => window.tegn.saves > 0, { timeout: 10000, polling: 20 });
      const got = await download(p.page, p.cdp, fontName, fs.mkdtempSync(path.join(tmp, 'dl-')));
      check(equal(got, saved.get(fontName)), `... and its "Gem font" saves ${fontName} byte for byte as the headless host`);
      await journalStored(p);
      const after = await storedJournals(p.page);
      check(after.size === 6 && after.get(torn.name).length > torn.bytes.length,
            `the journal resumed goes on in the store beside the other five (${after.size} journals)`);
    },
  },
  {
    what: 'a journal whose replay does not come to its run',
    async run(context) {
      // The headless host's journal with the hash of its last edit's state
      // changed (and that record's checksum made anew): whole, but not the run.
      const j = nativeJournal(unsavedKeys, 'differsJournal'), bytes = Buffer.from(j.bytes);
      let last = -1;
      for (let at = 0; at + 5 <= bytes.length; at += 4 + bytes.readUInt32LE(at) + 4)
        if (bytes[at + 4] === 'W'.charCodeAt(0) && bytes[at + 5 + 8] === 1) last = at;  // a step done that was an edit
      if (last < 0) throw new Error('the journal has no edit this test can change');
      const size = bytes.readUInt32LE(last);
      bytes[last + 5 + 9] ^= 0xFF;  // the hash after the edit
      bytes.writeUInt32LE(zlib.crc32(bytes.subarray(last + 4, last + 4 + size)), last + 4 + size);
      const fresh = headless(freshDir('differsFresh', fontsDir), '', 'differsFresh').pbm;
      const p = await openPage(context);
      await storeBeside(p.page, { ['.tegn-journal/' + j.name + '/0000000000']: bytes });
      await reloaded(p);
      await pressResume(p, j.name);
      await p.page.waitForFunction(() => /does not replay/.test(window.tegn.resume.line), { timeout: 20000, polling: 20 });
      await idle(p.page);
      const st = await stateOf(p.page);
      check(st.resume.line === `the journal /tegn/.tegn-journal/${j.name} does not replay (the program's work differs); it is kept` &&
            !st.resume.resumed && !st.ended, 'a journal whose replay differs is refused in one line: ' + JSON.stringify(st.resume.line));
      sameAsDump(await canvasPixels(p.page), fresh, 'after the refused replay the page is a fresh start');
      await p.page.waitForFunction(() => window.tegn.journal.unstored === 0, { timeout: 10000, polling: 20 });
      check(equal((await storedJournals(p.page)).get(j.name), bytes), 'the journal that did not replay is kept as it was');
    },
  },
  {
    what: 'Afslut without saving, then resume',
    async run(context) {
      const saved = headlessFolder(readScript('create.keys'), 'quitSaved').files;
      const fontName = [...saved.keys()].find((f) => !fs.existsSync(path.join(fontsDir, f)));
      const menu = headless(freshDir('quitMenu', fontsDir), unsavedKeys + ' "f"', 'quitMenu').pbm;
      const p = await openPage(context);
      await typed(p, unsavedKeys + ' "fa"');
      const end = await endOf(p.page);
      await p.page.waitForFunction(() => window.tegn.journal.unstored === 0, { timeout: 10000, polling: 20 });
      await Promise.all([p.page.waitForNavigation(), p.page.click('#again')]);
      await idle(p.page);
      const st = await stateOf(p.page);
      check(end.exitStatus === 0 && st.resume.runs.length === 1 && /ended by the program\)\.$/.test(st.resume.line),
            'after Afslut without saving, "Start again" offers the run: ' + JSON.stringify(st.resume.line));
      const resumed = await pressResume(p, st.resume.runs[0]);
      check(resumed.resume.resumed === st.resume.runs[0] && !resumed.ended, 'Resume brings the ended run back');
      sameAsDump(await canvasPixels(p.page), menu, 'the run resumed just before its Afslut, the Filer menu open');
      await typed(p, '"g"');
      await p.page.waitForFunction(() => window.tegn.saves > 0, { timeout: 10000, polling: 20 });
      const got = await download(p.page, p.cdp, fontName, fs.mkdtempSync(path.join(tmp, 'dl-')));
      check(equal(got, saved.get(fontName)), `"Gem font" there saves ${fontName} as saving before Afslut would have, byte for byte`);
    },
  },
  ...[false, true].map((noLocks) => ({
    what: 'two tabs and one unsaved run' + (noLocks ? ', without Web Locks' : ''),
    async run(context) {
      const how = noLocks ? ' (without Web Locks)' : '';
      const first = await openPage(context, { noLocks });
      await typed(first, unsavedKeys);
      await journalStored(first);
      const name = (await stateOf(first.page)).journal.name;
      await first.page.close();
      const a = await openPage(context, { noLocks }), b = await openPage(context, { noLocks });
      const [sa, sb] = [await stateOf(a.page), await stateOf(b.page)];
      check(sa.resume.runs.join() === name && sb.resume.runs.join() === name,
            'both tabs offer the closed tab\'s run, neither the other\'s live one' + how);
      const ra = await pressResume(a, name);
      const rb = await pressResume(b, name);
      check(ra.resume.resumed === name && !rb.resume.resumed && rb.resume.line === 'That run is being resumed in another tab.',
            'the run resumes in the first tab only' + how + '; the second says ' + JSON.stringify(rb.resume.line));
      await reloaded(b);
      check(!(await stateOf(b.page)).resume.runs.includes(name), 'a tab opened later does not offer the run another tab resumed' + how);
    },
  })),
];

const pageCases = [
  {
    what: 'two tabs saving in turn',
    async run(context) {
      // A saves x; B opens (a copy of the page at another path of the origin);
      // A changes and saves x; B loads x and saves it as y; A saves z; B ends.
      const aKeys = [saveAs('x'), newFont('x'), saveAs('z')];
      const want = headlessFolder(aKeys.join(' '), 'turnA').files;
      const wantX1 = headlessFolder(aKeys[0], 'turnA1').files.get('x.set');
      const bKeys = loadFont('x') + ' ' + saveAs('y');
      const wantB = headlessFolder(bKeys, 'turnB', { 'x.set': want.get('x.set') });
      const a = await openPage(context);
      await typed(a, aKeys[0]);
      check(equal((await storedFolder(a.page)).get('x.set'), wantX1), 'in turn: A saved x.set');
      const b = await openPage(context, { address: url.replace('/index.html', '/sub/index.html') });
      check((await stateOf(b.page)).files.includes('x.set'), 'in turn: B, opened after at /sub/, lists x.set');
      await typed(a, aKeys[1]);
      await b.page.waitForFunction(() => /x\.set was changed in another tab/.test(window.tegn.message), { timeout: 10000 })
        .catch(() => {});
      check(/x\.set was changed in another tab/.test(await messageOf(b.page)),
            'in turn: B is told that A changed x.set: ' + JSON.stringify(await messageOf(b.page)));
      await typed(b, bKeys);
      sameAsDump(await canvasPixels(b.page), wantB.run.pbm, 'in turn: B loads the x.set A saved last');
      await typed(a, aKeys[2]);
      await typed(b, readScript('quit.keys'));
      check((await stateOf(b.page)).ended, 'in turn: B ended with Afslut');
      await reloaded(a);
      await reloaded(b);
      const folder = await storedFolder(a.page);
      for (const [name, bytes] of [['x.set', want.get('x.set')], ['y.set', wantB.files.get('y.set')], ['z.set', want.get('z.set')]])
        check(equal(folder.get(name), bytes), `in turn: after reloading both, ${name} is the last save of it, byte for byte`);
      const listed = [(await stateOf(a.page)).files, (await stateOf(b.page)).files];
      check(listed.every((l) => ['x.set', 'y.set', 'z.set'].every((n) => l.includes(n))),
            'in turn: both tabs list x.set, y.set and z.set: ' + JSON.stringify(listed));
    },
  },
  {
    what: 'two tabs saving at nearly the same moment',
    async run(context) {
      const a = await openPage(context), b = await openPage(context);
      await typed(b, newFont('v'));  // B edits another font than A
      // Each tab's save typed up to its last key, then both last keys at once.
      const both = async (name) => {
        const script = saveAs(name).replace(/ "g" Esc$/, '');
        await typed(a, script.replace('NAME', name));
        await typed(b, script.replace('NAME', name));
        await Promise.all([typeScript(a.page, a.cdp, '"g"'), typeScript(b.page, b.cdp, '"g"')]);
        await Promise.all([idle(a.page), idle(b.page)]);
        await typed(a, 'Esc');
        await typed(b, 'Esc');
      };
      await a.page.evaluate(() => { window.tegn.message = ''; });
      await b.page.evaluate(() => { window.tegn.message = ''; });
      // Two names: both saves are kept.
      await typed(a, saveAs('p').replace(/ "g" Esc$/, ''));
      await typed(b, saveAs('q').replace(/ "g" Esc$/, ''));
      await Promise.all([typeScript(a.page, a.cdp, '"g"'), typeScript(b.page, b.cdp, '"g"')]);
      await Promise.all([idle(a.page), idle(b.page)]);
      // One name: the later save wins whole, the other tab is told.
      await typed(a, 'Esc');
      await typed(b, 'Esc');
      await both('w');
      const wantA = headlessFolder(saveAs('w'), 'nowA').files.get('w.set');
      const wantB = headlessFolder(newFont('v') + ' ' + saveAs('w'), 'nowB').files.get('w.set');
      await new Promise((r) => setTimeout(r, 300));  // the tabs' notes cross
      const told = [await messageOf(a.page), await messageOf(b.page)].map((m) => /w\.set was changed in another tab/.test(m));
      await reloaded(a);
      await reloaded(b);
      const folder = await storedFolder(a.page);
      check(equal(folder.get('p.set'), headlessFolder(saveAs('p'), 'nowP').files.get('p.set')) &&
            equal(folder.get('q.set'), headlessFolder(newFont('v') + ' ' + saveAs('q'), 'nowQ').files.get('q.set')),
            'at once: after reloading both, both p.set and q.set are kept whole');
      const w = folder.get('w.set');
      const winner = equal(w, wantA) ? 'A' : equal(w, wantB) ? 'B' : null;
      check(winner !== null, 'at once: w.set is one of the two saves whole: ' + winner);
      // (The later tab may have been told too, of the first save, when that
      // came in before its own.)
      check(told[winner === 'A' ? 1 : 0],
            `at once: the tab whose save was overtaken is told (A told ${told[0]}, B told ${told[1]}, ${winner} saved later)`);
      const lists = [(await stateOf(a.page)).files, (await stateOf(b.page)).files];
      check(lists.every((l) => ['p.set', 'q.set', 'v.set', 'w.set'].every((n) => l.includes(n))),
            'at once: both tabs list p.set, q.set, v.set and w.set');
    },
  },
  {
    what: 'a storage that refuses writes',
    async run(context) {
      const p = await openPage(context);
      await typed(p, saveAs('k'));
      const before = (await storedFolder(p.page)).get('k.set');
      const wantNoBell = headlessFolder(saveAs('k') + ' ' + newFont('k'), 'fullH').run.report.bells;
      await p.page.evaluate(() => {
        IDBObjectStore.prototype.put = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
      });
      const bells = (await stateOf(p.page)).bells;
      await typeScript(p.page, p.cdp, newFont('k'));
      await idle(p.page);  // no hang: the program waits for a key again
      const after = await stateOf(p.page);
      const said = after.message.split('could not be kept').length - 1;
      check(/k\.set could not be kept: the browser's storage is full/.test(after.message) && said === 1,
            'refused writes: the page says once that k.set could not be kept: ' + JSON.stringify(after.message));
      check(after.bells - bells === 1 && wantNoBell === 0,
            `refused writes: the save fails with the bell (${after.bells - bells}; the same keys ring none where the disk takes them)`);
      check(equal((await storedFolder(p.page)).get('k.set'), before), 'refused writes: the stored k.set is as it was');
      const opened = await openFromDisk(p.page, { 'neu.set': Font12x10() });
      check(/Not copied: neu\.set \(could not be kept: the browser's storage is full\)/.test(opened.message) &&
            !(await stateOf(p.page)).files.includes('neu.set'),
            'refused writes: Open… reports that neu.set could not be kept and does not list it: ' + JSON.stringify(opened.message));
      const t0 = Date.now();
      await typeScript(p.page, p.cdp, 'Ctrl-Break');
      const end = await endOf(p.page);
      const ms = Date.now() - t0;
      summary.breakAfterFullStorageMs = ms;
      check(end.exitStatus === 255 && ms < 1000, `refused writes: Ctrl-Break ends the run in ${ms} ms (status ${end.exitStatus})`);
    },
  },
  {
    what: 'fonts the program could not start with',
    async run(context) {
      const p = await openPage(context);
      const shipped = fs.readFileSync(path.join(fontsDir, '8x8font.SET'));
      const garbage = Buffer.from('nothing but text, given the system font\'s name\n'.repeat(50));
      const opened = await openFromDisk(p.page, { '8x8font.SET': garbage });
      check(/Not copied: 8x8font\.SET \(the program could not start with it as 8x8font\.SET: .+\)/.test(opened.message) &&
            opened.asked.length === 0,
            'Open… refuses a garbage 8x8font.SET, saying why, without asking to replace: ' + JSON.stringify(opened.message));
      const normalGarbage = await openFromDisk(p.page, { 'normal.set': garbage });
      check(/Not copied: normal\.set \(the program could not start with it as normal\.set/.test(normalGarbage.message),
            'Open… refuses a garbage normal.set: ' + JSON.stringify(normalGarbage.message));
      check(equal((await storedFolder(p.page)).get('8x8font.SET'), shipped), 'the stored 8x8font.SET is still the shipped one');
      // The program itself saves a 12 x 10 font over the system font (its name but for case).
      await typed(p, newFont('mine') + ' ' + saveAs('8x8font'));
      await reloaded(p);
      const failed = await stateOf(p.page);
      check(failed.ended && failed.menuDrawnMs === null && failed.restore &&
            /8x8font\.SET: the program could not start with it/.test(failed.message),
            'a start without the system font offers to restore the shipped fonts, saying why: ' + JSON.stringify(failed.message));
      check(['8x8font.SET', 'normal.set', 'mine.set'].every((n) => failed.files.includes(n)),
            'the failed start lists the stored folder: ' + failed.files.join(', '));
      const mine = await download(p.page, p.cdp, 'mine.set', fs.mkdtempSync(path.join(tmp, 'dl-')));
      check(equal(mine, (await storedFolder(p.page)).get('mine.set')), 'the failed start downloads mine.set from the stored folder');
      await Promise.all([p.page.waitForNavigation(), p.page.click('#restore')]);
      await idle(p.page);
      const back = await stateOf(p.page);
      const folder = await storedFolder(p.page);
      check(!back.ended && back.menuDrawnMs !== null && equal(folder.get('8x8font.SET'), shipped) && folder.has('mine.set'),
            'after "Restore the shipped fonts" the program starts, with the shipped system font and the user\'s fonts');
    },
  },
  {
    what: '20 crashes in the middle of a save',
    async run(context) {
      const p = await openPage(context);
      await storeBeside(p.page, { '.normal.set.tegn-42-AbC123': 'left by a crash', '.x.set.part': 'half opened' });
      const wantN = headlessFolder(saveAs('c'), 'crashN').files.get('c.set');
      const wantV = headlessFolder(newFont('c'), 'crashV').files.get('c.set');
      // From the 11th on, the store takes its time (each write's transaction
      // kept open 150 ms), so that the page surely goes in the middle of it.
      const slowStore = () => {
        const transaction = IDBDatabase.prototype.transaction;
        IDBDatabase.prototype.transaction = function (...a) {
          const t = transaction.apply(this, a);
          if (a[1] === 'readwrite') {
            const s = t.objectStore('FILE_DATA'), until = performance.now() + 150;
            const spin = () => { if (performance.now() < until) s.count().onsuccess = spin; };
            spin();
          }
          return t;
        };
      };
      let whole = true, landed = 0, slowLanded = 0, before = null;
      for (let i = 0; i < 20; i++) {
        if (i === 10) {
          await p.page.evaluateOnNewDocument(slowStore);
          await reloaded(p);
        }
        // The page goes, its run and its store's work with it, as the save's last key is taken.
        const mine = i % 2 ? wantV : wantN;
        await typeScript(p.page, p.cdp, i % 2 ? newFont('c') : saveAs('c').replace(/ Esc$/, ''));
        await p.page.reload();
        await idle(p.page);
        const c = (await storedFolder(p.page)).get('c.set') || null;
        if (c && !equal(c, wantN) && !equal(c, wantV)) whole = false;
        if (c && !equal(c, before) && equal(c, mine)) {
          landed++;
          if (i >= 10) slowLanded++;
        }
        before = c;
      }
      await reloaded(p);
      const names = [...(await storedFolder(p.page)).keys()];
      const journalNames = new Set(names.filter((n) => n.startsWith('.tegn-journal/')).map((n) => n.split('/')[1]));
      check(!names.some((n) => n.startsWith('.') && !n.startsWith('.tegn-journal/')),
            'after 20 crashes in a save and a start, no temporary is stored: ' + names.join(', '));
      check(journalNames.size <= 6, `of the 20 runs' journals at most the five newest unsaved and the live one are kept: ${journalNames.size}`);
      check(whole && slowLanded === 0, `after each crash c.set is missing, the old font or the new, whole ` +
            `(the new after ${landed} of the first 10, which the store finished first; none of the 10 in the middle of a slow store)`);
    },
  },
  {
    what: 'the names Open… takes',
    async run(context) {
      const p = await openPage(context);
      const font = Font12x10();
      const long = 'n'.repeat(60) + '.set';
      const first = await openFromDisk(p.page, { '€uro.set': font, 'readme.txt': font, [long]: font });
      check(/€uro\.set \("€" in its name is not in code page 865/.test(first.message) &&
            /readme\.txt \(only \.set, \.bdf, \.psf, \.psfu and \.yaff fonts can be opened\)/.test(first.message) && /Copied into the folder: n{60}\.set/.test(first.message),
            'Open… refuses €uro.set and readme.txt, saying why, and takes a name of 64 characters: ' + JSON.stringify(first.message));
      const files = (await stateOf(p.page)).files;
      check(!files.includes('€uro.set') && !files.includes('readme.txt') && files.includes(long), 'only the font is listed');
      const normal = (await storedFolder(p.page)).get('normal.set');
      const kept = await openFromDisk(p.page, { 'NORMAL.SET': font }, () => false);
      check(kept.asked.join() === 'Replace normal.set in the folder?' && equal((await storedFolder(p.page)).get('normal.set'), normal),
            'NORMAL.SET asks "Replace normal.set in the folder?"; No keeps it: ' + JSON.stringify(kept));
      const replaced = await openFromDisk(p.page, { 'NORMAL.SET': font }, () => true);
      const folder = await storedFolder(p.page);
      check(equal(folder.get('normal.set'), font) && !folder.has('NORMAL.SET') && /NORMAL\.SET as normal\.set/.test(replaced.message),
            'Yes replaces normal.set, keeping its name: ' + JSON.stringify(replaced.message));
      // The layout with a long name in the list.
      checkLayout(await layoutOf(p.page), { layout: 'beside', scale: 1 }, 'at 1000 x 700 with a 64-character name');
    },
  },
  {
    what: 'a BDF edited where it stands',
    async run(context) {
      // The same glyph toggled and saved natively (the font given to tegn)
      // and on the page (the font opened and loaded by its name).
      const bdf = Buffer.from(SmallBdf, 'latin1');
      const dir = fs.mkdtempSync(path.join(tmp, 'bdf-'));
      fs.writeFileSync(path.join(dir, 'small.bdf'), bdf);
      const keys = path.join(dir, '..', path.basename(dir) + '.keys');
      fs.writeFileSync(keys, '"rt" Enter Esc "fg" "fa"');
      const r = spawnSync(tegn, ['--host', 'headless', path.join(dir, 'small.bdf'), '--keys', keys], { encoding: 'utf8' });
      const want = fs.readFileSync(path.join(dir, 'small.bdf'));
      check(r.status === 0 && !equal(want, bdf), 'the headless host saves the toggled small.bdf: status ' + r.status + ' ' + r.stderr);
      const p = await openPage(context);
      const opened = await openFromDisk(p.page, { 'small.bdf': bdf, 'empty.bdf': Buffer.from('STARTFONT 2.1\n', 'latin1') });
      check(/Copied into the folder: small\.bdf/.test(opened.message) && /empty\.bdf \(/.test(opened.message) &&
            !(await stateOf(p.page)).files.includes('empty.bdf'),
            'Open… takes small.bdf and refuses a BDF it cannot read, saying why: ' + JSON.stringify(opened.message));
      await typed(p, loadFont('small') + ' "rt" Enter Esc "fg"');
      await p.page.waitForFunction(() => window.tegn.saves > 0, { timeout: 10000, polling: 20 }).catch(() => {});
      const folder = await storedFolder(p.page);
      check(equal(folder.get('small.bdf'), want) && !folder.has('small.set'),
            'the page saves small.bdf where it stands, byte for byte as the headless host, and no small.set: ' +
            JSON.stringify([...folder.keys()]));
      const link = await p.page.evaluate(() => [...document.querySelectorAll('a')].map((a) => a.textContent).join(' '));
      check(/small\.bdf/.test(link) && /as TTF/.test(link), 'the folder\'s list links small.bdf and it as TTF: ' + JSON.stringify(link));
      // The preview: a FontFace made from the saved font's TrueType bytes.
      await p.page.waitForFunction(() => window.tegn.preview === 'tegn-preview-2', { timeout: 10000, polling: 20 }).catch(() => {});
      const shown = await p.page.evaluate(() => {
        const family = window.tegn.preview, c = document.createElement('canvas').getContext('2d');
        const width = (f) => { c.font = '40px ' + f; return c.measureText('ABCABC').width; };
        return { family, loaded: !!family && document.fonts.check('40px "' + family + '"'),
                 own: family ? width('"' + family + '", monospace') : 0, fallback: width('monospace'),
                 line: getComputedStyle(document.getElementById('preview')).fontFamily,
                 hidden: document.getElementById('preview').hidden };
      });
      check(shown.loaded && !shown.hidden && shown.line.includes(shown.family) && shown.own > 0 && shown.own !== shown.fallback,
            'the preview line is set in the saved font, its FontFace loaded and drawn: ' + JSON.stringify(shown));
      await p.page.close();
    },
  },
  {
    what: 'the layout',
    async run(context) {
      const sizes = [
        { width: 600, height: 800, ratio: 1, want: { layout: 'below', cssWidth: 576 } },
        { width: 600, height: 800, ratio: 2, want: { layout: 'below', scale: 1 } },
        { width: 1400, height: 900, ratio: 1, want: { layout: 'beside', scale: 1 } },
        { width: 1400, height: 900, ratio: 2, want: { layout: 'beside', scale: 3 } },
        { width: 2400, height: 1300, ratio: 1, want: { layout: 'beside', scale: 2 } },
      ];
      for (const s of sizes) {
        const p = await openPage(context, { ...s, address: fitted });
        checkLayout(await layoutOf(p.page), s.want, `at ${s.width} x ${s.height}, ${s.ratio} device pixels a CSS pixel`);
        await p.page.close();
      }
      // The device pixel ratio changes alone (another screen, a zoom): the scale stays whole.
      // (Headless Chromium's emulated ratio raises neither a resize nor the
      // media query's change, which a browser's own raise: a key on the menu
      // bar lets the page see it.)
      const p = await openPage(context, { width: 1400, height: 900, ratio: 1, address: fitted });
      for (const [ratio, scale] of [[2, 3], [1.5, 2], [1, 1]]) {
        await p.cdp.send('Emulation.setDeviceMetricsOverride', { width: 1400, height: 900, deviceScaleFactor: ratio, mobile: false });
        await p.page.waitForFunction((r) => window.devicePixelRatio === r, { polling: 20 }, ratio);
        await typed(p, 'Right Left');
        checkLayout(await layoutOf(p.page), { layout: 'beside', scale }, `1400 x 900 after the pixel ratio changed to ${ratio}`);
      }
    },
  },
  {
    what: 'a screenshot on virtual time',
    async run() {
      // Chromium's own screenshot of a first visit, its clock virtual: the
      // menu bar must be drawn (light pixels in the canvas's top rows).
      const dir = fs.mkdtempSync(path.join(tmp, 'shot-')), shot = path.join(dir, 'shot.png');
      const r = spawnSync(chromiumPath(), [...args, '--headless', '--user-data-dir=' + path.join(dir, 'profile'),
        '--window-size=1400,900', '--virtual-time-budget=5000', '--screenshot=' + shot, fitted],
        { encoding: 'utf8', timeout: 60000 });
      const png = fs.existsSync(shot) ? decodePng(fs.readFileSync(shot)) : null;
      let light = 0;
      for (let y = 12; png && y < 12 + 24; y++)
        for (let x = 12; x < 12 + 720; x++) {
          const i = (y * png.width + x) * 4;
          if (png.data[i] === PixelOn[0] && png.data[i + 1] === PixelOn[1] && png.data[i + 2] === PixelOn[2]) light++;
        }
      check(png !== null && light > 1000, `chromium --virtual-time-budget=5000 --screenshot shows the menu bar ` +
            `(${light} light pixels in its rows${r.status ? '; chromium: ' + r.status + ' ' + r.stderr.slice(-200) : ''})`);
    },
  },
  {
    what: 'silences',
    async run(context) {
      const p = await openPage(context);
      // More keys than the page keeps at once, in one go, and Ctrl-Break after them.
      await p.page.evaluate(() => {
        for (let i = 0; i < 1100; i++)
          window.dispatchEvent(new KeyboardEvent('keydown', { key: i % 2 ? 'ArrowRight' : 'ArrowLeft', code: 'ArrowRight' }));
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'F12', code: 'F12', ctrlKey: true }));
      });
      const end = await endOf(p.page);
      const st = await stateOf(p.page);
      check(st.pageBells === 1 && /keys behind: the keys typed since were dropped/.test(st.message) && end.exitStatus === 255,
            `a burst of 1,100 keys rings the bell once with a note, and Ctrl-Break after it still ends the run: ` +
            `${st.pageBells} bells, ${JSON.stringify(st.message)}, status ${end.exitStatus}`);
      const file = await context.newPage();
      await file.goto('file://' + path.resolve(webDir, 'index.html'));
      const text = await file.evaluate(() => document.body.innerText.trim());
      check(/needs to be served over http\(s\)/.test(text) && !text.includes('\n'), 'from file:// one line: ' + JSON.stringify(text));
    },
  },
];

function Font12x10() {
  // A sound font of 12 x 10 glyphs for A to Z, as the editor saves it.
  const glyph = 20, size = 26 * glyph + 7;
  const b = Buffer.alloc(Math.ceil(size / 128) * 128);
  b.set([size & 255, size >> 8, 25, 65, 12, 10, glyph]);
  for (let i = 7; i < size; i++) b[i] = (i * 37) & 255;
  return b;
}

// ---- The run ----

// The site: the web build at / and a second copy of the page at /sub/, the
// same origin (links to the build's files, in the test's temporary folder).
const site = path.join(tmp, 'site');
for (const dir of [site, path.join(site, 'sub')]) {
  fs.mkdirSync(dir, { recursive: true });
  for (const f of ['index.html', 'tegn.js', 'tegn.wasm']) fs.symlinkSync(path.resolve(webDir, f), path.join(dir, f));
}
const { server, port } = await serve(site);
const url = `http://127.0.0.1:${port}/index.html?scale=1`;  // the test's pages at scale 1, unless named
const fitted = url.replace('?scale=1', '');                   // the page's own scale

// Besides the usual switches: tabs behind others keep their pace (the test
// types into two at once), and sound may start without a gesture.
const args = [...chromiumArgs, '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling',
              '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'];
const browser = await launch({ args, profile: path.join(tmp, 'profile'),
                               viewport: { width: 1000, height: 700, deviceScaleFactor: 1 } });

let summary = {};
const consoleLines = [];  // the page's console, shown when something failed
try {
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => consoleLines.push(m.text()));

  // 1. A new font, pixels drawn, saved.
  const create = readScript('create.keys');
  const dir1 = freshDir('headless', fontsDir);
  const want1 = headless(dir1, create, 'create');
  await page.goto(url);
  await idle(page);
  summary.newBrowserToMenuMs = await page.evaluate(() => window.tegn.menuDrawnMs);
  const startFiles = await page.evaluate(() => window.tegn.files);
  check(startFiles.includes('8x8font.SET') && startFiles.includes('normal.set'),
        'the folder starts with the shipped fonts: ' + startFiles.join(', '));
  await typeScript(page, cdp, create);
  await idle(page);
  const shot1 = await canvasPixels(page);
  check(shot1.cssWidth === shot1.width && shot1.cssHeight === shot1.height,
        `the canvas is shown at scale 1 (${shot1.cssWidth} x ${shot1.cssHeight})`);
  sameAsDump(shot1, want1.pbm, 'after the new font was saved');
  const savedName = fs.readdirSync(dir1).find((f) => !fs.existsSync(path.join(fontsDir, f)));
  check(!!savedName, 'the headless host saved a new font: ' + savedName);
  const listed = await page.evaluate(() => window.tegn.files);
  check(listed.includes(savedName), 'the page lists the saved font: ' + listed.join(', '));
  const got = await download(page, cdp, savedName, fs.mkdtempSync(path.join(tmp, 'dl-')));
  const wantBytes = fs.readFileSync(path.join(dir1, savedName));
  check(got !== null && Buffer.compare(got, wantBytes) === 0,
        `the downloaded ${savedName} equals the headless host's, byte for byte (${got ? got.length : 'no'} bytes)`);

  // 2. The page is reloaded: the font is still there and loads back; Ctrl+F12 ends the program.
  const load = readScript('load.keys');
  const want2 = headless(freshDir('headless2', dir1), load, 'load');
  await page.reload();
  await idle(page);
  summary.reloadToMenuMs = [await page.evaluate(() => window.tegn.menuDrawnMs)];
  const kept = await page.evaluate(() => window.tegn.files);
  check(kept.includes(savedName), 'after a reload the folder still holds ' + savedName);
  await typeScript(page, cdp, load);
  await idle(page);
  sameAsDump(await canvasPixels(page), want2.pbm, 'the saved font loaded back after a reload');
  const want3 = headless(freshDir('headless3', dir1), load + '\nCtrl-Break\n', 'break');
  await typeScript(page, cdp, 'Ctrl-Break');
  const end3 = await endOf(page);
  check(end3.shown && end3.exitStatus === want3.status && end3.status.includes('exit status ' + want3.status),
        `Ctrl+F12: the page shows the end, "${end3.status}" (the headless host: ${want3.status})`);
  check(end3.console === want3.out, `Ctrl+F12: the console lines are the headless host's: ${JSON.stringify(end3.console)}`);

  // 3. A font from the user's disk through "Open…", and the page's Ctrl-Break button.
  await page.reload();
  await idle(page);
  summary.reloadToMenuMs.push(await page.evaluate(() => window.tegn.menuDrawnMs));
  const disk = path.join(fs.mkdtempSync(path.join(tmp, 'disk-')), 'åben.set');
  fs.copyFileSync(path.join(dir1, savedName), disk);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open')]);
  await chooser.accept([disk]);
  await page.waitForFunction(() => window.tegn.files.includes('åben.set'), { timeout: 10000 });
  const back = await download(page, cdp, 'åben.set', fs.mkdtempSync(path.join(tmp, 'dl-')));
  check(back !== null && Buffer.compare(back, wantBytes) === 0, 'Open… copied åben.set into the folder, byte for byte');
  await page.click('#break');
  const end4 = await endOf(page);
  const want4 = headless(freshDir('headless4', dir1), 'Ctrl-Break', 'button');
  check(end4.exitStatus === want4.status && end4.console === want4.out,
        `the Ctrl-Break button: exit status ${end4.exitStatus}, console ${JSON.stringify(end4.console)}`);

  await shownAtScale(browser, 1);
  await shownAtScale(browser, 2);
  {
    // Without a scale asked for, the largest whole scale that fits beside the list.
    const fitted = await browser.newPage();
    await fitted.setViewport({ width: 720 * 3 + 240, height: 344 * 3 + 40, deviceScaleFactor: 1 });
    await fitted.goto(url.replace('?scale=1', ''));
    await idle(fitted);
    const shown = await canvasPixels(fitted);
    check(shown.cssWidth === 720 * 2 && shown.cssHeight === 344 * 2,
          `a window just too small for scale 3 shows the canvas at scale 2 (${shown.cssWidth} x ${shown.cssHeight})`);
    await fitted.close();
  }

  // 4. The opened font loads after a reload; Afslut, after the menu bar was
  // walked key by key (each key timed).
  await page.reload();
  await idle(page);
  summary.reloadToMenuMs.push(await page.evaluate(() => window.tegn.menuDrawnMs));
  const openLoad = load.replace('"t" key:145,0 "st"', '"åben"');
  if (openLoad === load) throw new Error('load.keys no longer names the saved font as this test expects');
  await typeScript(page, cdp, openLoad + ' Esc');
  await idle(page);
  const dir6 = freshDir('headless6', dir1);
  fs.copyFileSync(disk, path.join(dir6, 'åben.set'));
  const want6 = headless(freshDir('headless6a', dir6), openLoad + ' Esc', 'opened');
  sameAsDump(await canvasPixels(page), want6.pbm, 'the font opened from the disk, loaded with fontNavn and Hent font');
  // Undo: a pixel set and its row deleted with F2, the F2 undone (and redone
  // and undone again); the page shows what the headless host shows for the
  // same script, which is the screen without the F2.
  const undo = ' "rt" Enter F2 Undo Redo Undo';
  await typeScript(page, cdp, undo, { oneByOne: true });
  const wantUndo = headless(freshDir('headless6u', dir6), openLoad + ' Esc' + undo, 'undo');
  const wantNoF2 = headless(freshDir('headless6v', dir6), openLoad + ' Esc "rt" Enter', 'nof2');
  check(Buffer.compare(wantUndo.pbm, wantNoF2.pbm) === 0, 'the headless host\'s undo gives the screen without the F2');
  sameAsDump(await canvasPixels(page), wantUndo.pbm, 'Alt+Backspace undid the F2');
  const note = await page.evaluate(() => window.tegn.note);
  check(note === '1 key undone', 'the page notes the undo: ' + JSON.stringify(note));
  await typeScript(page, cdp, 'Esc');
  const walk = 'Right '.repeat(5) + 'Left '.repeat(5);
  await typeScript(page, cdp, walk.repeat(4), { oneByOne: true });
  const timing = await page.evaluate(() => ({ canvas: window.tegn.keyToCanvasMs, wait: window.tegn.keyToWaitMs }));
  summary.keyToCanvasMs = { median: median(timing.canvas), max: Math.max(...timing.canvas), n: timing.canvas.length };
  summary.keyToWaitMs = { median: median(timing.wait), n: timing.wait.length };
  const quit = readScript('quit.keys');
  const want5 = headless(freshDir('headless5', dir6), openLoad + ' Esc' + undo + ' Esc ' + walk.repeat(4) + quit, 'quit');
  await typeScript(page, cdp, quit);
  const end5 = await endOf(page);
  check(end5.exitStatus === 0 && want5.status === 0 && end5.console === want5.out && end5.status.includes('exit status 0'),
        `Afslut: "${end5.status}", console ${JSON.stringify(end5.console)}`);
  check(end5.bells === want5.report.bells && end5.bells > 0, `the bell rang ${end5.bells} times, as in the headless host`);
  check(errors.length === 0, 'no script errors on the page' + (errors.length ? ': ' + errors.join('; ') : ''));

  // ---- The folder under hostile use, the journals, and the page's layout: one case a row ----
  summary.cases = {};
  for (const c of [...resumeCases, ...pageCases]) {
    const started = Date.now();
    const context = await browser.createBrowserContext();
    try {
      await c.run(context);
    } catch (e) {
      check(false, `${c.what}: ran to its end: ` + (e && e.stack || e));
    } finally {
      await context.close().catch(() => {});
    }
    summary.cases[c.what] = Date.now() - started;
  }

  // A first visit in the running browser: a new context, nothing cached or stored.
  summary.firstVisitToMenuMs = [];
  for (let i = 0; i < 3; i++) {
    const context = await browser.createBrowserContext();
    const visit = await context.newPage();
    await visit.goto(url);
    await idle(visit);
    summary.firstVisitToMenuMs.push(await visit.evaluate(() => window.tegn.menuDrawnMs));
    await context.close();
  }

  const size = (f) => fs.statSync(path.join(webDir, f)).size;
  summary.bytes = { 'tegn.js': size('tegn.js'), 'tegn.wasm': size('tegn.wasm'), 'index.html': size('index.html') };
  summary.bytes.jsPlusWasm = summary.bytes['tegn.js'] + summary.bytes['tegn.wasm'];
} catch (e) {
  check(false, 'the browser test ran to its end: ' + (e && e.stack || e));
} finally {
  if (failures) console.log('the page\'s console:\n  ' + consoleLines.join('\n  '));
  await browser.close();
  server.kill();
  fs.rmSync(tmp, { recursive: true, force: true });
}
console.log('web: ' + JSON.stringify(summary));
process.exit(failures ? 1 : 0);
