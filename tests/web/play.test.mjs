// The web build as a player on a phone meets it, at three phone viewports with touch: real taps
// on the consent's I AGREE and on PLAY at the buttons' places, the back gesture and a hidden tab,
// the canvas's size through a rotation, the game's own bot winning the first three levels (the
// first level at the other two viewports) through the real screens, and the progress kept
// through a reload straight after a win and a browser closed and opened again on the same
// profile. Nothing the page logs may be an
// error or a WebGL warning. Screenshots go to build/screenshots/web-<screen>-<w>x<h>.png.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { after, test } from 'node:test';

import * as web from './lib.mjs';

// The names the game gives its screens and buttons in the page's view (their objects' names).
const CONSENT = 'Consent screen';
const INVENTORY = 'Inventory screen';
const PAUSE = 'Pause screen';
const WIN = 'Win screen';
const AGREE = 'Agree button';
const PLAY = 'Play button';
// In play, no screen of these lies over the game (the game's own HUD and tools may be open).
const OVER_PLAY = [CONSENT, INVENTORY, PAUSE, WIN, 'Lost screen', 'Settings screen', 'Main menu screen'];
const inPlay = (u) => !OVER_PLAY.some((s) => web.onScreen(u, s));
// The first viewport's bot plays three levels; the others' one, which is enough for their win
// screen and their saves (a level takes the page's bot most of a minute under SwiftShader).
const botLevels = (viewport) => (viewport === web.VIEWPORTS[0] ? 3 : 1);
// Where the game does not say whether a duel is on: the tutorial's first duel comes within a few
// seconds of PLAY and waits for the tap.
const FIRST_DUEL_WITHIN_MS = 6000;
// The bot's three levels are about two minutes of game time; a slow machine renders them slower.
const BOT_TIMEOUT_MS = 8 * 60 * 1000;

web.requireWebBuild();
mkdirSync(web.SCREENSHOTS, { recursive: true });
const server = await web.serve(web.WEB_BUILD);
after(() => server.close());

function clean(seen, when) {
  assert.deepEqual(seen.errors, [], `the page logged errors ${when}`);
  assert.deepEqual(seen.webgl, [], `the page logged WebGL warnings ${when}`);
}

async function canvasBox(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, bufferWidth: c.width, bufferHeight: c.height,
      innerWidth, innerHeight, dpr: devicePixelRatio };
  });
}

// The canvas's CSS box for a window: the whole height, at most 9:16 of it wide, centred; its
// drawing buffer that box at the pixel ratio once the game has drawn a frame at that size.
async function expectCanvasFits(page, width, height) {
  const wide = Math.min(width, Math.floor(height * 9 / 16));
  await page.waitForFunction(([w, h]) => {
    const c = document.getElementById('canvas');
    return c.clientWidth === w && c.clientHeight === h &&
        Math.abs(c.width - w * devicePixelRatio) <= 1 && Math.abs(c.height - h * devicePixelRatio) <= 1;
  }, [wide, height], { timeout: 10000, polling: 50 }).catch(() => {});
  const box = await canvasBox(page);
  assert.deepEqual({ width: box.width, height: box.height, left: box.left, top: box.top },
      { width: wide, height, left: Math.floor((width - wide) / 2), top: 0 }, `canvas box in a ${width}x${height} window`);
  assert.ok(Math.abs(box.bufferWidth - wide * box.dpr) <= 1 && Math.abs(box.bufferHeight - height * box.dpr) <= 1,
      `drawing buffer ${box.bufferWidth}x${box.bufferHeight} for ${wide}x${height} CSS px at ${box.dpr}`);
}

async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The level the game is at once it has drawn (and so has read the saves): from the page's view,
// or where the game does not say it there, from the index of the next level its bot plays.
async function levelReached(page, server) {
  await web.waitForFirstFrame(page);
  const u = await web.waitForUi(page, 'the game to show a screen', (s) => s.screens.length > 0);
  if (typeof u.level === 'number') return u.level;
  const seen = web.watch(page);
  await page.goto(`${server.url}?bot=1`);
  const line = await web.waitForLine(page, seen, (l) => /^LEVEL \d+ /.test(l), 'the next level\'s bot play', BOT_TIMEOUT_MS);
  return Number(line.split(' ')[1]);
}

for (const viewport of web.VIEWPORTS) {
  const size = `${viewport.width}x${viewport.height}`;
  const levels = botLevels(viewport);
  test(`a phone at ${size}@${viewport.deviceScaleFactor} plays, wins ${levels} level(s) and keeps them`, async () => {
    const profile = web.tempDir('swayshot-web-profile-');
    let context = await web.launchProfile(profile, viewport);
    try {
      let page = context.pages()[0] || (await context.newPage());
      let seen = web.watch(page);
      await page.goto(server.url);
      await web.waitForFirstFrame(page);
      await expectCanvasFits(page, viewport.width, viewport.height);

      // A fresh install: the consent first, and the back gesture does not get past it.
      await web.waitForUi(page, 'the consent', (u) => web.onScreen(u, CONSENT));
      await page.screenshot({ path: web.screenshotPath('consent', viewport) });
      await page.goBack();
      await page.waitForTimeout(200);
      assert.ok(web.onScreen(await web.ui(page), CONSENT), 'the consent is still up after a back');
      assert.equal(page.url(), server.url, 'a back on the consent stays on the page');

      await web.tapButton(page, CONSENT, AGREE);
      await web.waitForUi(page, 'the inventory after I AGREE', (u) => web.onScreen(u, INVENTORY) && !web.onScreen(u, CONSENT));
      await page.screenshot({ path: web.screenshotPath('inventory', viewport) });
      await web.tapButton(page, INVENTORY, PLAY);
      // The tutorial's first duel waits for the tap: a still picture of a duel.
      const play = await web.waitForUi(page, 'play after PLAY', (u) => inPlay(u) && u.duel !== false);
      if (play.duel === undefined) await page.waitForTimeout(FIRST_DUEL_WITHIN_MS);
      await page.screenshot({ path: web.screenshotPath('duel', viewport) });

      // The back gesture pauses, and a second one closes the pause again; so does a hidden tab.
      await page.goBack();
      await web.waitForUi(page, 'the pause after a back in play', (u) => web.onScreen(u, PAUSE));
      await page.goBack();
      await web.waitForUi(page, 'the pause to close after a second back', (u) => !web.onScreen(u, PAUSE));
      await setHidden(page, true);
      await web.waitForUi(page, 'the pause when the tab is hidden', (u) => web.onScreen(u, PAUSE));
      await setHidden(page, false);
      await page.waitForTimeout(200);
      assert.ok(web.onScreen(await web.ui(page), PAUSE), 'the pause stays up when the tab comes back');

      // Turned to landscape the canvas keeps to 9:16 in the middle; turned back it fills again.
      await page.setViewportSize({ width: viewport.height, height: viewport.width });
      await expectCanvasFits(page, viewport.height, viewport.width);
      await page.setViewportSize({ width: viewport.width, height: viewport.height });
      await expectCanvasFits(page, viewport.width, viewport.height);
      clean(seen, 'while playing by touch');

      // The game's bot wins the first levels through the screens, from the saved consent.
      seen = web.watch(page);
      await page.goto(`${server.url}?bot=${levels}`);
      const bot = await web.waitForLine(page, seen, (l) => l.startsWith('BOT '), 'the bot to finish', BOT_TIMEOUT_MS);
      assert.equal(bot, `BOT levels=${levels} won=${levels} lost=0`);
      const played = web.levelLines(seen).map((l) => l.split(' ').slice(0, 3).join(' '));
      assert.deepEqual(played, ['LEVEL 0 won', 'LEVEL 1 won', 'LEVEL 2 won'].slice(0, levels));
      await web.waitForUi(page, 'the win screen after the last win', (u) => web.onScreen(u, WIN));
      await page.screenshot({ path: web.screenshotPath('win', viewport) });

      // Straight after the win: a reload keeps it, and so does a browser closed and opened again.
      // (The page is loaded again without ?bot, which would play on.)
      await page.goto(server.url);
      await web.waitForFirstFrame(page);
      const reloaded = await web.ui(page);
      assert.ok(!web.onScreen(reloaded, CONSENT), 'the consent is not asked again after a reload');
      if (typeof reloaded.level === 'number') assert.equal(reloaded.level, levels, 'the level after a reload straight after the win');
      clean(seen, 'over the bot\'s levels');
      await context.close();
      context = await web.launchProfile(profile, viewport);
      page = context.pages()[0] || (await context.newPage());
      seen = web.watch(page);
      await page.goto(server.url);
      await web.waitForFirstFrame(page);
      assert.ok(!web.onScreen(await web.waitForUi(page, 'a screen', (u) => u.screens.length > 0), CONSENT),
          'the consent is not asked again in a browser opened again');
      assert.equal(await levelReached(page, server), levels, 'the level in a browser opened again on the same profile');
      clean(seen, 'after the browser was opened again');
    } finally {
      await context.close();
      web.removeDir(profile);
    }
  });
}
