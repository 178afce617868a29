// The web page in a real browser: Debian's Chromium, headless, driven by playwright-core.
//   RINGSHOT_SITE=build/web CHROMIUM=$(which chromium) node --test tests/web/
// (scripts/web.sh test does that). Each test gets a fresh browser profile and its own server
// port, so no storage or service worker leaks between them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile, readdir, writeFile, mkdir, rm } from 'node:fs/promises';
import { once } from 'node:events';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import path from 'node:path';
import { chromium } from 'playwright-core';

const site = path.resolve(process.env.RINGSHOT_SITE || 'build/web');
const shots = path.resolve(process.env.RINGSHOT_SHOTS || path.join(site, '..', 'web-test'));
const executablePath = process.env.CHROMIUM || execFileSync('which', ['chromium']).toString().trim();
// The native game, which plays the page's replays back.
const nativeGame = path.resolve(process.env.RINGSHOT_NATIVE_GAME || path.join(site, '..', 'ringshot'));

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.data': 'application/octet-stream',
};

// A static server for the built page, like any web host. `edit` may change a file as it is
// sent (a new deploy, say).
function serve(edit = (name, body) => body) {
  const server = createServer(async (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(site, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(site)) return res.writeHead(403).end();
    try {
      const body = edit(path.basename(file), await readFile(file));
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache' }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let browser;
before(async () => {
  await mkdir(shots, { recursive: true });
  browser = await chromium.launch({
    executablePath,
    headless: true,
    // Kept as a phone's browser keeps it: a tab left can come back from the back/forward cache.
    ignoreDefaultArgs: ['--disable-back-forward-cache'],
    // WebGL through SwiftShader (no GPU here); sound waits for a gesture, as on a phone.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--autoplay-policy=user-gesture-required', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
});
after(async () => { await browser?.close(); });

// A phone held upright: 360x640 CSS pixels at 3x is the game's own 1080x1920 screen, where
// the first level's throw below is known to score.
async function openGame(t, options = {}, edit = undefined) {
  const server = await serve(edit);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const context = await browser.newContext({
    viewport: { width: 360, height: 640 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    ...options,
  });
  // Phones start Web Audio suspended until a touch; headless Chromium does not, so play a phone.
  await context.addInitScript(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        this.suspend();
      }
    };
  });
  t.after(async () => {
    await context.close();
    server.close();
  });
  const game = await controlPage(context, url);
  // Another tab of the same site, in the same browser.
  game.open = () => controlPage(context, url);
  return game;
}

// The test's hands on one tab of the game.
async function controlPage(context, url) {
  const page = await context.newPage();
  const problems = [];
  const warnings = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
    if (m.type() === 'warning') warnings.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  const cdp = await context.newCDPSession(page);
  const game = {
    url, context, page, problems, warnings, cdp,
    async load(query = '') {
      await page.goto(url + query);
      await page.waitForFunction(() => window.ringshot?.timings.firstFrame, null, { timeout: 30000 });
      return page.evaluate(() => window.ringshot.timings);
    },
    state: () => page.evaluate(() => window.ringshot.state()),
    until: (predicate, arg, timeout = 10000) => page.waitForFunction(
      new Function('arg', `const s = window.ringshot.state(); return (${predicate})(s, arg);`),
      arg, { timeout, polling: 50 }),
    touch: (type, at) => cdp.send('Input.dispatchTouchEvent',
      { type, touchPoints: at ? [{ x: at.x, y: at.y, id: 1 }] : [] }),
    // Waits for the button to be reachable and still (menus animate in), then taps its centre.
    async tap(handler) {
      let at = null;
      for (let tries = 0, last = null; !at; tries++) {
        assert.ok(tries < 50, `no reachable button ${handler}`);
        const now = await page.evaluate((h) => window.ringshot.button(h), handler);
        if (now && last && Math.abs(now.x - last.x) < 0.5 && Math.abs(now.y - last.y) < 0.5) at = now;
        else await page.waitForTimeout(100);
        last = now;
      }
      await game.touch('touchStart', at);
      await page.waitForTimeout(60);
      await game.touch('touchEnd');
      await page.waitForTimeout(60);
    },
    // A finger down at `from` (page pixels), then moved toward `to` a tenth at a time, 30 ms
    // apart, for `tenths` tenths; still down.
    async drag(from, to, tenths = 10) {
      await game.touch('touchStart', from);
      for (let i = 1; i <= tenths; i++) {
        await page.waitForTimeout(30);
        await game.touch('touchMove', { x: from.x + (to.x - from.x) * i / 10, y: from.y + (to.y - from.y) * i / 10 });
      }
    },
    // World units to the page's CSS pixels: the camera shows 10 units of height.
    async toPage(world, s) {
      const r = await page.evaluate(() => {
        const b = document.getElementById('canvas').getBoundingClientRect();
        return { x: b.left, y: b.top, w: b.width, h: b.height };
      });
      const k = r.h / 10;
      return { x: r.x + r.w / 2 + (world.x - s.camera.x) * k, y: r.y + r.h / 2 - (world.y - s.camera.y) * k };
    },
  };
  return game;
}

const atRest = (s) => s.ui.isStartMenuShowed && !s.ball.simulated &&
  Math.abs(s.ball.x - s.station.x) < 1e-3 && Math.abs(s.ball.y - s.station.y) < 1e-3;

test('a throw with touch scores, and the best score and switches outlive a reload', async (t) => {
  const game = await openGame(t);
  await game.context.addInitScript(() => {
    window.vibrations = [];
    Object.defineProperty(Navigator.prototype, 'vibrate',
      { value: (pattern) => window.vibrations.push(pattern), configurable: true });
  });
  const timings = await game.load();
  console.log(`after navigation: downloaded and compiled ${timings.runtime.toFixed(0)} ms, ` +
    `game built ${timings.ready.toFixed(0)} ms, first frame ${timings.firstFrame.toFixed(0)} ms`);
  await game.until(atRest.toString());
  assert.equal(await game.page.evaluate(() => window.ringshot.sound()), 'suspended');

  // The settings menu: sound off.
  await game.tap('SettingBtnClick');
  await game.tap('SoundBtnClick');
  await game.until('(s) => s.settings.soundMute');
  // The first touch let the sound start.
  assert.equal(await game.page.evaluate(() => window.ringshot.sound()), 'running');
  await game.tap('SettingBtnClick');
  await game.until('(s) => !s.ui.isSettingMenuShowed');
  // The menus' sprites are drawn after the first frame, or at once by a frame that shows one
  // sooner: never drawn without their pixels.
  assert.ok((await game.page.evaluate(() => window.ringshot.timings.steps))['sprites-late'] >= 0);
  assert.deepEqual(game.warnings.filter((w) => /texture/.test(w)), []);

  // Press on the ball, pull to (-2.7063, -1.2) over 0.3 s, let go.
  let s = await game.state();
  assert.equal(s.station.x, -1.4063);
  assert.equal(s.station.y, -0.5);
  const from = await game.toPage(s.ball, s);
  const to = await game.toPage({ x: -2.7063, y: -1.2 }, s);
  await game.drag(from, to);
  s = await game.state();
  assert.ok(s.dragging, 'the pull is an aim');
  await game.touch('touchEnd');
  await game.until('(s) => s.ball.simulated && !s.dragging');
  s = await game.state();
  assert.equal(s.ui.isStartMenuShowed, false);
  await game.until('(s) => s.score > 0 && !s.ball.simulated', null, 8000);
  s = await game.state();
  assert.ok(s.bestScore >= s.score && s.numberLevel === 1, JSON.stringify(s));
  const best = s.bestScore;
  // Landings buzz the phone: 25 ms, no pause first.
  const buzzes = await game.page.evaluate(() => window.vibrations);
  assert.ok(buzzes.length > 0);
  assert.deepEqual(buzzes, buzzes.map(() => [25]));
  await game.page.screenshot({ path: path.join(shots, 'after-throw.png') });

  // From the second station a pull upward throws the ball down: lost. The loss menu offers to
  // go on after a rewarded ad, which plays over the game until its close button is tapped.
  const lose = { from: await game.toPage(s.ball, s), to: await game.toPage({ x: s.ball.x, y: s.ball.y + 2 }, s) };
  await game.drag(lose.from, lose.to);
  await game.touch('touchEnd');
  await game.until('(s) => s.ui.isLossMenuShowed', null, 8000);
  await game.tap('ContinueBtnClick');
  await game.page.waitForFunction(() => window.ringshot.adClose(), null, { timeout: 5000 });
  await game.page.waitForTimeout(1500);
  await game.page.screenshot({ path: path.join(shots, 'rewarded-ad.png') });
  // The reward's countdown runs on the game's frames, which SwiftShader makes slow.
  await game.page.waitForFunction(() => window.ringshot.adClose()?.code === 2, null, { timeout: 30000 });
  const close = await game.page.evaluate(() => window.ringshot.adClose());
  await game.touch('touchStart', close);
  await game.page.waitForTimeout(60);
  await game.touch('touchEnd');
  await game.until('(s) => !s.ui.isLossMenuShowed && !s.ball.simulated && s.dragArea', null, 8000);
  assert.equal(await game.page.evaluate(() => window.ringshot.adClose()), null);
  assert.equal((await game.state()).score, best);

  const stored = JSON.parse(await game.page.evaluate(() => localStorage.getItem('ringshot.settings')));
  assert.equal(stored['Best score'], best);
  assert.equal(stored['Sound mute'], 1);

  await game.load();
  s = await game.state();
  assert.equal(s.bestScore, best);
  assert.equal(s.settings.soundMute, true);
  assert.equal(s.settings.musicMute, false);
  await game.until(atRest.toString());
  await game.page.screenshot({ path: path.join(shots, 'reloaded.png') });
  assert.deepEqual(game.problems, []);
});

test('a load logs nothing to the console, and nothing vibrates before the first touch', async (t) => {
  const game = await openGame(t);
  // The browser's own messages (an intervention such as a refused vibration) come this way.
  const logged = [];
  game.cdp.on('Log.entryAdded', ({ entry }) => {
    if (entry.level === 'error' || entry.level === 'warning') logged.push(`${entry.level}: ${entry.text}`);
  });
  await game.cdp.send('Log.enable');
  // Every call the game makes, and whether the page had had a gesture by then.
  await game.context.addInitScript(() => {
    window.vibrateCalls = [];
    const real = Navigator.prototype.vibrate;
    Navigator.prototype.vibrate = function (pattern) {
      window.vibrateCalls.push({ pattern, activated: navigator.userActivation.hasBeenActive });
      return real.call(this, pattern);
    };
  });
  await game.load();
  // The ball has fallen into the start station (by 4 s of game time): its landing would buzz a
  // held phone.
  await game.until(`(s) => s.time > 5 && (${atRest})(s)`, null, 30000);
  assert.deepEqual(await game.page.evaluate(() => window.vibrateCalls), []);
  assert.deepEqual(game.problems, []);
  assert.deepEqual(game.warnings, []);
  assert.deepEqual(logged, []);
  await game.tap('SettingBtnClick');
  await game.until('(s) => s.ui.isSettingMenuShowed');
  assert.deepEqual(game.problems, []);
  assert.deepEqual(game.warnings, []);
  assert.deepEqual(logged, []);
});

test('the words are in the browser\'s language, or the one ?lang= asks for', async (t) => {
  const cases = [
    [{ locale: 'tr-TR' }, '', 'tr'],
    [{ locale: 'de-DE' }, '', 'en'],  // no German table: English
    [{ locale: 'en-US' }, '?lang=tr', 'tr'],
    [{ locale: 'tr-TR' }, '?lang=en', 'en'],
  ];
  for (const [options, query, language] of cases) {
    const game = await openGame(t, options);
    await game.load(query);
    assert.equal((await game.state()).language, language, `${options.locale} ${query}`);
  }
});

test('Escape and the back button reach the game; leaving it says the tab can close', async (t) => {
  const game = await openGame(t);
  await game.context.addInitScript(() => {
    window.opened = [];
    window.open = (...args) => { window.opened.push(args); return null; };
  });
  await game.load();
  await game.until(atRest.toString());
  // Links leave in a new tab that gets no hold on the game's window.
  await game.tap('InstagramBtnClick');
  const opened = await game.page.evaluate(() => window.opened);
  assert.equal(opened.length, 1);
  assert.match(opened[0][0], /^https:\/\//);
  assert.deepEqual(opened[0].slice(1), ['_blank', 'noopener,noreferrer']);

  await game.page.keyboard.press('Escape');
  await game.until('(s) => s.ui.isExitDialogShowed');
  await game.tap('NoExitBtnClick');
  await game.until('(s) => !s.ui.isExitDialogShowed');

  // The taps armed the back button: it opens the dialog and the page stays.
  await game.page.goBack();
  await game.until('(s) => s.ui.isExitDialogShowed');
  assert.equal(game.page.url(), game.url);

  await game.tap('YesExitBtnClick');
  await game.page.waitForSelector('#notice:not([hidden])');
  assert.match(await game.page.textContent('#notice-text'), /close this tab/);
  assert.equal(await game.page.evaluate(() => window.ringshot.sound()), 'suspended');
  await game.page.screenshot({ path: path.join(shots, 'quit.png') });
  assert.deepEqual(game.problems, []);
  // Our history entry is gone again: the browser's back button leaves the page now.
  await game.page.goBack();
  assert.equal(game.page.url(), 'about:blank');
});

test('a hidden tab pauses the game and its sound', async (t) => {
  const game = await openGame(t);
  await game.load();
  await game.until(atRest.toString());
  await game.tap('SettingBtnClick');  // a gesture: the sound runs
  await game.tap('SettingBtnClick');
  const setHidden = (hidden) => game.page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  assert.equal(await game.page.evaluate(() => window.ringshot.sound()), 'running');
  await setHidden(true);
  const paused = (await game.state()).time;
  await game.page.waitForTimeout(400);
  assert.equal((await game.state()).time, paused);
  await game.page.waitForFunction(() => window.ringshot.sound() === 'suspended');
  await setHidden(false);
  await game.until('(s, t) => s.time > t', paused);
  await game.page.waitForFunction(() => window.ringshot.sound() === 'running');
  assert.deepEqual(game.problems, []);
});

test('once loaded, the game starts offline', async (t) => {
  const game = await openGame(t);
  await game.load();
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  await game.context.setOffline(true);
  await game.load();
  await game.until(atRest.toString());
  assert.deepEqual(game.problems, []);
});

test('a wide window letterboxes the portrait game', async (t) => {
  const game = await openGame(t, { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1,
    isMobile: false, hasTouch: false });
  await game.load();
  const box = await game.page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left, w: r.width, h: r.height, pw: c.width, ph: c.height };
  });
  assert.deepEqual(box, { x: 370, w: 540, h: 720, pw: 540, ph: 720 });
  // The mouse plays too: a click on the settings button opens the menu.
  await game.until(atRest.toString());
  const at = await game.page.evaluate(() => window.ringshot.button('SettingBtnClick'));
  await game.page.mouse.click(at.x, at.y);
  await game.until('(s) => s.ui.isSettingMenuShowed');
  await game.page.screenshot({ path: path.join(shots, 'landscape.png') });
  assert.deepEqual(game.problems, []);
});

test('a browser that refuses storage still plays, with one warning', async (t) => {
  const game = await openGame(t);
  await game.context.addInitScript(() => {
    Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
  });
  await game.load();
  await game.until(atRest.toString());
  await game.tap('SettingBtnClick');
  await game.tap('SoundBtnClick');
  await game.tap('MusicBtnClick');
  await game.until('(s) => s.settings.soundMute && s.settings.musicMute');
  assert.equal(game.warnings.filter((w) => /refuses to store the settings/.test(w)).length, 1);
  assert.deepEqual(game.problems, []);
});

// Two tabs of the game share the stored settings: a best set in one is never lost to the
// switches flipped in the other, nor to a write from a tab that had not seen it yet, and a new
// tab starts with all of it.
test('two tabs keep each other\'s best score and switches', async (t) => {
  const a = await openGame(t);
  await a.load();
  await a.until(atRest.toString());
  const b = await a.open();
  await b.load();
  await b.until(atRest.toString());
  await b.tap('SettingBtnClick');  // b loaded before a scores

  let s = await a.state();
  await a.drag(await a.toPage(s.ball, s), await a.toPage({ x: -2.7063, y: -1.2 }, s));
  await a.touch('touchEnd');
  await a.until('(s) => s.score > 0 && !s.ball.simulated', null, 8000);
  const best = (await a.state()).bestScore;
  assert.ok(best > 0);

  // A page of the site without the game, to read the storage and to write as a tab that missed a's best.
  const other = await a.context.newPage();
  await other.goto(a.url + 'style.css');
  await b.page.bringToFront();  // b's taps need its frames; a hears the storage in the back
  const stored = () => other.evaluate(() => JSON.parse(localStorage.getItem('ringshot.settings')));
  const buttons = ['SoundBtnClick', 'MusicBtnClick', 'VibrationBtnClick'];
  const keys = ['Sound mute', 'Music mute', 'Vibration mute'];
  const fields = ['soundMute', 'musicMute', 'vibrationMute'];
  const rounds = 12;
  let flips = 0, undone = 0;
  for (let round = 0; round < rounds; round++) {
    const i = round % 3;
    const before = (await b.state()).settings[fields[i]];
    await b.tap(buttons[i]);
    await b.until(`(s) => s.settings.${fields[i]} === ${!before}`);
    flips++;
    await other.waitForFunction(([key, value]) =>
      JSON.parse(localStorage.getItem('ringshot.settings') || '{}')[key] === value,
    [keys[i], before ? 0 : 1], { timeout: 5000 });
    const now = await stored();
    assert.equal(now['Best score'], best, `round ${round}: ${JSON.stringify(now)}`);
    if (i === 2) {
      // The write that crossed a's: a hears of it and puts its best back, b its keys.
      await other.evaluate(() => localStorage.setItem('ringshot.settings', '{"Sound mute":0}'));
      await other.waitForFunction((want) => {
        const v = JSON.parse(localStorage.getItem('ringshot.settings') || '{}');
        return v['Best score'] === want && 'Music mute' in v && 'Vibration mute' in v;
      }, best, { timeout: 5000 });
      undone++;
    }
  }
  const last = await stored();
  const c = await a.open();
  await c.load();
  s = await c.state();
  assert.equal(s.bestScore, best);
  for (let i = 0; i < 3; i++) assert.equal(s.settings[fields[i]], last[keys[i]] === 1, keys[i]);
  console.log(`two tabs: ${rounds} rounds, ${flips} switch saves in one tab beside a best of ` +
    `${best} from the other, ${undone} writes that missed it put right; the best never lower, ` +
    'the entry never empty');
  for (const g of [a, b, c]) assert.deepEqual(g.problems, []);
  assert.deepEqual([...a.warnings, ...b.warnings, ...c.warnings].filter((w) => /settings/.test(w)), []);
});

test('a stored value the browser cannot read costs only its key, and is kept aside', async (t) => {
  const game = await openGame(t);
  const original = '{"Best score": 40, "x": 1e400, "Sound mute": 1}';
  const setup = await game.context.newPage();
  await setup.goto(game.url + 'style.css');
  await setup.evaluate((text) => localStorage.setItem('ringshot.settings', text), original);
  await setup.close();  // a tab in front would leave the game's hidden, and paused
  await game.load();
  let s = await game.state();
  assert.equal(s.bestScore, 40);
  assert.equal(s.settings.soundMute, true);
  assert.equal(game.warnings.filter((w) => /skipped "x" is out of the 32-bit range/.test(w)).length,
    1, game.warnings.join('\n'));
  await game.until(atRest.toString());
  await game.tap('SettingBtnClick');
  await game.tap('MusicBtnClick');
  await game.until('(s) => s.settings.musicMute');
  const [kept, now] = await game.page.evaluate(() => [localStorage.getItem('ringshot.settings.corrupt'),
    JSON.parse(localStorage.getItem('ringshot.settings'))]);
  assert.equal(kept, original);
  assert.equal(now['Best score'], 40);
  assert.equal(now['Sound mute'], 1);
  assert.equal(now['Music mute'], 1);
  assert.equal('x' in now, false);
  assert.deepEqual(game.problems, []);
});

test('a new deploy installs beside the running version and asks to reload', async (t) => {
  let deploy = 1;
  const game = await openGame(t, {}, (name, body) =>
    name === 'sw.js' && deploy > 1 ? Buffer.from(body.toString().replace(/const VERSION = '([^']*)'/,
      `const VERSION = '$1-${deploy}'`)) : body);
  await game.load();
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  assert.deepEqual(await game.page.evaluate(() => caches.keys()), [
    'ringshot-' + (await readFile(path.join(site, 'sw.js'), 'utf8')).match(/VERSION = '([^']*)'/)[1]]);
  deploy = 2;
  await game.load();
  const reload = game.page.locator('.update button');
  await reload.waitFor({ timeout: 15000 });
  assert.match(await game.page.textContent('.update'), /new version/);
  await Promise.all([game.page.waitForEvent('load'), reload.click()]);
  await game.page.waitForFunction(() => window.ringshot?.timings.firstFrame);
  // The new worker deletes the old version's cache as it activates, which may finish after the
  // reloaded page's first frame.
  await game.page.waitForFunction(async () => (await caches.keys()).length === 1, null,
    { timeout: 10000 }).catch(() => {});
  const keys = await game.page.evaluate(() => caches.keys());
  assert.equal(keys.length, 1);
  assert.match(keys[0], /-2$/);
  assert.deepEqual(game.problems, []);
});

test('the page runs no inline or remote script', async (t) => {
  const game = await openGame(t);
  await game.load();
  const blocked = await game.page.evaluate(() => new Promise((resolve) => {
    const inline = document.createElement('script');
    inline.textContent = 'window.inlineRan = true';
    document.head.appendChild(inline);
    const remote = document.createElement('script');
    remote.src = 'https://example.com/x.js';
    remote.onerror = () => resolve(!window.inlineRan);
    remote.onload = () => resolve(false);
    document.head.appendChild(remote);
  }));
  assert.ok(blocked);
  assert.equal(game.problems.filter((p) => !/Content Security Policy/.test(p)).length, 0);
});

test('a lost WebGL context is rebuilt and the game goes on', async (t) => {
  const game = await openGame(t);
  await game.load();
  await game.until(atRest.toString());
  const lose = (what) => game.page.evaluate((w) => {
    const gl = document.getElementById('canvas').getContext('webgl');
    window.loseContext ||= gl.getExtension('WEBGL_lose_context');
    window.loseContext[w]();
  }, what);
  await lose('loseContext');
  await game.page.waitForTimeout(200);
  const lost = (await game.state()).time;
  await game.page.waitForTimeout(300);
  assert.equal((await game.state()).time, lost, 'the game waits while it cannot draw');
  await lose('restoreContext');
  await game.until('(s, t) => s.time > t + 0.3', lost);
  await game.tap('SettingBtnClick');
  await game.until('(s) => s.ui.isSettingMenuShowed');
  await game.page.screenshot({ path: path.join(shots, 'restored.png') });
  assert.deepEqual(game.problems, []);
  assert.deepEqual(game.warnings.filter((w) => /WebGL/.test(w)), []);
});

test('a tab restored from the back/forward cache goes on where it was', async (t) => {
  const game = await openGame(t);
  await game.load();
  await game.until(atRest.toString());
  await game.page.evaluate(() => {
    window.addEventListener('pageshow', (e) => { window.restored = e.persisted; });
  });
  const before = (await game.state()).time;
  await game.page.goto(game.url + 'manifest.webmanifest');
  // A page out of the cache fires no load event.
  await game.page.goBack({ waitUntil: 'commit' });
  await game.page.waitForFunction(() => window.restored === true, null, { timeout: 10000 });
  await game.until('(s, t) => s.time > t + 0.3', before);
  await game.tap('SettingBtnClick');
  await game.until('(s) => s.ui.isSettingMenuShowed');
  assert.deepEqual(game.problems, []);
});

test('turning the phone mid-pull and mid-flight lays the game out again and the throw goes on', async (t) => {
  const game = await openGame(t);
  await game.load();
  await game.until(atRest.toString());
  let s = await game.state();
  const from = await game.toPage(s.ball, s);
  const to = await game.toPage({ x: -2.7063, y: -1.2 }, s);
  await game.drag(from, to, 5);  // half the pull
  assert.ok((await game.state()).dragging);
  await game.page.setViewportSize({ width: 640, height: 360 });
  await game.page.waitForTimeout(100);
  const canvas = () => game.page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.clientWidth, h: c.clientHeight };
  });
  assert.deepEqual(await canvas(), { w: 270, h: 360 });
  // The finger goes on from where it is on the new layout, then lets go.
  s = await game.state();
  const here = await game.toPage({ x: s.ball.x, y: s.ball.y }, s);
  for (let i = 1; i <= 5; i++) {
    await game.page.waitForTimeout(30);
    await game.touch('touchMove', { x: here.x - 4 * i, y: here.y + 2 * i });
  }
  await game.touch('touchEnd');
  await game.until('(s) => s.ball.simulated && !s.dragging');
  // Back upright while the ball flies: it comes to rest, wherever it lands.
  await game.page.setViewportSize({ width: 360, height: 640 });
  await game.until('(s) => !s.ball.simulated && !s.dragging', null, 10000);
  assert.deepEqual(await canvas(), { w: 360, h: 640 });
  assert.deepEqual(game.problems, []);
});

// A pull of the ball from one world point to another, as a finger would.
async function pull(game, fromWorld, toWorld) {
  const s = await game.state();
  const from = await game.toPage(fromWorld, s), to = await game.toPage(toWorld, s);
  await game.drag(from, to);
  await game.touch('touchEnd');
}

test('the Daily entry plays the UTC day, ?daily= a given one, and Share hands over the result', async (t) => {
  const game = await openGame(t);
  await game.context.addInitScript(() => {
    window.shared = [];
    navigator.share = (data) => { window.shared.push(data); return Promise.resolve(); };
  });
  await game.load();
  await game.until(atRest.toString());
  await game.tap('DailyBtnClick');
  const today = new Date().toISOString().slice(0, 10);
  await game.until('(s, d) => s.daily.active && s.daily.date === d && s.daily.streak === 1', today);

  await game.until(atRest.toString());
  await pull(game, { x: -1.4063, y: -0.5 }, { x: -2.7063, y: -1.2 });
  await game.until('(s) => s.score > 0 && !s.ball.simulated', null, 8000);
  const s = await game.state();
  assert.equal(s.daily.best, s.score);
  await pull(game, s.ball, { x: s.ball.x, y: s.ball.y + 2 });
  await game.until('(s) => s.ui.isLossMenuShowed', null, 8000);
  await game.tap('ShareBtnClick');
  await game.page.waitForFunction(() => window.shared.length === 1);
  const shared = await game.page.evaluate(() => window.shared[0]);
  assert.equal(shared.text, `Ringshot daily ${today}: ${s.score} (1-day streak)`);
  // The link carries the run itself, as the page has it.
  const run = await game.page.evaluate(() => window.ringshot.lastRun());
  assert.ok(run.length > 0);
  assert.equal(shared.url, `${game.url}?daily=${today}&run=${run}`);
  console.log(`a daily link of ${s.numberLevel} throws scored: ${shared.url.length} characters`);
  await game.until('(s) => s.daily.confirmation === "Shared"');

  // The share sheet closed by the player confirms nothing; a refused one falls back to the
  // clipboard, and only a copy made says so.
  const outcomes = [
    { share: 'AbortError', copy: null, says: null },
    { share: 'NotAllowedError', copy: true, says: 'Copied to the clipboard' },
    { share: 'NotAllowedError', copy: false, says: 'Could not share' },
  ];
  for (const o of outcomes) {
    await game.until('(s) => s.daily.confirmation === null', null, 5000);
    await game.page.evaluate((o) => {
      window.copied = [];
      navigator.share = () => Promise.reject(new DOMException('no', o.share));
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: {
        writeText: (text) => {
          window.copied.push(text);
          return o.copy ? Promise.resolve() : Promise.reject(new DOMException('no', 'NotAllowedError'));
        },
      } });
    }, o);
    await game.tap('ShareBtnClick');
    if (o.says) {
      await game.until('(s, w) => s.daily.confirmation === w', o.says, 5000);
      assert.deepEqual(await game.page.evaluate(() => window.copied),
        [`Ringshot daily ${today}: ${s.score} (1-day streak) ${game.url}?daily=${today}&run=${run}`]);
    } else {
      await game.page.waitForTimeout(600);
      assert.equal((await game.state()).daily.confirmation, null, o.share);
      assert.deepEqual(await game.page.evaluate(() => window.copied), []);
    }
  }
  const stored = JSON.parse(await game.page.evaluate(() => localStorage.getItem('ringshot.settings')));
  assert.equal(stored['Daily best'], s.score);
  assert.equal(stored['Daily streak'], 1);
  // The day's first score is its best: that run is kept as the day's best run, and the last.
  assert.equal(stored['Daily best run'], run);
  assert.equal(stored['Last run'], run);

  await game.page.goto(`${game.url}?daily=2026-12-24`);
  await game.page.waitForFunction(() => window.ringshot?.timings.firstFrame, null, { timeout: 30000 });
  assert.deepEqual((await game.state()).daily,
    { active: true, date: '2026-12-24', best: 0, streak: 1, notice: null, confirmation: null });
  // A shared link's run is read for the page to play; one that is not a run is said and dropped.
  await game.page.goto(shared.url);
  await game.page.waitForFunction(() => window.ringshot?.timings.firstFrame, null, { timeout: 30000 });
  assert.equal(await game.page.evaluate(() => window.ringshot.sharedRun()), run);
  await game.page.goto(`${game.url}?daily=${today}&run=UlNSUAE`);
  await game.page.waitForFunction(() => window.ringshot?.timings.firstFrame, null, { timeout: 30000 });
  assert.equal(await game.page.evaluate(() => window.ringshot.sharedRun()), '');
  assert.equal(game.warnings.filter((w) => /\?run=: /.test(w)).length, 1);
  assert.deepEqual(game.problems, []);
});

test('a run played by touch is kept, and replays natively to where it ended', async (t) => {
  const game = await openGame(t);
  await game.load();
  await game.until(atRest.toString());
  await pull(game, { x: -1.4063, y: -0.5 }, { x: -2.7063, y: -1.2 });
  await game.until('(s) => s.score > 0 && !s.ball.simulated', null, 8000);
  let s = await game.state();
  await pull(game, s.ball, { x: s.ball.x, y: s.ball.y + 2 });
  await game.until('(s) => s.ui.isLossMenuShowed', null, 8000);
  s = await game.state();
  const run = await game.page.evaluate(() => window.ringshot.lastRun());
  assert.match(run, /^[A-Za-z0-9_-]+$/);
  const stored = JSON.parse(await game.page.evaluate(() => localStorage.getItem('ringshot.settings')));
  assert.equal(stored['Last run'], run);
  assert.equal(stored['Best run'], run);
  assert.equal(stored['Best score'], s.score);

  const file = path.join(shots, 'page-run.txt');
  await writeFile(file, run);
  const verify = spawnSync(nativeGame, ['--replay-file', file, '--verify'], { encoding: 'utf8' });
  assert.notEqual(verify.status, 2, verify.stderr);
  const replayed = JSON.parse(verify.stdout);
  console.log(`a page run of ${replayed.frames} frames: ${run.length} characters; natively ` +
    JSON.stringify(replayed));
  assert.equal(replayed.score, s.score);
  assert.equal(replayed.level, s.numberLevel);
  assert.equal(replayed.recorded?.score ?? replayed.score, s.score);
  assert.equal(replayed.recorded?.frames ?? replayed.frames, replayed.frames);
  assert.equal(replayed.asRecorded, true, verify.stdout);
  assert.deepEqual(game.problems, []);
});

// The day the page's clock says, set before the page's scripts run: "YYYY-MM-DD" kept in the
// tab's sessionStorage, noon UTC.
async function setToday(game, date) {
  await game.page.evaluate((d) => sessionStorage.setItem('test.today', d), date);
}

test('a daily run of a day after today is played but stores nothing, and never holds the streak', async (t) => {
  const game = await openGame(t);
  await game.context.addInitScript(() => {
    const day = sessionStorage.getItem('test.today');
    if (!day) return;
    const real = Date.now.bind(Date);
    const shift = Date.parse(day + 'T12:00:00Z') - real();
    Date.now = () => real() + shift;
  });
  const stored = async () =>
    JSON.parse(await game.page.evaluate(() => localStorage.getItem('ringshot.settings')) || '{}');
  const daily = async (today, query = '') => {
    await setToday(game, today);
    await game.load(query);
    if (!query) {
      await game.until(atRest.toString());
      await game.tap('DailyBtnClick');
    }
    await game.until('(s) => s.daily.active');
    return (await game.state()).daily;
  };
  await game.load();

  // A link two weeks ahead: played, and nothing kept.
  let d = await daily('2027-01-06', '?daily=2027-01-20');
  assert.equal(d.date, '2027-01-20');
  assert.equal((await stored())['Daily day'], undefined);
  // So today and tomorrow make a streak of two.
  d = await daily('2027-01-06');
  assert.deepEqual([d.date, d.streak, (await stored())['Daily day']], ['2027-01-06', 1, 20824]);
  d = await daily('2027-01-07');
  assert.deepEqual([d.date, d.streak, (await stored())['Daily day']], ['2027-01-07', 2, 20825]);
  // The far future itself.
  d = await daily('2027-01-07', '?daily=9999-12-31');
  assert.equal((await stored())['Daily day'], 20825);

  // A record from ahead of time kept before such runs stored nothing: the next day played
  // replaces it.
  await game.page.evaluate(() => localStorage.setItem('ringshot.settings',
    JSON.stringify({ 'Daily day': 20838, 'Daily best': 9, 'Daily streak': 1 })));
  d = await daily('2027-01-08');
  assert.deepEqual([d.date, d.streak, d.best, (await stored())['Daily day']], ['2027-01-08', 1, 0, 20826]);
  assert.equal(game.warnings.filter((w) => /"Daily day" is 2027-01-20/.test(w)).length, 1);
  assert.deepEqual(game.problems, []);
});

test('a ?daily= that is no date starts an ordinary run with a notice in the player\'s words, once', async (t) => {
  const game = await openGame(t);
  const bad = ['2027-01-0', '', '2027-1-1', 'today', '2027-01-01%20', '2027-02-29', '1969-12-31',
    '2026-12-24%00'];
  for (const value of bad) {
    await game.load(`?daily=${value}&lang=tr`);
    const s = await game.state();
    assert.equal(s.daily.active, false, value);
    assert.equal(s.daily.notice, 'Bu günlük bağlantının tarihi geçersiz', value);
    assert.equal(await game.page.evaluate(() => location.search), '?lang=tr', value);
    assert.equal(await game.page.evaluate(() => document.getElementById('notice').hidden), true);
  }
  // The address lost the bad parameter: a reload is an ordinary start, and says nothing.
  await game.page.reload();
  await game.page.waitForFunction(() => window.ringshot?.timings.firstFrame, null, { timeout: 30000 });
  assert.equal((await game.state()).daily.notice, null);
  // The notice goes by itself.
  await game.load('?daily=x');
  await game.until('(s) => s.daily.notice === "That daily link has no valid date"');
  await game.until('(s) => s.daily.notice === null', null, 8000);
  assert.deepEqual(game.problems, []);
});

// Where two playbacks of one replay first part: a level's start, or the end; null when alike.
function firstParting(page, native) {
  if (page.error || native.error) return `not played: ${page.error ?? '-'} / ${native.error ?? '-'}`;
  for (let i = 0; i < Math.min(page.levels.length, native.levels.length); i++) {
    const [a, b] = [page.levels[i], native.levels[i]];
    if (a.frame !== b.frame || a.level !== b.level || a.hash !== b.hash)
      return `level ${a.level} (start ${i + 1}, frame ${a.frame}): hash ${a.hash} in the page, ${b.hash} natively`;
  }
  if (page.levels.length !== native.levels.length)
    return `${page.levels.length} level starts in the page, ${native.levels.length} natively`;
  for (const key of ['score', 'level', 'frames', 'endHash'])
    if (page[key] !== native[key])
      return `the end: ${key} ${page[key]} in the page, ${native[key]} natively`;
  return null;
}

test('the bot\'s runs play back in the page as they do natively, beside a game left as it was', async (t) => {
  const dir = process.env.RINGSHOT_REPLAYS;
  const build = process.env.RINGSHOT_VERIFY_PAGE;
  if (!dir || !build) {
    return t.skip('RINGSHOT_REPLAYS and RINGSHOT_VERIFY_PAGE name no runs and no tests\' build of the page (scripts/web.sh test makes both)');
  }
  // The tests' build of the page's program, served in place of the one players get.
  const own = {};
  for (const f of ['ringshot.js', 'ringshot.wasm', 'ringshot.data']) own[f] = await readFile(path.join(build, f));
  const native = new Map((await readFile(path.join(dir, 'native.jsonl'), 'utf8')).trim().split('\n')
    .map((line) => JSON.parse(line)).map((j) => [j.file, j]));
  const files = (await readdir(dir)).filter((f) => f.endsWith('.rsr')).sort();
  assert.ok(files.length >= 50, `${files.length} runs in ${dir}`);
  const game = await openGame(t, {}, (name, body) => own[name] ?? body);
  await game.load();
  const before = await game.state();
  const parted = [];
  for (const file of files) {
    const text = (await readFile(path.join(dir, file))).toString('base64url');
    const played = await game.page.evaluate((x) => window.ringshot.verify(x), text);
    assert.ok(native.has(file), `${file} was not played natively`);
    const where = firstParting(played, native.get(file));
    if (where) parted.push(`${file}: ${where}`);
    else assert.equal(played.asRecorded, true, file);
  }
  assert.deepEqual(parted, []);
  // The page's own game did not notice, and goes on.
  const after = await game.state();
  assert.deepEqual([after.score, after.numberLevel, after.ui], [before.score, before.numberLevel, before.ui]);
  await game.until('(s, f) => s.frame > f + 10', after.frame);
  assert.deepEqual(game.problems, []);
});

// The live game's state without the playback's part.
const live = (s) => { const { watch, ...rest } = s; return rest; };

// A run played to its loss: the first level's throw, then a pull upward from the second.
async function playToLoss(game) {
  await game.until(atRest.toString());
  await pull(game, { x: -1.4063, y: -0.5 }, { x: -2.7063, y: -1.2 });
  await game.until('(s) => s.score > 0 && !s.ball.simulated', null, 8000);
  const s = await game.state();
  await pull(game, s.ball, { x: s.ball.x, y: s.ball.y + 2 });
  await game.until('(s) => s.ui.isLossMenuShowed', null, 8000);
  return (await game.state()).score;
}

test('Watch plays the run that just ended in the game\'s place, and a touch leaves it', async (t) => {
  const game = await openGame(t);
  await game.load();
  await playToLoss(game);
  const storedSettings = () => game.page.evaluate(() => localStorage.getItem('ringshot.settings'));
  const storedBefore = await storedSettings();
  await game.tap('WatchBtnClick');
  // Early in the playback: on a slow machine the run was recorded in fewer, longer frames,
  // and the bar's speed button goes once the playback ends.
  await game.until('(s) => s.watch && s.watch.frame > 20');
  const before = live(await game.state());
  await game.page.screenshot({ path: path.join(shots, 'watch-bar.png') });
  // The live game waits while the playback goes on.
  await game.until('(s, f) => s.watch.frame > f + 30', (await game.state()).watch.frame);
  assert.deepEqual(live(await game.state()), before);
  // 2x: two recorded frames a displayed one.
  await game.tap('ReplaySpeedClick');
  await game.until('(s) => s.watch.speed === 2');
  // A touch on the game asks; Leave brings the live game back as it was.
  const box = await game.page.evaluate(() => {
    const b = document.getElementById('canvas').getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height / 3 };
  });
  await game.touch('touchStart', box);
  await game.page.waitForTimeout(60);
  await game.touch('touchEnd');
  await game.until('(s) => s.watch.asking');
  await game.tap('ReplayYesClick');
  await game.until('(s) => s.watch === null');
  // It goes on from where it stood: a few frames on, no jump in its time.
  const after = live(await game.state());
  assert.ok(after.frame - before.frame < 20 && after.time - before.time < 0.4, `${after.frame}`);
  assert.deepEqual([after.score, after.numberLevel, after.ui.isLossMenuShowed],
    [before.score, before.numberLevel, true]);
  assert.equal(await storedSettings(), storedBefore);  // the playback stored nothing
  assert.deepEqual(game.problems, []);
});

test('a shared run plays at 2x, shows the score the playback reaches and offers its day', async (t) => {
  const game = await openGame(t);
  await game.load();
  await game.until(atRest.toString());
  await game.tap('DailyBtnClick');
  const today = new Date().toISOString().slice(0, 10);
  await game.until('(s, d) => s.daily.active && s.daily.date === d', today);
  const score = await playToLoss(game);
  const text = await game.page.evaluate(() => window.ringshot.runText());
  assert.ok(text.length > 20);

  await game.load(`?daily=${today}&run=${text}`);
  await game.until('(s) => s.watch && s.watch.kind === 2 && s.watch.speed === 2');
  assert.equal((await game.state()).daily.active, false);  // the day waits for the card
  await game.until('(s) => s.watch.card !== null', null, 30000);
  const s = await game.state();
  assert.equal(s.watch.card, String(s.watch.score));
  assert.equal(s.watch.score, score);
  await game.page.screenshot({ path: path.join(shots, 'shared-run-end.png') });
  await game.tap('ReplayPlayDayClick');
  await game.until('(s, d) => s.watch === null && s.daily.active && s.daily.date === d', today);
  assert.deepEqual(game.problems, []);
});

test('a shared run that cannot be played says why, and the game starts', async (t) => {
  const game = await openGame(t);
  await game.load();
  await game.until(atRest.toString());
  await game.tap('DailyBtnClick');
  const today = new Date().toISOString().slice(0, 10);
  await game.until('(s) => s.daily.active');
  await playToLoss(game);
  const text = await game.page.evaluate(() => window.ringshot.runText());
  const yesterday = new Date(Date.now() - 86400000).toISOString().slice(0, 10);
  const links = [
    { run: 'not-a-run', date: today, says: 'That shared run cannot be read' },
    { run: text.slice(0, text.length >> 1), date: today, says: 'That shared run cannot be read' },
    { run: text, date: '9999-12-31', says: 'That shared run is dated after today' },
    { run: text, date: yesterday, says: 'That shared run does not end as it says' },
    { run: text.slice(0, 40) + (text[40] === 'A' ? 'B' : 'A') + text.slice(41), date: today,
      says: /That shared run (cannot be read|is from another version of the game|does not end as it says)/ },
  ];
  for (const l of links) {
    await game.load(`?daily=${l.date}&run=${l.run}`);
    const s = await game.state();
    assert.equal(s.watch, null, l.says);
    if (l.says instanceof RegExp) assert.match(s.daily.notice, l.says);
    else assert.equal(s.daily.notice, l.says);
    assert.equal(await game.page.evaluate(() => location.search), `?daily=${l.date}`, l.says);
    await game.until(atRest.toString().replace('s.ui.isStartMenuShowed && ', ''));
  }
  // In the player's words.
  await game.load(`?daily=${today}&run=x&lang=tr`);
  assert.equal((await game.state()).daily.notice, 'Paylaşılan oyun okunamıyor');
  assert.deepEqual(game.problems, []);
});

// The day's board on loopback, serving this page too (it names itself in config.json), with a
// database of its own; stopped and removed after the test.
async function startBoard(t) {
  const dir = path.join(shots, `board-${process.pid}-${Date.now()}`);
  await mkdir(dir, { recursive: true });
  const board = spawn(path.join(site, '..', 'ringshot-board'),
    ['--site', site, '--db', path.join(dir, 'board.sqlite'), '--host', '127.0.0.1', '--port', '0',
      '--workers', '1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  t.after(async () => {
    if (board.exitCode === null) {
      board.kill('SIGTERM');
      await once(board, 'exit');
    }
    await rm(dir, { recursive: true, force: true });
  });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    board.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) resolve(m[0]);
    });
    board.on('exit', (code) => reject(new Error(`ringshot-board ended (${code}): ${out}`)));
  });
  return url;
}

test('a daily run posted to the board shows its rank; the Board lists it and Watch plays it', async (t) => {
  const url = await startBoard(t);
  const context = await browser.newContext({
    viewport: { width: 360, height: 640 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  t.after(() => context.close());
  const game = await controlPage(context, url);
  // The day's link: the run's replay names its day from its start, as the board asks.
  const today = new Date().toISOString().slice(0, 10);
  await game.load(`?daily=${today}`);
  let s = await game.state();
  assert.ok(s.board, 'the page served by the board shows it');
  await game.until('(s, d) => s.daily.active && s.daily.date === d', today);
  const score = await playToLoss(game);

  // Offline: the first post asks a name, in the page's own input, then waits in the settings.
  await game.context.setOffline(true);
  await game.tap('PostBtnClick');
  await game.page.waitForSelector('#name-ask:not([hidden])');
  await game.page.screenshot({ path: path.join(shots, 'board-name.png') });
  await game.page.fill('#name-ask-input', '  Ayla  ');
  await game.page.click('#name-ask-ok');
  await game.page.waitForSelector('#name-ask', { state: 'hidden' });
  await game.until('(s) => s.board.queued === 1 && /^Waiting/.test(s.board.post)', null, 10000);
  const waiting = JSON.parse(await game.page.evaluate(() => localStorage.getItem('ringshot.settings')));
  assert.equal(JSON.parse(waiting['Board queue']).length, 1);
  // Back online: the browser says so and the run goes at once, once.
  await game.context.setOffline(false);
  await game.until('(s) => / of /.test(s.board.post)', null, 20000);
  s = await game.state();
  assert.equal(s.board.post, 'Rank 1 of 1');
  assert.equal(s.board.queued, 0);
  await game.page.screenshot({ path: path.join(shots, 'board-posted.png') });
  const stored = JSON.parse(await game.page.evaluate(() => localStorage.getItem('ringshot.settings')));
  assert.match(stored['Board player'], /^[0-9a-f]{32}$/);
  assert.equal(stored['Board name'], 'Ayla');
  assert.equal(stored['Board queue'], '[]');

  // A new visit: the start screen's Board lists the run, and its Watch plays it to its score.
  await game.load();
  await game.until(atRest.toString());
  await game.tap('BoardBtnClick');
  await game.until('(s) => s.board.list && s.board.rows.length === 1');
  s = await game.state();
  assert.deepEqual(s.board.rows, [`1 Ayla ${score}`]);
  await game.page.screenshot({ path: path.join(shots, 'board-list.png') });
  await game.tap('BoardWatchClick');
  await game.until('(s) => s.watch && s.watch.frame > 60', null, 20000);
  await game.page.screenshot({ path: path.join(shots, 'board-watch.png') });
  await game.tap('ReplaySkipClick');
  await game.until('(s, n) => s.watch && s.watch.score === n', score, 30000);
  await game.tap('ReplayLeaveClick');
  await game.until('(s) => s.watch === null && s.board.list');
  // The back key closes the list; the start screen is as it was.
  await game.page.keyboard.press('Escape');
  await game.until('(s) => !s.board.list');
  assert.ok((await game.state()).ui.isStartMenuShowed);
  // The browser's own line for the post it could not send while offline, and nothing else.
  assert.deepEqual(game.problems.filter((p) => !/ERR_INTERNET_DISCONNECTED/.test(p)), []);
});
