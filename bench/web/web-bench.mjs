// The web build's sizes, start and speed, in Debian's headless Chromium from a local server:
//   node bench/web/web-bench.mjs [build/web] [build/release/swayshot]
// prints
//   BENCH web wasm_kb=... data_kb=... transfer_kb=... first_frame_ms=... first_frame_ms_slow_cpu=...
//             bot_sim_s_per_wall_s=... native_bot_sim_s_per_wall_s=... bot_speed_ratio=...
// transfer_kb: every file the first visit downloads, each gzip-compressed as a server would send
// it (never more than the file itself), as often as it is asked for. first_frame_ms: navigation to the first frame the game
// drew, the median of 5 first visits (fresh browser contexts in one browser);
// first_frame_ms_slow_cpu: the same with the DevTools protocol's 4x CPU throttling, as a
// mid-range phone. bot_sim_s_per_wall_s: game seconds per wall second of the page's bot over the
// first three levels (the sums of its LEVEL lines' sim_s and wall_ms); the native figure is
// `swayshot --headless --bot --levels 3` measured the same way in this run, and
// bot_speed_ratio the page's over the native one.
import { execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

import * as web from '../../tests/web/lib.mjs';

const RUNS = 5;
const LEVELS = 3;
const BOT_TIMEOUT_MS = 10 * 60 * 1000;

const buildDir = resolve(process.argv[2] || web.WEB_BUILD);
const native = resolve(process.argv[3] || join(web.ROOT, 'build', 'release', 'swayshot'));

function kb(bytes) {
  return Math.round(bytes / 1024);
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
}

// sum(sim_s) / sum(wall_ms) over lines like "LEVEL 0 won score=10 sim_s=31.20 wall_ms=150.0".
function botRate(lines) {
  let sim = 0;
  let wall = 0;
  for (const line of lines) {
    const s = /sim_s=([0-9.]+)/.exec(line);
    const w = /wall_ms=([0-9.]+)/.exec(line);
    if (!line.startsWith('LEVEL ') || !s || !w) continue;
    sim += Number(s[1]);
    wall += Number(w[1]) / 1000;
  }
  if (!(wall > 0)) throw new Error('no LEVEL lines with sim_s and wall_ms: ' + lines.join(' | '));
  return sim / wall;
}

async function firstFrame(browser, server, slowCpu) {
  const context = await browser.newContext(web.phoneOptions(web.VIEWPORTS[0]));
  try {
    const page = await context.newPage();
    if (slowCpu) {
      const cdp = await context.newCDPSession(page);
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    }
    await page.goto(server.url);
    return (await web.waitForFirstFrame(page)).firstFrameMs;
  } finally {
    await context.close();
  }
}

async function pageBot(browser, server) {
  const context = await browser.newContext(web.phoneOptions(web.VIEWPORTS[0]));
  try {
    const page = await context.newPage();
    const seen = web.watch(page);
    await page.goto(`${server.url}?bot=${LEVELS}`);
    const line = await web.waitForLine(page, seen, (l) => l.startsWith('BOT '), 'the page bot', BOT_TIMEOUT_MS);
    if (line !== `BOT levels=${LEVELS} won=${LEVELS} lost=0`) throw new Error('the page bot: ' + line);
    return botRate(web.levelLines(seen));
  } finally {
    await context.close();
  }
}

function nativeBot() {
  const dataDir = web.tempDir('swayshot-bench-web-native-');
  try {
    const out = execFileSync(native, ['--headless', '--bot', '--levels', String(LEVELS), '--data-dir', dataDir], {
      encoding: 'utf8', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, stdio: ['ignore', 'pipe', 'ignore'],
    });
    return botRate(out.split('\n'));
  } finally {
    web.removeDir(dataDir);
  }
}

web.requireWebBuild(buildDir);
const server = await web.serve(buildDir);
const browser = await web.launchBrowser();
try {
  const size = (f) => statSync(join(buildDir, f)).size;
  // What a first visit asks for, from the server's own log (a file asked for twice, by the page
  // and by the service worker's install, counts twice).
  const first = await firstFrame(browser, server, false);
  const downloaded = server.requests.map((p) => (p.endsWith('/') ? p + 'index.html' : p));
  let transfer = 0;
  for (const path of downloaded) {
    const bytes = readFileSync(join(buildDir, path));
    transfer += Math.min(bytes.length, gzipSync(bytes).length);
  }
  const plain = [first];
  for (let i = 1; i < RUNS; ++i) plain.push(await firstFrame(browser, server, false));
  const slow = [];
  for (let i = 0; i < RUNS; ++i) slow.push(await firstFrame(browser, server, true));
  const pageRate = await pageBot(browser, server);
  const nativeRate = nativeBot();
  console.error(`first visit downloaded ${downloaded.join(' ')}`);
  console.error(`first_frame_ms runs: ${plain.map(Math.round).join(' ')}; slow cpu: ${slow.map(Math.round).join(' ')}`);
  console.log(`BENCH web wasm_kb=${kb(size('swayshot.wasm'))} data_kb=${kb(size('swayshot.data'))} transfer_kb=${kb(transfer)}` +
      ` first_frame_ms=${Math.round(median(plain))} first_frame_ms_slow_cpu=${Math.round(median(slow))}` +
      ` bot_sim_s_per_wall_s=${pageRate.toFixed(1)} native_bot_sim_s_per_wall_s=${nativeRate.toFixed(1)}` +
      ` bot_speed_ratio=${(pageRate / nativeRate).toFixed(2)}`);
} finally {
  await browser.close();
  await server.close();
}
