// The page's speed, measured in Debian's Chromium (headless, through playwright-core) on a
// phone's screen (390x844 CSS pixels at 3x, touch), served by tests/web/serve.mjs as a real host
// would serve it. Prints the figures against the goals; a benchmark, not a test: it fails only
// when the page does not start.
//
//   RINGSHOT_SITE=build/web CHROMIUM=$(which chromium) node tests/web/bench.mjs
//   RINGSHOT_BENCH_RUNS=3         loads a figure is the median of (1 by default)
//   RINGSHOT_NATIVE_BENCH=build/bench/ringshot_bench   the native frames to compare with
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const site = path.resolve(process.env.RINGSHOT_SITE || path.join(root, 'build/web'));
const executablePath = process.env.CHROMIUM || execFileSync('which', ['chromium']).toString().trim();
const runs = Math.max(1, Number(process.env.RINGSHOT_BENCH_RUNS || 1));
const nativeBench = process.env.RINGSHOT_NATIVE_BENCH || path.join(root, 'build/bench/ringshot_bench');
const benchFrames = 600;

const goals = { fast: 500, cpu4: 1500, slow4g: 2500, bytes: 300 * 1024, frameRatio: 2 };

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// Slow 4G as Chrome's DevTools has it: 1.6 Mbit/s down, 750 kbit/s up, 150 ms round trip.
const slow4g = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 };

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// One cold load (a fresh profile: no HTTP cache, no service worker) up to the first frame.
async function load(browser, url, { cpu = 1, network = null, keep = false } = {}) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const cdp = await context.newCDPSession(page);
  if (cpu !== 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  if (network) {
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', network);
  }
  await page.goto(url);
  try {
    await page.waitForFunction(() => window.ringshot?.timings?.firstFrame, null, { timeout: 120000 });
  } catch (e) {
    throw new Error(`the page did not reach its first frame: ${errors.join('; ') || e.message}`);
  }
  const result = await page.evaluate(() => {
    const t = window.ringshot.timings;
    const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
      .filter((e) => e.responseEnd <= t.firstFrame);
    return {
      timings: { ...t },
      files: entries.map((e) => ({
        name: e.name.replace(/^.*\//, '') || './', bytes: e.transferSize,
        start: e.startTime, end: e.responseEnd,
      })),
    };
  });
  result.bytes = result.files.reduce((sum, f) => sum + f.bytes, 0);
  if (keep) return { ...result, page, context, cdp };
  await context.close();
  return result;
}

// The native benchmark's ms a frame, by name ("Aiming", "Flying"): the median of 5 runs, as
// the page's figure is a median too.
function native() {
  if (!existsSync(nativeBench)) return null;
  // (Its spread of a counter that is always 0 comes out as a bare NaN, which JSON lacks.)
  const out = JSON.parse(execFileSync(nativeBench, ['--benchmark_format=json', '--benchmark_repetitions=5'],
    { maxBuffer: 1 << 24 }).toString().replace(/\bNaN\b/g, 'null'));
  const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 };
  const runs = {};
  for (const b of out.benchmarks.filter((b) => b.run_type === 'iteration'))
    (runs[b.run_name] ??= []).push(b.real_time * scale[b.time_unit || 'ns']);
  return Object.fromEntries(Object.entries(runs).map(([name, ms]) => [name, median(ms)]));
}

const s = (ms) => (ms / 1000).toFixed(2) + ' s';
const kb = (bytes) => Math.round(bytes / 1024) + ' KB';
const verdict = (ok) => (ok ? 'met' : 'NOT met');

async function main() {
  const server = await serve({ site });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath, headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  try {
    const cases = [
      ['fast', {}],
      ['cpu4', { cpu: 4 }],
      ['slow4g', { cpu: 4, network: slow4g }],
    ];
    // A phone's browser is running before the page is opened: one load first, not counted, so
    // the first case does not pay for starting the browser's processes. Each load below is
    // still cold (a new context: no cache of the page).
    await load(browser, url, {});
    const firstFrame = {};
    let sample;
    for (const [name, options] of cases) {
      const loads = [];
      for (let i = 0; i < runs; ++i) loads.push(await load(browser, url, options));
      firstFrame[name] = median(loads.map((l) => l.timings.firstFrame));
      if (name === 'cpu4') sample = loads[0];
    }
    const fast = await load(browser, url, { keep: true });

    console.log(`Ringshot in Chromium at 390x844 @3x, touch (${site}; median of ${runs})`);
    console.log('\nWhere the start-up goes (4x slower CPU, one load), ms after navigation:');
    for (const f of sample.files)
      console.log(`  ${f.name.padEnd(22)} ${String(Math.round(f.start)).padStart(6)} .. ${String(Math.round(f.end)).padStart(6)}  ${kb(f.bytes).padStart(7)}`);
    const t = sample.timings;
    for (const [key, label] of [['runtime', 'downloaded and compiled'], ['ready', 'game built (main)'],
      ['firstFrame', 'first frame']])
      if (t[key] !== undefined) console.log(`  ${label.padEnd(30)} ${String(Math.round(t[key])).padStart(6)}`);
    for (const [key, ms] of Object.entries(t.steps || {}))
      console.log(`    ${key.padEnd(28)} ${String(Math.round(ms)).padStart(6)} ms`);

    console.log('\nAgainst the goals:');
    console.log(`  bytes to the first frame      ${kb(fast.bytes).padStart(8)}   goal <= ${kb(goals.bytes)}   ${verdict(fast.bytes <= goals.bytes)}`);
    console.log(`  first frame, fast             ${s(firstFrame.fast).padStart(8)}   goal <= ${s(goals.fast)}    ${verdict(firstFrame.fast <= goals.fast)}`);
    console.log(`  first frame, 4x slower CPU    ${s(firstFrame.cpu4).padStart(8)}   goal <= ${s(goals.cpu4)}    ${verdict(firstFrame.cpu4 <= goals.cpu4)}`);
    console.log(`  first frame, slow 4G + 4x CPU ${s(firstFrame.slow4g).padStart(8)}   goal <= ${s(goals.slow4g)}    ${verdict(firstFrame.slow4g <= goals.slow4g)}`);

    const nat = native();
    console.log(`\nA steady frame of play (median of 5 runs of ${benchFrames} frames; native: ${nat ? path.relative(root, nativeBench) : 'not built'}):`);
    const frame = (kind, draw) => fast.page.evaluate(([k, n, d]) => window.ringshot.bench(k, n, d), [kind, benchFrames, draw]);
    const five = async (kind, draw) => {
      const xs = [];
      for (let i = 0; i < 5; ++i) xs.push(await frame(kind, draw));
      return median(xs);
    };
    // Rounds untimed first: the browser compiles the wasm quickly first and well once it has
    // run a while (the first runs of 600 frames cost up to twice the steady figure).
    for (let i = 0; i < 3; ++i) for (const kind of [0, 1]) await frame(kind, false);
    for (const [kind, name] of [[0, 'Aiming'], [1, 'Flying']]) {
      const bare = await five(kind, false);
      const drawn = await five(kind, true);
      const n = nat?.[name];
      const ratio = n ? bare / n : null;
      console.log(`  ${name.padEnd(7)} page ${bare.toFixed(3)} ms, drawn ${drawn.toFixed(3)} ms; native ${n ? n.toFixed(3) + ' ms' : '-'}` +
        (ratio ? `; page/native ${ratio.toFixed(2)}x   goal <= ${goals.frameRatio}x   ${verdict(ratio <= goals.frameRatio)}` : ''));
    }
    await fast.context.close();
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error('bench: ' + e.message);
  process.exit(1);
});
