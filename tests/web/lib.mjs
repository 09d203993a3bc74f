// What the web tests and the web benchmark share: Debian's Chromium found and launched with
// WebGL 2 on its software renderer, a small static server for build/web that can be cut off,
// the three phone viewports, and helpers that read the game's state through the page's
// read-only window.swayshot view.
import { execFileSync } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const WEB_BUILD = process.env.SWAYSHOT_WEB_BUILD || join(ROOT, 'build', 'web');
export const SCREENSHOTS = join(ROOT, 'build', 'screenshots');

export const VIEWPORTS = [
  { width: 360, height: 800, deviceScaleFactor: 3 },
  { width: 390, height: 844, deviceScaleFactor: 3 },
  { width: 412, height: 915, deviceScaleFactor: 2.625 },
];

// The Debian binary: $SWAYSHOT_CHROMIUM when set, else the first of these names on PATH.
// Nothing here ever downloads a browser.
export function chromiumPath() {
  const set = process.env.SWAYSHOT_CHROMIUM;
  if (set) {
    if (!existsSync(set)) throw new Error(`SWAYSHOT_CHROMIUM=${set}: no such file`);
    return set;
  }
  for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
    for (const dir of (process.env.PATH || '').split(delimiter)) {
      const candidate = join(dir, name);
      if (dir && existsSync(candidate)) return candidate;
    }
  throw new Error("no Chromium on PATH (scripts/install-deps.sh web installs Debian's chromium; " +
      'SWAYSHOT_CHROMIUM names another binary)');
}

// WebGL 2 through ANGLE on SwiftShader, headless. The sandbox needs a user namespace that a
// root process does not get, so only root runs without it.
export function chromiumArgs() {
  const args = ['--headless=new', '--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader',
    '--no-first-run', '--no-default-browser-check', '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export function phoneOptions(viewport) {
  return {
    viewport: { width: viewport.width, height: viewport.height },
    screen: { width: viewport.width, height: viewport.height },
    deviceScaleFactor: viewport.deviceScaleFactor,
    isMobile: true,
    hasTouch: true,
  };
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs(), headless: true });
}

// A context with a profile on disk, closed and opened again to see what a browser keeps.
export async function launchProfile(userDataDir, viewport) {
  return chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumPath(), args: chromiumArgs(), headless: true, ...phoneOptions(viewport),
  });
}

export function tempDir(prefix) {
  return mkdtempSync(join(tmpdir(), prefix));
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
}

const MIME = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json', '.txt': 'text/plain; charset=utf-8',
};

// Serves a folder on 127.0.0.1 (a port of its own, or `port` to come back on the same origin),
// remembering the paths asked for. close() cuts it off, open connections included: the
// network is gone.
export async function serve(dir, { port = 0 } = {}) {
  const root = resolve(dir);
  const requests = [];
  const sockets = new Set();
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    requests.push(path);
    if ((file !== root && !file.startsWith(root + sep)) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, {
      'Content-Type': MIME[extname(file)] || 'application/octet-stream',
      'Content-Length': statSync(file).size,
      'Cache-Control': 'no-cache',
    });
    createReadStream(file).pipe(res);
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((ok, fail) => server.once('error', fail).listen(port, '127.0.0.1', ok));
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    url,
    port: server.address().port,
    requests,
    close: () => new Promise((ok) => {
      for (const s of sockets) s.destroy();
      server.close(() => ok());
    }),
  };
}

// Everything a page says: console lines by kind, uncaught errors, and the WebGL warnings the
// browser prints for bad GL calls.
export function watch(page) {
  const seen = { logs: [], warnings: [], errors: [], webgl: [] };
  page.on('console', (m) => {
    const where = m.location() && m.location().url;
    const text = m.text() + (m.type() === 'error' && where ? ` (${where})` : '');
    const loud = m.type() === 'error' || m.type() === 'warning';
    if (loud && /WebGL|GL_INVALID|GL ERROR|INVALID_ENUM|INVALID_OPERATION|INVALID_VALUE|INVALID_FRAMEBUFFER/.test(text))
      seen.webgl.push(text);
    if (m.type() === 'error') seen.errors.push(text);
    else if (m.type() === 'warning') seen.warnings.push(text);
    else seen.logs.push(text);
  });
  page.on('pageerror', (e) => seen.errors.push('uncaught: ' + (e.stack || e.message)));
  page.on('crash', () => seen.errors.push('the page crashed'));
  return seen;
}

export function levelLines(seen) {
  return seen.logs.filter((l) => /^LEVEL \d+ /.test(l));
}

export function botLine(seen) {
  return seen.logs.find((l) => l.startsWith('BOT '));
}

// The game's state as the page sees it: opened screens, duel, buttons in CSS pixels.
export async function ui(page) {
  return page.evaluate(() => (window.swayshot ? window.swayshot.ui() : null));
}

export async function state(page) {
  return page.evaluate(() => (window.swayshot ? window.swayshot.state : null));
}

// Polls the page until `test(ui)` holds; the message names what was awaited and what was up.
export async function waitForUi(page, what, test, timeoutMs = 60000) {
  const until = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < until) {
    last = await ui(page).catch(() => null);
    if (last && test(last)) return last;
    await page.waitForTimeout(50);
  }
  throw new Error(`waited ${timeoutMs / 1000} s for ${what}; the game showed ${JSON.stringify(last && last.screens)}` +
      ` (page state ${JSON.stringify(await state(page).catch(() => null))})`);
}

export function onScreen(u, screen) {
  return u.screens.includes(screen);
}

export function button(u, screen, name) {
  return u.buttons.find((b) => b.screen === screen && b.name === name);
}

// A finger's tap at the middle of the button, wherever the layout put it.
export async function tapButton(page, screen, name) {
  const u = await waitForUi(page, `the ${screen} screen's ${name}`, (s) => !!button(s, screen, name));
  const b = button(u, screen, name);
  await page.touchscreen.tap(b.cx, b.cy);
  return b;
}

// Evaluates `fn(arg)` in the page (it may be async) until it gives something truthy.
export async function poll(page, what, fn, arg, timeoutMs = 30000) {
  const until = Date.now() + timeoutMs;
  let last;
  while (Date.now() < until) {
    last = await page.evaluate(fn, arg).catch((e) => 'error: ' + e.message);
    if (last && !(typeof last === 'string' && last.startsWith('error: '))) return last;
    await page.waitForTimeout(100);
  }
  throw new Error(`waited ${timeoutMs / 1000} s for ${what} (last: ${JSON.stringify(last)})`);
}

export async function waitForFirstFrame(page, timeoutMs = 60000) {
  await page.waitForFunction(() => window.swayshot && window.swayshot.state.firstFrameMs > 0 ||
      (window.swayshot && window.swayshot.state.failed), null, { timeout: timeoutMs, polling: 50 });
  const s = await state(page);
  if (s.failed) throw new Error('the page could not start the game: ' + s.failed);
  return s;
}

export async function waitForLine(page, seen, test, what, timeoutMs) {
  const until = Date.now() + timeoutMs;
  while (Date.now() < until) {
    const line = seen.logs.find(test);
    if (line) return line;
    if (seen.errors.length) throw new Error(`page error while waiting for ${what}: ${seen.errors.join('\n')}`);
    await page.waitForTimeout(100);
  }
  throw new Error(`waited ${timeoutMs / 1000} s for ${what}; last lines: ${seen.logs.slice(-5).join(' | ')}`);
}

export function screenshotPath(screen, viewport) {
  return join(SCREENSHOTS, `web-${screen}-${viewport.width}x${viewport.height}.png`);
}

export function buildId() {
  return readFileSync(join(WEB_BUILD, 'build-id.txt'), 'utf8').trim();
}

export function requireWebBuild(dir = WEB_BUILD) {
  for (const f of ['index.html', 'page.js', 'sw.js', 'swayshot.js', 'swayshot.wasm', 'swayshot.data', 'build-id.txt'])
    if (!existsSync(join(dir, f))) throw new Error(`${join(dir, f)} is missing: run make web first`);
}

// A copy of the build in a folder of its own, for a test that changes it.
export function copyBuild() {
  const dir = tempDir('swayshot-web-copy-');
  execFileSync('cp', ['-a', WEB_BUILD + '/.', dir]);
  return dir;
}
