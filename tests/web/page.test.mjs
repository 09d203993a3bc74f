// The page around the game: after one visit the game starts from the service worker with the
// network gone; a new build on the server replaces the cached one on the next visit (and then
// starts offline itself); the loading screen counts the bytes; and a browser without
// WebAssembly tail calls or WebGL 2 is told so in words instead of being handed a game it
// cannot run.
import assert from 'node:assert/strict';
import { appendFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import * as web from './lib.mjs';

const GAME_FILES = ['swayshot.js', 'swayshot.wasm', 'swayshot.data'];
const PAGE_FILES = ['', 'page.js', 'page.css', 'manifest.webmanifest', 'build-id.txt'];

web.requireWebBuild();
let browser;
before(async () => {
  browser = await web.launchBrowser();
});
after(() => browser && browser.close());

// The paths stored under the cache of a build, once the page has what it needs there.
async function cachedPaths(page, buildId, wanted) {
  await web.poll(page, `${wanted.join(', ')} in the cache of build ${buildId}`, async ([id, paths]) => {
    const cache = await caches.open('swayshot-' + id);
    const have = (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1));
    return paths.every((p) => have.includes(p));
  }, [buildId, wanted]);
  return page.evaluate(async () => caches.keys());
}

async function startsOffline(context, page, buildId) {
  await context.setOffline(true);
  await page.reload();
  const state = await web.waitForFirstFrame(page);
  assert.equal(state.buildId, buildId, 'the build that starts offline');
  const u = await web.waitForUi(page, 'a screen of the game offline', (s) => s.screens.length > 0);
  assert.ok(u.screens.length > 0);
  await context.setOffline(false);
}

test('after one visit the game starts from the service worker with the network cut, and a new build replaces it', async () => {
  const dir = web.copyBuild();
  let server = await web.serve(dir);
  const context = await browser.newContext(web.phoneOptions(web.VIEWPORTS[0]));
  try {
    const page = await context.newPage();
    const seen = web.watch(page);
    const first = web.buildId();
    await page.goto(server.url);
    await web.waitForFirstFrame(page);
    assert.deepEqual(await cachedPaths(page, first, [...GAME_FILES, ...PAGE_FILES]), ['swayshot-' + first]);
    const firstVisit = server.requests.filter((p) => GAME_FILES.includes(p.slice(1)));
    assert.deepEqual(firstVisit.sort(), GAME_FILES.map((f) => '/' + f).sort(), 'each game file downloads once');

    // The server gone, not just the browser offline: nothing can come from the network.
    await server.close();
    await startsOffline(context, page, first);

    // A new build on the same address: the next visit runs it and drops the old one's cache.
    const second = 'rebuilt' + Date.now().toString(36);
    writeFileSync(join(dir, 'build-id.txt'), second + '\n');
    appendFileSync(join(dir, 'swayshot.js'), '\n// rebuilt\n');
    server = await web.serve(dir, { port: server.port });
    await page.reload();
    assert.equal((await web.waitForFirstFrame(page)).buildId, second);
    await web.poll(page, 'the old build\'s cache to go', async (id) => {
      const keys = await caches.keys();
      return keys.length === 1 && keys[0] === 'swayshot-' + id;
    }, second);
    await cachedPaths(page, second, GAME_FILES);
    const script = await page.evaluate(async (id) => (await (await caches.open('swayshot-' + id)).match('swayshot.js')).text(), second);
    assert.ok(script.endsWith('// rebuilt\n'), 'the new build\'s script is the one cached');
    await server.close();
    await startsOffline(context, page, second);
    assert.deepEqual(seen.errors.filter((e) => !/ERR_INTERNET_DISCONNECTED|ERR_CONNECTION_REFUSED/.test(e)), []);
  } finally {
    await context.close();
    await server.close();
    web.removeDir(dir);
  }
});

test('the loading screen counts the bytes of the download and goes at the first frame', async () => {
  const server = await web.serve(web.WEB_BUILD);
  const context = await browser.newContext(web.phoneOptions(web.VIEWPORTS[0]));
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    // About 4 MB/s: the game's files take a moment, long enough to read the bar twice.
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 10, downloadThroughput: 4e6, uploadThroughput: 1e6 });
    const navigation = page.goto(server.url);
    const readings = [];
    const bytes = /^Downloading (\d+\.\d) \/ (\d+\.\d) MB$/;
    for (let i = 0; i < 200 && readings.length < 2; ++i) {
      const r = await page.evaluate(() => ({
        text: document.getElementById('loading-text').textContent,
        width: parseFloat(document.getElementById('loading-fill').style.width) || 0,
      })).catch(() => null);
      if (r && bytes.test(r.text) && (!readings.length || r.width > readings[readings.length - 1].width)) readings.push(r);
      await page.waitForTimeout(20);
    }
    await navigation;
    assert.equal(readings.length, 2, `two growing readings of the bar: ${JSON.stringify(readings)}`);
    const [, loaded, total] = bytes.exec(readings[1].text).map(Number);
    assert.ok(loaded > 0 && loaded <= total, readings[1].text);
    assert.ok(readings[1].width > 0 && readings[1].width <= 100);
    await web.waitForFirstFrame(page);
    assert.ok(!(await page.isVisible('#loading')), 'the loading screen is gone once the game draws');
  } finally {
    await context.close();
    await server.close();
  }
});

test('the web app manifest installs the game portrait and standalone, with icons of the sizes it names', async () => {
  const server = await web.serve(web.WEB_BUILD);
  const page = await browser.newPage();
  try {
    await page.goto(server.url + 'page.css');
    const found = await page.evaluate(async () => {
      const manifest = await (await fetch('manifest.webmanifest')).json();
      const icons = [];
      for (const icon of manifest.icons) {
        const img = new Image();
        img.src = icon.src;
        await img.decode();
        icons.push({ sizes: icon.sizes, actual: `${img.naturalWidth}x${img.naturalHeight}`, purpose: icon.purpose });
      }
      return { name: manifest.name, display: manifest.display, orientation: manifest.orientation, start: manifest.start_url, icons };
    });
    const { icons, ...install } = found;
    assert.deepEqual(install, { name: 'Swayshot', display: 'standalone', orientation: 'portrait', start: './' });
    for (const icon of icons) assert.equal(icon.actual, icon.sizes);
    assert.ok(icons.some((i) => i.sizes === '512x512' && i.purpose === 'maskable'), 'a maskable icon');
    assert.ok(icons.some((i) => i.sizes === '192x192'), 'a 192 px icon');
  } finally {
    await page.close();
    await server.close();
  }
});

// Each case takes a feature away before the page's script runs. Workers cannot be reached from
// here, so OffscreenCanvas goes too and the page checks WebGL 2 on its own thread.
const MISSING = [
  {
    feature: 'WebAssembly tail calls',
    script: () => {
      const validate = WebAssembly.validate;
      WebAssembly.validate = (bytes) => (new Uint8Array(bytes).includes(0x12) ? false : validate(bytes));
    },
    says: /needs WebAssembly tail calls/,
    downloads: false,
  },
  {
    feature: 'WebGL 2',
    script: () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
      };
      delete window.OffscreenCanvas;
    },
    says: /needs WebGL 2/,
    downloads: true,
  },
];

for (const c of MISSING) {
  test(`a browser without ${c.feature} is told so and the game does not start`, async () => {
    const server = await web.serve(web.WEB_BUILD);
    const context = await browser.newContext(web.phoneOptions(web.VIEWPORTS[0]));
    try {
      await context.addInitScript(c.script);
      const page = await context.newPage();
      const seen = web.watch(page);
      await page.goto(server.url);
      await page.waitForFunction(() => window.swayshot.state.failed, null, { timeout: 30000 });
      const s = await web.state(page);
      assert.match(s.failed, c.says);
      assert.match(s.failed, /Chrome/, 'the message says which browsers play it');
      assert.ok(await page.isVisible('#message'), 'the message is shown');
      assert.ok(!(await page.isVisible('#loading')), 'the loading bar is gone');
      assert.equal(s.runtimeReady, false, 'the game did not start');
      if (!c.downloads) assert.ok(!server.requests.some((p) => p.startsWith('/swayshot.')), 'nothing of the game was downloaded');
      assert.deepEqual(seen.errors, []);
    } finally {
      await context.close();
      await server.close();
    }
  });
}
