// The web page's key to painted frame: a cursor key typed into the glyph
// editor (the DevTools protocol's key events, as a keyboard makes them) until
// the first animation frame after the canvas took the key's picture, beside
// the page's own frame interval (the animation frames' spacing). Goal: at
// most one frame.
//   node bench/web_frame.mjs WEBDIR [KEYS]
// Prints one JSON line: the medians of key to frame and of the frame
// interval, and the per-round ratios.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launch, serve } from '../tests/web/browser.mjs';

const [webDir, keysArg] = process.argv.slice(2);
const keys = Number(keysArg || 200);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'tegn-web-frame-'));

function median(v) {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

const { server, port } = await serve(webDir);
let browser;
try {
  browser = await launch({ profile: path.join(tmp, 'profile'),
                           viewport: { width: 1400, height: 900, deviceScaleFactor: 1 } });
  const page = await browser.newPage();
  // The time of each picture put on the canvas.
  await page.evaluateOnNewDocument(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    window.benchPuts = [];
    CanvasRenderingContext2D.prototype.putImageData = function (...a) {
      window.benchPuts.push(performance.now());
      return put.apply(this, a);
    };
  });
  await page.goto(`http://127.0.0.1:${port}/index.html`);
  const idle = () => page.waitForFunction(() => window.tegn && window.tegn.waiting, { timeout: 20000, polling: 10 });
  await idle();
  const cdp = await page.createCDPSession();
  const press = async (key, code, keyCode, text) => {
    await cdp.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', key, code,
      windowsVirtualKeyCode: keyCode, text });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode });
  };
  await press('r', 'KeyR', 82, 'r');
  await idle();
  await press('t', 'KeyT', 84, 't');
  await idle();
  // One key at a time: its time, then the first animation frame after the
  // canvas changed (the frame that paints it).
  await page.evaluate(() => {
    window.benchFrames = [];
    window.benchKeyAt = null;
    window.benchResults = [];
    const tick = () => {
      const now = performance.now();
      window.benchFrames.push(now);
      const at = window.benchKeyAt;
      if (at !== null && window.benchPuts.length && window.benchPuts[window.benchPuts.length - 1] >= at) {
        window.benchResults.push(now - at);
        window.benchKeyAt = null;
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  for (let i = 0; i < keys; i++) {
    await page.evaluate(() => { window.benchKeyAt = performance.now(); });
    if (i % 2 === 0) await press('ArrowRight', 'ArrowRight', 39);
    else await press('ArrowLeft', 'ArrowLeft', 37);
    await page.waitForFunction((n) => window.benchResults.length >= n, { timeout: 10000, polling: 'raf' }, i + 1);
  }
  const r = await page.evaluate(() => {
    const f = window.benchFrames;
    const gaps = [];
    for (let i = 1; i < f.length; i++) gaps.push(f[i] - f[i - 1]);
    return { results: window.benchResults, gaps };
  });
  const frame = median(r.gaps);
  // Rounds of 20 keys: each round's median over the frame interval.
  const rounds = [];
  for (let i = 0; i + 20 <= r.results.length; i += 20) rounds.push(median(r.results.slice(i, i + 20)) / frame);
  console.log(JSON.stringify({ keys: r.results.length, keyToFrameMs: median(r.results), frameMs: frame,
    ratio: median(rounds), min: Math.min(...rounds), max: Math.max(...rounds) }));
} finally {
  if (browser) await browser.close();
  server.kill();
  fs.rmSync(tmp, { recursive: true, force: true });
}
