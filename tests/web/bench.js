// Figures for the web build (not a test; nothing is asserted):
//   node tests/web/bench.js [FRAMES]
// - page load to first frame in headless Chromium (with the files served from this machine),
// - CPU time per frame of a seeded autoplay run of level 1 in the browser and natively headless
//   (build-web/native/tarnhold, the same options), and their ratio. Both sides build the frame's
//   draw list; the browser also hands it to WebGL (the pixels are drawn by the GPU process,
//   which neither figure counts), natively headless it is only kept. The browser figure is the
//   time inside the game's frames (performance.now() around each, so it grows when the machine
//   is busy); beside it, the CPU time of the page's main thread over the run, which also holds
//   what the browser does per frame outside the game (animation frames, handing the canvas on),
// - the download: .wasm + .data + .js, gzip'd.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');

const repo = path.resolve(__dirname, '../..');
const site = path.join(repo, 'build-web/site');
const frames = Number(process.argv[2] || 1200);
const runArgs = ['--scene', '2', '--autoplay=0.7', '--seed', '5', '--fixed-dt', '0.0166667', '--frames', String(frames)];

function serve() {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join(repo, 'web/serve.js'), site, '0'],
      { env: { ...process.env, TARNHOLD_FAKE_SERVICE: '1' }, stdio: ['ignore', 'pipe', 'inherit'] });
    child.stdout.on('data', (c) => { const m = /at (http:\/\/127\.0\.0\.1:\d+)\//.exec(String(c)); if (m) resolve({ child, origin: m[1] }); });
  });
}

function nativeMsPerFrame(origin, size) {
  const exe = path.join(repo, 'build-web/native/tarnhold');
  const save = fs.mkdtempSync('/tmp/tarnhold-bench-');
  const cpu = (n) => {
    // The browser's drawing buffer size, so both lay out and draw text alike.
    const args = [...runArgs.slice(0, -1), String(n), '--headless', '--save-dir', save, '--set', `service.baseUrl=${origin}/api`,
                  '--set', `window.width=${size[0]}`, '--set', `window.height=${size[1]}`];
    const out = execFileSync('bash', ['-c', 'TIMEFORMAT=%U+%S; { time "$0" "$@" >/dev/null 2>&1; } 2>&1', exe, ...args], { encoding: 'utf8' });
    return out.trim().split('\n').pop().split('+').reduce((a, b) => a + Number(b), 0) * 1000;
  };
  const setup = cpu(1);
  const total = cpu(frames);
  fs.rmSync(save, { recursive: true, force: true });
  return (total - setup) / (frames - 1);
}

(async () => {
  const { child, origin } = await serve();
  const chromiumPath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true,
    args: ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const url = (args) => `${origin}/?nogate&nosw&args=${encodeURIComponent([...args, '--set', `service.baseUrl=${origin}/api`].join(' '))}`;

  const loads = [];
  for (let i = 0; i < 3; i++) {
    await page.goto(url([]));
    await page.waitForFunction(() => window.tarnholdTiming.firstFrame !== null, null, { timeout: 60000 });
    loads.push(await page.evaluate(() => window.tarnholdTiming.firstFrame));
  }

  // Polled slowly: a check on every animation frame would add to the main thread's time.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const threadSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value;
  const webStats = () => page.evaluate(() => JSON.parse(UTF8ToString(Module._th_web_stats())));
  await page.goto(url(runArgs));
  await page.waitForFunction(() => window.tarnholdTiming.firstFrame !== null, null, { timeout: 60000, polling: 20 });
  const [startThread, startStats] = [await threadSeconds(), await webStats()];
  await page.waitForFunction(() => window.tarnholdExitCode !== undefined, null, { timeout: 600000, polling: 250 });
  const [endThread, stats] = [await threadSeconds(), await webStats()];
  const webMs = stats.stepMs / stats.frames;
  const threadMs = (endThread - startThread) * 1000 / (stats.frames - startStats.frames);
  const bufferSize = await page.evaluate(() => [canvas.width, canvas.height]);
  await browser.close();

  const nativeMs = nativeMsPerFrame(origin, bufferSize);
  child.kill('SIGTERM');

  const gz = ['tarnhold.wasm', 'tarnhold.data', 'tarnhold.js'].map((f) => {
    const raw = fs.readFileSync(path.join(site, f));
    return [f, raw.length, zlib.gzipSync(raw, { level: 9 }).length];
  });
  const mb = (n) => (n / 1048576).toFixed(2) + ' MiB';
  console.log(`load to first frame: ${loads.map((t) => t.toFixed(0) + ' ms').join(', ')}`);
  console.log(`CPU per frame, ${stats.frames} frames of seeded autoplay: browser ${webMs.toFixed(3)} ms, native headless ${nativeMs.toFixed(3)} ms, ratio ${(webMs / nativeMs).toFixed(2)}`);
  console.log(`browser main thread CPU per frame (game and browser): ${threadMs.toFixed(3)} ms, ratio ${(threadMs / nativeMs).toFixed(2)}`);
  for (const [f, raw, z] of gz) console.log(`${f}: ${mb(raw)}, gzip'd ${mb(z)}`);
  console.log(`download gzip'd: ${mb(gz.reduce((a, g) => a + g[2], 0))}`);
})();
