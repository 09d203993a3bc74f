// The page around the game: checks that the browser can play it, sizes the canvas, downloads
// the game's three files with one progress bar, starts the game, and turns the browser's back
// gesture and tab switches into the game's back key and pause. It also gives the web tests a
// small read-only view of the game (window.swayshot).
'use strict';

(function () {
  const GAME_FILES = { script: 'swayshot.js', wasm: 'swayshot.wasm', data: 'swayshot.data' };
  // Portrait: the canvas is never wider than 9:16 of its height; wider windows are letterboxed.
  const ASPECT = 9 / 16;

  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const loadingFill = document.getElementById('loading-fill');
  const loadingText = document.getElementById('loading-text');

  const view = {
    buildId: '',
    firstFrameMs: 0,   // navigation to the first frame the game drew
    runtimeReady: false,
    failed: '',        // the message shown when the game cannot run, else empty
    serviceWorker: 'none',
    // Milliseconds from the navigation to each step of the start, for the benchmark.
    steps: {},
  };
  const step = (name) => {
    view.steps[name] = Math.round(performance.now());
  };
  let hooks = null;    // the game's exported functions, once the runtime is up

  // ---- Messages -------------------------------------------------------------------------------

  function fail(text) {
    if (view.failed) return;
    view.failed = text;
    loading.hidden = true;
    document.getElementById('message-text').textContent = text;
    document.getElementById('message').hidden = false;
  }

  const BROWSERS = 'It plays in Chrome, Edge, Samsung Internet and other Chromium browsers from version 112 on ' +
      '(Android and desktop); other browsers play it once they offer WebGL 2 and WebAssembly tail calls.';

  // What the build needs of WebAssembly and the page's scripts: cheap, checked first.
  function missingScriptFeature() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.validate !== 'function')
      return 'Swayshot needs WebAssembly, which this browser does not offer. ' + BROWSERS;
    if (!WebAssembly.validate(TAIL_CALL_MODULE))
      return 'Swayshot needs WebAssembly tail calls, which this browser does not support yet. ' +
          'Please update the browser or use another one. ' + BROWSERS;
    if (typeof fetch !== 'function' || typeof ReadableStream !== 'function' || !WebAssembly.compileStreaming)
      return 'Swayshot needs a newer browser (fetch with streams). ' + BROWSERS;
    return '';
  }

  const NO_WEBGL2 = 'Swayshot needs WebGL 2, which this browser does not offer or has turned off ' +
      '(check that hardware acceleration is on). ';

  // A WebGL 2 context made and given up again, on this thread.
  function webGL2Here() {
    try {
      const gl = document.createElement('canvas').getContext('webgl2');
      if (!gl) return false;
      const lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return true;
    } catch (e) {
      return false;
    }
  }

  // The same in a worker on an OffscreenCanvas where the browser has them. The first context of
  // a browser starts its GPU side, which takes a while: in a worker that happens while this
  // thread goes on downloading and compiling. Only a "yes" from the worker is taken as it is.
  const WEBGL2_WORKER = "let a = 'unknown'; try { const gl = new OffscreenCanvas(1, 1).getContext('webgl2');" +
      " a = gl ? 'yes' : 'no'; const l = gl && gl.getExtension('WEBGL_lose_context'); if (l) l.loseContext();" +
      ' } catch (e) {} postMessage(a);';

  function missingWebGL2() {
    const answer = new Promise((resolve) => {
      if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function') {
        resolve('unknown');
        return;
      }
      try {
        const url = URL.createObjectURL(new Blob([WEBGL2_WORKER], { type: 'text/javascript' }));
        const worker = new Worker(url);
        const done = (a) => {
          worker.terminate();
          URL.revokeObjectURL(url);
          resolve(a);
        };
        worker.onmessage = (e) => done(e.data);
        worker.onerror = () => done('unknown');
      } catch (e) {
        resolve('unknown');
      }
    });
    return answer.then((a) => (a === 'yes' || webGL2Here() ? '' : NO_WEBGL2 + BROWSERS));
  }

  // The smallest module with a tail call: (func (result i32) i32.const 0) and
  // (func (result i32) return_call 0). Browsers without tail calls refuse to validate it.
  const TAIL_CALL_MODULE = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // magic, version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7f,        // types: () -> i32
    0x03, 0x03, 0x02, 0x00, 0x00,                    // functions: two of type 0
    0x0a, 0x0b, 0x02,                                // code: two bodies
    0x04, 0x00, 0x41, 0x00, 0x0b,                    //   i32.const 0
    0x04, 0x00, 0x12, 0x00, 0x0b,                    //   return_call 0
  ]);

  // ---- Layout ---------------------------------------------------------------------------------

  // Whole CSS pixels: the game's drawing buffer is this box times the pixel ratio.
  function layout() {
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    const width = Math.min(vw, Math.floor(vh * ASPECT));
    canvas.style.width = width + 'px';
    canvas.style.height = vh + 'px';
    canvas.style.left = Math.floor((vw - width) / 2) + 'px';
    canvas.style.top = '0px';
  }

  // ---- Downloads ------------------------------------------------------------------------------

  const progress = { loaded: 0, total: 0, unknownTotal: false };

  function megabytes(bytes) {
    return (bytes / 1048576).toFixed(1);
  }

  function showProgress() {
    if (progress.total > 0 && !progress.unknownTotal) {
      const part = Math.min(1, progress.loaded / progress.total);
      loadingFill.style.width = (part * 100).toFixed(1) + '%';
      loadingText.textContent = `Downloading ${megabytes(progress.loaded)} / ${megabytes(progress.total)} MB`;
    } else {
      loadingText.textContent = `Downloading ${megabytes(progress.loaded)} MB`;
    }
  }

  // A fetch whose body is counted into the progress bar as it arrives. A compressed response's
  // Content-Length counts compressed bytes while the body gives plain ones, so its total is
  // unknown and the bar shows the bytes alone. With `cache`, a copy of the body is stored there
  // as it arrives (the first visit, before the service worker has taken the page over).
  async function countedFetch(url, contentType, signal, cache) {
    const response = await fetch(url, { signal });
    if (!response.ok) throw new Error(`${url.split('?')[0]}: the server answered ${response.status}`);
    const length = Number(response.headers.get('Content-Length'));
    if (length > 0 && !response.headers.get('Content-Encoding')) progress.total += length;
    else progress.unknownTotal = true;
    showProgress();
    const reader = response.body.getReader();
    let body = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        progress.loaded += value.byteLength;
        showProgress();
        controller.enqueue(value);
      },
      cancel(reason) {
        return reader.cancel(reason);
      },
    });
    const headers = { 'Content-Type': contentType };
    if (cache) {
      const [forGame, forCache] = body.tee();
      body = forGame;
      const key = new URL(url.split('?')[0], location.href).href;
      cache.then((c) => c && c.put(key, new Response(forCache, { headers }))).catch(() => {});
    }
    return new Response(body, { headers });
  }

  async function readBuildId() {
    try {
      const response = await fetch('build-id.txt', { cache: 'no-cache' });
      if (response.ok) {
        const id = (await response.text()).trim();
        if (/^[0-9A-Za-z_-]{1,64}$/.test(id)) return id;
      }
    } catch (e) {
      // Offline with nothing cached: the downloads below say so.
    }
    return 'dev';
  }

  // Registers the service worker of this build; it stores the game's files as they download
  // through it, and on the next visit serves them with or without a network.
  async function registerServiceWorker(buildId) {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) {
      view.serviceWorker = 'unavailable';
      return;
    }
    try {
      await navigator.serviceWorker.register('sw.js?build=' + encodeURIComponent(buildId));
      await navigator.serviceWorker.ready;
      view.serviceWorker = 'ready';
    } catch (e) {
      view.serviceWorker = 'failed: ' + e.message;
    }
  }

  // The cache the service worker serves this build from. The page fills it itself while no
  // worker controls it (the first visit): the files then download once.
  function cacheForThisVisit(buildId) {
    const controlled = 'serviceWorker' in navigator && navigator.serviceWorker.controller;
    if (controlled || !window.caches || !window.isSecureContext) return null;
    return caches.open('swayshot-' + buildId).catch(() => null);
  }

  // ---- Arguments ------------------------------------------------------------------------------

  // Only what the page knows is passed on to the game's main, as whole numbers.
  function gameArguments(search) {
    const query = new URLSearchParams(search);
    const args = [];
    const bot = query.get('bot');
    if (bot !== null && /^[1-9][0-9]{0,3}$/.test(bot)) args.push('--bot', '--levels', bot);
    const seed = query.get('seed');
    if (seed !== null && /^[0-9]{1,19}$/.test(seed)) args.push('--seed', seed);
    return args;
  }

  // ---- Back gesture and tab switches ----------------------------------------------------------

  // One history entry of our own sits on top of the page's: the browser's back takes it off,
  // which the game reads as its back key, and it is put back at once. (A browser's back button
  // may skip an entry that a page added before the player touched it; the first tap makes it
  // count. A tap also puts the entry back should it ever be missing.)
  const GUARD = { swayshotBack: true };
  const guarded = (state) => !!(state && state.swayshotBack);

  function guardHistory() {
    if (!guarded(history.state)) history.pushState(GUARD, '');
  }

  window.addEventListener('popstate', (e) => {
    if (guarded(e.state)) return;  // forward onto our own entry: no key
    if (hooks) hooks.back();
    guardHistory();
  });
  window.addEventListener('pointerdown', guardHistory, { capture: true, passive: true });
  window.addEventListener('keydown', guardHistory, { capture: true, passive: true });

  function setHidden(hidden) {
    if (hooks) hooks.setHidden(hidden ? 1 : 0);
  }
  document.addEventListener('visibilitychange', () => setHidden(document.hidden));
  window.addEventListener('pagehide', () => setHidden(true));
  window.addEventListener('pageshow', () => setHidden(document.hidden));

  // ---- The read-only view for tests -----------------------------------------------------------

  // The game's opened screens, whether a duel is on, the level it is at, and its visible buttons in page (CSS)
  // pixels, with their centres where a finger would tap.
  function ui() {
    if (!hooks) return null;
    const state = JSON.parse(hooks.buttons());
    const box = canvas.getBoundingClientRect();
    const sx = state.width > 0 ? box.width / state.width : 0;
    const sy = state.height > 0 ? box.height / state.height : 0;
    const buttons = (state.buttons || []).map((b) => {
      const x = box.left + b.x * sx;
      const y = box.top + b.y * sy;
      const w = b.w * sx;
      const h = b.h * sy;
      return { screen: b.screen, name: b.name, text: b.text, x, y, w, h, cx: x + w / 2, cy: y + h / 2 };
    });
    // A game that does not list its opened screens has them in its buttons' screens.
    const screens = state.screens || [...new Set(buttons.map((b) => b.screen))];
    // duel and level stay undefined where the game does not say them.
    return { screens, duel: state.duel, level: state.level, buttons };
  }

  window.swayshot = Object.freeze({
    ui,
    get state() {
      return Object.assign({}, view, { framesDrawn: hooks ? hooks.framesDrawn() : 0 });
    },
  });

  // ---- Start ----------------------------------------------------------------------------------

  async function start() {
    layout();
    window.addEventListener('resize', layout);
    window.addEventListener('orientationchange', layout);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', layout);

    step('script');
    const missing = missingScriptFeature();
    if (missing) {
      fail(missing);
      return;
    }
    guardHistory();

    view.buildId = await readBuildId();
    step('buildId');
    const versioned = (name) => name + '?v=' + encodeURIComponent(view.buildId);
    const cache = cacheForThisVisit(view.buildId);
    registerServiceWorker(view.buildId).then(() => step('serviceWorker'));

    const abort = new AbortController();
    const fetchFile = (name, type) => countedFetch(versioned(name), type, abort.signal, cache);
    const script = fetchFile(GAME_FILES.script, 'text/javascript').then((r) => r.text());
    const wasm = fetchFile(GAME_FILES.wasm, 'application/wasm').then((r) => WebAssembly.compileStreaming(r));
    const data = fetchFile(GAME_FILES.data, 'application/octet-stream').then((r) => r.arrayBuffer());
    // Nobody may wait on these before they are awaited below; a failure is shown once.
    for (const p of [script, wasm, data]) p.catch(() => {});

    const webGL2 = missingWebGL2().then((missing) => {
      step('checked');
      if (missing) {
        abort.abort();
        fail(missing);
      }
      return !missing;
    });
    // A context the browser refuses later (a GPU on its block list) is said as clearly.
    canvas.addEventListener('webglcontextcreationerror', (e) => fail(NO_WEBGL2 + (e.statusMessage || '') + ' ' + BROWSERS));

    let dataBuffer = null;
    window.Module = {
      canvas,
      arguments: gameArguments(location.search),
      locateFile: (path) => versioned(path),
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      instantiateWasm(imports, receiveInstance) {
        wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receiveInstance(instance, module)))
            .catch((e) => fail('The game could not start: ' + e.message));
        return {};
      },
      getPreloadedPackage(name, size) {
        return name.split('?')[0].endsWith(GAME_FILES.data) ? dataBuffer : null;
      },
      onRuntimeInitialized() {
        hooks = {
          buttons: Module.cwrap('swayshot_ui_buttons', 'string', []),
          back: Module.cwrap('swayshot_back', null, []),
          setHidden: Module.cwrap('swayshot_set_hidden', null, ['number']),
          framesDrawn: Module.cwrap('swayshot_frames_drawn', 'number', []),
        };
        view.runtimeReady = true;
        step('runtime');
        if (document.hidden) setHidden(true);
      },
      onFirstFrame() {
        // performance.now() counts from the start of the navigation.
        if (!view.firstFrameMs) view.firstFrameMs = performance.now();
        loading.hidden = true;
      },
      onAbort(what) {
        fail('The game stopped: ' + what + '. Reload the page to play again.');
      },
    };
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());

    let scriptText;
    try {
      [scriptText, dataBuffer] = await Promise.all([script, data]);
    } catch (e) {
      if (!abort.signal.aborted)
        fail('The game could not be downloaded (' + e.message + '). Check the network connection and reload the page.');
      return;
    }
    if (!(await webGL2)) return;
    step('downloaded');
    loadingText.textContent = 'Starting…';
    const tag = document.createElement('script');
    tag.textContent = scriptText;
    document.body.appendChild(tag);
  }

  window.addEventListener('error', (e) => {
    if (!view.runtimeReady) fail('The game could not start: ' + e.message);
  });
  window.addEventListener('unhandledrejection', (e) => {
    if (!view.runtimeReady) fail('The game could not start: ' + (e.reason && e.reason.message || e.reason));
  });

  start();
})();
