// Figures for the web build (not a test; nothing is asserted):
//   node tests/web/bench.js [FRAMES] [--runs N] [--profile FILE]
// - page load to first frame in headless Chromium (with the files served from this machine),
// - CPU time per frame of a seeded autoplay run of level 1 in the browser and natively headless
//   (build-web/native/tarnhold, the same options and the browser's drawing-buffer size), and
//   their ratio. Both sides build the frame's draw list; the browser also hands it to WebGL
//   (the pixels are drawn by the GPU process, which neither figure counts), natively headless
//   it is only kept.
//   * browser (the median of --runs runs, default 3, each with fresh storage): the thread CPU
//     time of the page's animation-frame callbacks, read from a
//     Chromium trace (FireAnimationFrame's thread duration): the game's frame with the
//     toolchain's animation-frame wrapper around it and the request for the next frame. Time the thread
//     spends waiting (for the GPU process, or for a core on a busy machine) is not CPU time.
//     Beside it, the wall time inside the game's frames (performance.now() around each),
//     which grows when the machine is busy, and the CPU time of the page's main thread over
//     the run, which also holds what the browser does per frame outside the game (style,
//     paint, handing the canvas to the compositor).
//   * native: the process's user + system CPU time for FRAMES frames less that of a run of
//     one frame (start-up, scene load and the first frame), over FRAMES - 1; the median of
//     --runs runs (default 3). Twice: frames back to back, and paced (`--pace 60`: a sleep
//     before each frame, as the display paces the browser's frames). A frame that follows a
//     sleep finds the caches cold and costs more; the paced figure is the one like the
//     browser's.
//   Both sides then cover frames 2 to FRAMES of one run: the browser's trace starts after the
//   first frame. Beside them, the browser's floor by the same measure: a page whose animation
//   frames only ask for the next one, and one that also clears a WebGL canvas of the game's
//   size and draws a triangle. A second pair of runs with --events checks that it is the same run: the two
//   event logs (every shot, hit, wave and sinking, by frame) must be identical.
// - the first download: the program's .wasm parts, .data and .js, gzip'd (tests/web/bench-delivery.js
//   measures the whole download on a phone's mobile data).
// --profile FILE also writes a V8 CPU profile of the timed browser run (for DevTools or
// speedscope; build with `--profiling-funcs` in the link options for function names).
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');

const repo = path.resolve(__dirname, '../..');
const site = process.env.TARNHOLD_WEB_SITE || path.join(repo, 'build-web/site');
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  if (i < 0) return fallback;
  const value = argv[i + 1];
  argv.splice(i, 2);
  return value;
};
const runs = Number(option('--runs', 3));
const profileFile = option('--profile', '');
const frames = Number(argv[0] || 1200);
const runArgs = ['--scene', '2', '--autoplay=0.7', '--seed', '5', '--fixed-dt', '0.0166667', '--frames', String(frames)];
const eventsFile = '/tmp/bench-events.jsonl';

function serve() {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join(repo, 'web/serve.js'), site, '0'],
      { env: { ...process.env, TARNHOLD_FAKE_SERVICE: '1' }, stdio: ['ignore', 'pipe', 'inherit'] });
    child.stdout.on('data', (c) => { const m = /at (http:\/\/127\.0\.0\.1:\d+)\//.exec(String(c)); if (m) resolve({ child, origin: m[1] }); });
  });
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[s.length >> 1]; };

function native(origin, size) {
  const exe = path.join(repo, 'build-web/native/tarnhold');
  const save = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnhold-bench-'));
  const args = (n, extra = []) => [...runArgs.slice(0, -1), String(n), '--headless', '--save-dir', save,
    '--set', `service.baseUrl=${origin}/api`, '--set', `window.width=${size[0]}`, '--set', `window.height=${size[1]}`, ...extra];
  const cpu = (n, extra) => {
    // A fresh save folder each time, as the browser's page starts with empty storage.
    fs.rmSync(save, { recursive: true, force: true });
    fs.mkdirSync(save);
    const out = execFileSync('bash', ['-c', 'TIMEFORMAT=%U+%S; { time "$0" "$@" >/dev/null 2>&1; } 2>&1', exe, ...args(n, extra)], { encoding: 'utf8' });
    return out.trim().split('\n').pop().split('+').reduce((a, b) => a + Number(b), 0) * 1000;
  };
  const perFrame = [], pacedPerFrame = [];
  for (let i = 0; i < runs; i++) {
    perFrame.push((cpu(frames, []) - cpu(1, [])) / (frames - 1));
    pacedPerFrame.push((cpu(frames, ['--pace', '60']) - cpu(1, ['--pace', '60'])) / (frames - 1));
  }
  fs.rmSync(save, { recursive: true, force: true });
  fs.mkdirSync(save);
  const log = path.join(save, 'events.jsonl');
  execFileSync(exe, args(frames, ['--events', log]), { stdio: 'ignore' });
  const events = fs.readFileSync(log, 'utf8');
  fs.rmSync(save, { recursive: true, force: true });
  return { ms: median(perFrame), all: perFrame, pacedMs: median(pacedPerFrame), pacedAll: pacedPerFrame, events };
}

// Thread CPU time of the renderer main thread's animation-frame callbacks in a trace.
function animationFrameCpu(trace) {
  const events = JSON.parse(trace).traceEvents;
  const mainThreads = new Set(events.filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain')
    .map((e) => `${e.pid}:${e.tid}`));
  const fired = events.filter((e) => e.ph === 'X' && e.name === 'FireAnimationFrame' && mainThreads.has(`${e.pid}:${e.tid}`));
  return { count: fired.length, cpuMs: fired.reduce((a, e) => a + (e.tdur || 0), 0) / 1000,
           wallMs: fired.reduce((a, e) => a + (e.dur || 0), 0) / 1000 };
}

// The floor page: FRAMES animation frames, each asking for the next; with `gl` each also clears
// a WebGL canvas (the game's context settings and drawing-buffer size) and draws one triangle.
const floorPage = (size, gl, count) => `<!doctype html><body style="margin:0"><canvas id="c"
  style="width:100vw;height:100vh"></canvas><script>
const c = document.getElementById('c'); c.width = ${size[0]}; c.height = ${size[1]};
const gl = ${gl} ? c.getContext('webgl', { alpha: false, depth: false, stencil: false, antialias: false,
  premultipliedAlpha: false, preserveDrawingBuffer: false }) : null;
if (gl) {
  const shader = (kind, src) => { const s = gl.createShader(kind); gl.shaderSource(s, src); gl.compileShader(s); return s; };
  const p = gl.createProgram();
  gl.attachShader(p, shader(gl.VERTEX_SHADER, 'attribute vec2 a; void main() { gl_Position = vec4(a, 0.0, 1.0); }'));
  gl.attachShader(p, shader(gl.FRAGMENT_SHADER, 'precision mediump float; void main() { gl_FragColor = vec4(1.0); }'));
  gl.linkProgram(p); gl.useProgram(p);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.enableVertexAttribArray(0); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
}
const triangle = new Float32Array([-1, -1, 1, -1, 0, 1]);
let frames = 0;
function frame() {
  if (gl) {
    gl.clearColor(0, 0.2, 0.4, 1); gl.clear(gl.COLOR_BUFFER_BIT);
    gl.bufferData(gl.ARRAY_BUFFER, triangle, gl.DYNAMIC_DRAW); gl.drawArrays(gl.TRIANGLES, 0, 3);
  }
  if (++frames < ${count}) requestAnimationFrame(frame); else window.floorDone = true;
}
requestAnimationFrame(frame);
</script>`;

(async () => {
  const { child, origin } = await serve();
  const chromiumPath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const browser = await chromium.launch({ executablePath: chromiumPath, headless: true,
    args: ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
  // A phone; every run gets a context of its own, so each starts with empty storage as the native runs do.
  const newPage = async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    return { context, page: await context.newPage() };
  };
  let { context, page } = await newPage();
  const url = (args) => `${origin}/?nogate&nosw&args=${encodeURIComponent([...args, '--set', `service.baseUrl=${origin}/api`].join(' '))}`;

  const loads = [];
  for (let i = 0; i < 3; i++) {
    await page.goto(url([]));
    await page.waitForFunction(() => window.tarnholdTiming.firstFrame !== null, null, { timeout: 60000 });
    loads.push(await page.evaluate(() => window.tarnholdTiming.firstFrame));
  }

  const webStats = () => page.evaluate(() => JSON.parse(UTF8ToString(Module._th_web_stats())));
  const run = async (args) => {
    await page.goto(url(args));
    await page.waitForFunction(() => window.tarnholdTiming.firstFrame !== null, null, { timeout: 60000, polling: 20 });
  };
  // Polled slowly: a check on every animation frame would add to the main thread's time.
  const finished = () => page.waitForFunction(() => window.tarnholdExitCode !== undefined, null, { timeout: 600000, polling: 250 });

  // The timed browser runs: the median of --runs, each in a context of its own.
  const timedRun = async (profile) => {
    await context.close();
    ({ context, page } = await newPage());
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const threadSeconds = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value;

    await run(runArgs);
    await browser.startTracing(page, { categories: ['devtools.timeline'] });
    if (profile) {
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
      await cdp.send('Profiler.start');
    }
    const [startThread, startStats] = [await threadSeconds(), await webStats()];
    await finished();
    const [endThread, stats] = [await threadSeconds(), await webStats()];
    if (profile) fs.writeFileSync(profileFile, JSON.stringify((await cdp.send('Profiler.stop')).profile));
    const fired = animationFrameCpu((await browser.stopTracing()).toString());
    const timed = stats.frames - startStats.frames;
    return { cpuMs: fired.cpuMs / fired.count, count: fired.count, frames: stats.frames,
             wallMs: (stats.stepMs - startStats.stepMs) / timed, threadMs: (endThread - startThread) * 1000 / timed,
             bufferSize: await page.evaluate(() => [canvas.width, canvas.height]) };
  };
  const webRuns = [];
  for (let i = 0; i < runs; i++) webRuns.push(await timedRun(profileFile && i === 0));
  const webCpuMs = median(webRuns.map((r) => r.cpuMs));
  const webWallMs = median(webRuns.map((r) => r.wallMs));
  const threadMs = median(webRuns.map((r) => r.threadMs));
  const { bufferSize, count: firedCount, frames: lastFrame } = webRuns[0];

  await context.close();
  ({ context, page } = await newPage());
  await run([...runArgs, '--events', eventsFile]);
  await finished();
  const webEvents = await page.evaluate((f) => FS.readFile(f, { encoding: 'utf8' }), eventsFile);
  await context.close();

  const floor = {};
  for (const gl of [false, true]) {
    ({ context, page } = await newPage());
    await browser.startTracing(page, { categories: ['devtools.timeline'] });
    await page.setContent(floorPage(bufferSize, gl, frames));
    await page.waitForFunction(() => window.floorDone, null, { timeout: 600000, polling: 250 });
    const f = animationFrameCpu((await browser.stopTracing()).toString());
    floor[gl ? 'gl' : 'raf'] = f.cpuMs / f.count;
    await context.close();
  }
  await browser.close();

  const nat = native(origin, bufferSize);
  child.kill('SIGTERM');

  // The program's files (their names carry a hash; the WebAssembly comes in parts).
  const gz = fs.readdirSync(site).filter((f) => /^tarnhold.*\.(wasm|data|js)$/.test(f)).sort().map((f) => {
    const raw = fs.readFileSync(path.join(site, f));
    return [f, raw.length, zlib.gzipSync(raw, { level: 9 }).length];
  });
  const mb = (n) => (n / 1048576).toFixed(2) + ' MiB';
  const ms = (x) => x.toFixed(3) + ' ms';
  const lines = (s) => s.split('\n').filter(Boolean).length;
  console.log(`load average: ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} on ${os.cpus().length} cores`);
  console.log(`load to first frame: ${loads.map((t) => t.toFixed(0) + ' ms').join(', ')}`);
  console.log(`seeded autoplay, frames 2-${lastFrame}, ${bufferSize[0]}x${bufferSize[1]}; same run both sides: ` +
              (webEvents === nat.events ? `yes (${lines(webEvents)} events alike)` : `NO (event logs differ: ${lines(webEvents)} and ${lines(nat.events)} lines)`));
  console.log(`CPU per frame: browser ${ms(webCpuMs)} (${firedCount} animation frames; runs ${webRuns.map((r) => r.cpuMs.toFixed(3)).join(', ')}), native headless ${ms(nat.ms)} ` +
              `(runs ${nat.all.map((x) => x.toFixed(3)).join(', ')}), ratio ${(webCpuMs / nat.ms).toFixed(2)}`);
  console.log(`native headless paced to 60 frames a second: ${ms(nat.pacedMs)} (runs ${nat.pacedAll.map((x) => x.toFixed(3)).join(', ')}), ` +
              `ratio browser / paced native ${(webCpuMs / nat.pacedMs).toFixed(2)}`);
  console.log(`browser floor, CPU per animation frame: asking for the next frame only ${ms(floor.raf)}, ` +
              `with a WebGL clear and one triangle ${ms(floor.gl)} (${(floor.gl / nat.ms).toFixed(2)}x native)`);
  console.log(`browser wall time inside the game's frames: ${ms(webWallMs)}, ratio ${(webWallMs / nat.ms).toFixed(2)}`);
  console.log(`browser main thread CPU per frame (game and browser): ${ms(threadMs)}, ratio ${(threadMs / nat.ms).toFixed(2)}`);
  for (const [f, raw, z] of gz) console.log(`${f}: ${mb(raw)}, gzip'd ${mb(z)}`);
  console.log(`download gzip'd: ${mb(gz.reduce((a, g) => a + g[2], 0))}`);
})();
