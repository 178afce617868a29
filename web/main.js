// Starts the game in the page: the loading screen until the first frame, what the page shows
// when the game ends or cannot start, the service worker and its update prompt, and the test
// hook (window.ringshot).
'use strict';
(function () {
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const notice = document.getElementById('notice');
  const noticeText = document.getElementById('notice-text');
  const noticeButton = document.getElementById('notice-button');
  // Milliseconds since navigation; steps: how long each start-up step of the game took.
  const timings = { steps: {} };

  function showNotice(text, button, onClick) {
    loading.classList.add('done');
    noticeText.textContent = text;
    noticeButton.hidden = !button;
    noticeButton.textContent = button || '';
    noticeButton.onclick = onClick || null;
    notice.hidden = false;
  }

  function setProgress(fraction) {
    progress.style.width = Math.round(10 + 90 * Math.min(1, Math.max(0, fraction))) + '%';
  }

  const game = {
    // The page's images are for the page: the game decodes its own font.
    noImageDecoding: true,
    noAudioDecoding: true,
    print: (line) => console.log(line),
    // The engine's log: "info: ...", "warning: ...", "error: ...".
    printErr: (line) => {
      if (line.startsWith('error:')) console.error(line);
      else if (line.startsWith('info:')) console.log(line);
      else console.warn(line);
    },
    // "Downloading data... (loaded/total)" while the data file comes in.
    setStatus: (status) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(status || '');
      if (m) setProgress(0.4 * Number(m[1]) / Number(m[2]));
    },
    // Downloaded and compiled: main() (the scene, sprites and sounds) runs next.
    onRuntimeInitialized: () => {
      timings.runtime = performance.now();
      setProgress(0.45);
    },
    onGameEvent: (what, detail) => {
      if (what === 'step') {
        // "name milliseconds progress": a start-up step is done.
        const [name, ms, fraction] = detail.split(' ');
        timings.steps[name] = Number(ms);
        if (!timings.firstFrame) setProgress(Number(fraction));
      } else if (what === 'ready') {
        timings.ready = performance.now();
        exposeTestHook();
      } else if (what === 'frame') {
        // The first frame is on screen: from here on the game answers touches.
        timings.firstFrame = performance.now();
        setProgress(1);
        loading.classList.add('done');
      } else if (what === 'quit') {
        // A page cannot close its tab: say the game is over and offer another round.
        showNotice('Thanks for playing! You can close this tab.', 'Play again',
          () => location.reload());
      } else if (what === 'error') {
        console.error('error: ' + detail);
        showNotice('Ringshot cannot start here: ' + detail, 'Try again', () => location.reload());
      }
    },
  };

  // window.ringshot: what tests and the benchmark read. state() is the headless `state`
  // command's JSON; button() is where a tap reaches a button, in the page's CSS pixels, and
  // adClose() the close button of the ad on screen (code 2 once a rewarded ad has paid);
  // sound() is the Web Audio state; verify(text), in the tests' build of the page only, plays a
  // replay's text back without a screen, beside the game, and answers what the native
  // `ringshot_verify_replays` prints for it.
  function exposeTestHook() {
    const canvas = document.getElementById('canvas');
    // A point the game writes as two floats, canvas CSS pixels, to the page's. The answer's
    // code comes along.
    const point = (ask) => {
      const out = game._malloc(8);
      try {
        const code = ask(out);
        if (!code) return null;
        const rect = canvas.getBoundingClientRect();
        return { x: rect.left + game.HEAPF32[out >> 2], y: rect.top + game.HEAPF32[(out >> 2) + 1], code };
      } finally {
        game._free(out);
      }
    };
    window.ringshot = {
      timings,
      state: () => JSON.parse(game.UTF8ToString(game._ringshot_state())),
      sound: () => game.soundState(),
      button: (handler) => {
        const bytes = game.lengthBytesUTF8(handler) + 1;
        const name = game._malloc(bytes);
        try {
          game.stringToUTF8(handler, name, bytes);
          return point((out) => game._ringshot_button(name, out));
        } finally {
          game._free(name);
        }
      },
      adClose: () => point((out) => game._ringshot_ad_close(out)),
      // The last run that ended as a replay's text; the run the address carried.
      lastRun: () => game.UTF8ToString(game._ringshot_last_run()),
      sharedRun: () => game.UTF8ToString(game._ringshot_shared_run()),
      // The run so far as a shared link's run= carries it.
      runText: () => game.UTF8ToString(game._ringshot_run_text()),
      // The benchmark's steady frames (0 aiming, 1 flying), drawn or not: ms a frame.
      bench: (kind, frames, draw) => game._ringshot_bench(kind, frames, draw ? 1 : 0),
      verify: game._ringshot_verify && ((text) => {
        const bytes = game.lengthBytesUTF8(text) + 1;
        const at = game._malloc(bytes);
        try {
          game.stringToUTF8(text, at, bytes);
          return JSON.parse(game.UTF8ToString(game._ringshot_verify(at)));
        } finally {
          game._free(at);
        }
      }),
    };
  }

  if (typeof WebAssembly !== 'object' || typeof createRingshot !== 'function') {
    showNotice('Ringshot needs a browser with WebAssembly.');
    return;
  }
  // Making a WebGL context takes a while on a slow phone: it is made here, while the game
  // downloads, with the attributes the game asks for (WebApp::open); the game takes it over.
  // Without WebGL the game says so itself.
  try {
    const gl = document.getElementById('canvas').getContext('webgl', {
      alpha: false, depth: false, stencil: false, antialias: false, premultipliedAlpha: true,
      preserveDrawingBuffer: false,
    });
    if (gl) game.preinitializedWebGLContext = gl;
  } catch (e) {
    console.warn('WebGL: ' + e);
  }
  // The page's config (config.json beside it: {"board": "self"} when the day's board is this
  // page's own server, or another origin) is read before the game starts; the game's own
  // files are already coming (index.html preloads them). None, or none in time: no board.
  const config = fetch('config.json', { cache: 'no-store' })
    .then((res) => (res.ok ? res.json() : {}))
    .catch(() => ({}));
  const timeout = new Promise((resolve) => setTimeout(() => resolve({}), 3000));
  Promise.race([config, timeout]).then((c) => {
    game.config = c && typeof c === 'object' ? c : {};
    return createRingshot(game);
  }).catch((e) => {
    console.error(e);
    showNotice('Ringshot could not load. Check the connection and try again.', 'Try again',
      () => location.reload());
  });

  // Offline play, and updates: a new version installs in the background, then asks.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').then((registration) => {
        const offer = (worker) => {
          if (!worker || !navigator.serviceWorker.controller) return;  // a first install
          const bar = document.createElement('div');
          bar.className = 'update';
          bar.textContent = 'A new version is ready';
          const button = document.createElement('button');
          button.type = 'button';
          button.textContent = 'Reload';
          button.onclick = () => {
            worker.postMessage('update');
            // The switch waits for the old version to go idle; a reload gets there too.
            setTimeout(() => location.reload(), 3000);
          };
          bar.appendChild(button);
          document.body.appendChild(bar);
        };
        if (registration.waiting) offer(registration.waiting);
        registration.addEventListener('updatefound', () => {
          const worker = registration.installing;
          worker.addEventListener('statechange', () => {
            if (worker.state === 'installed') offer(worker);
          });
        });
      }).catch((e) => console.warn('offline play unavailable: ' + e));
      // The first install takes over the page too; only a replaced version reloads it.
      const hadController = !!navigator.serviceWorker.controller;
      let reloading = false;
      navigator.serviceWorker.addEventListener('controllerchange', () => {
        if (reloading || !hadController) return;
        reloading = true;
        location.reload();
      });
    });
  }
})();
