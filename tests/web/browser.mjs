// What the browser test and the web page's benchmark both start: a local
// server for a folder of the web build, and Debian's chromium, headless.
// CHROMIUM names the browser (default: chromium on PATH).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, 'chromium');
    if (fs.existsSync(p)) return p;
  }
  return '/usr/bin/chromium';
}

// The switches every run takes: no GPU, nothing fetched or synced on its own.
export const chromiumArgs = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                             '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) chromiumArgs.push('--no-sandbox');  // Chromium refuses root otherwise

// Python's http.server for the folder on a free port of 127.0.0.1; resolves
// to the server (to kill at the end) and its port.
export async function serve(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    const port = await new Promise((resolve, reject) => {
      server.stdout.on('data', (d) => {
        const m = /port (\d+)/.exec(String(d));
        if (m) resolve(Number(m[1]));
      });
      server.on('exit', (c) => reject(new Error('the local server ended with ' + c)));
      setTimeout(() => reject(new Error('the local server did not start')), 10000);
    });
    return { server, port };
  } catch (e) {
    server.kill();
    throw e;
  }
}

// The browser, headless, with its profile in the folder given.
export function launch({ args = chromiumArgs, profile, viewport }) {
  return puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, userDataDir: profile,
                            defaultViewport: viewport });
}
