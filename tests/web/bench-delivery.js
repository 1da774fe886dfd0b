// Figures for the web build's download (not a test; nothing is asserted):
//   node tests/web/bench-delivery.js
// Headless Chromium as a phone on mobile data: 150 ms round trip, 1.6 Mbit/s
// down, 750 kbit/s up (Network.emulateNetworkConditions) and the CPU slowed
// four times (Emulation.setCPUThrottlingRate), the site served by web/serve.js.
// - cold visit (fresh profile, no service worker): bytes on the wire before
//   the first frame (the page's resource timing), the first frame, and the
//   time until level 1's first pirate is on the screen when the player taps
//   through the intro and the menu at once, and how long scene changes on
//   the way showed that they wait for files; the bytes of the whole visit
//   (what the server sent, the service worker's requests included);
// - repeat visits with nothing changed: bytes of game files the server sent
//   and the first frame, with the server as it is, answering after 8 s, and
//   stopped;
// - the site: every file's size as the server sends it (brotli, else gzip,
//   else as it is), the largest, and the whole site gzip'd.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { launchBrowser } = require('./support');

const repo = path.resolve(__dirname, '../..');
const site = process.env.TARNHOLD_WEB_SITE || path.join(repo, 'build-web/site');
const mib = (n) => (n / 1048576).toFixed(2) + ' MiB';
const sec = (ms) => (ms / 1000).toFixed(2) + ' s';

let sent = [];
function serve(port, env = {}) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join(repo, 'web/serve.js'), site, String(port)], {
      env: { ...process.env, TARNHOLD_FAKE_SERVICE: '1', TARNHOLD_LOG_REQUESTS: '1', ...env },
      stdio: ['ignore', 'pipe', 'inherit']
    });
    let buffered = '';
    child.stdout.on('data', (c) => {
      buffered += String(c);
      const lines = buffered.split('\n');
      buffered = lines.pop();
      for (const line of lines) {
        const m = /^sent (\S+) (\S+) (\d+) (\d+)/.exec(line);
        if (m) sent.push({ path: m[2], status: +m[3], bytes: +m[4] });
        const s = /at (http:\/\/127\.0\.0\.1:(\d+))\//.exec(line);
        if (s) resolve({ child, origin: s[1], port: +s[2] });
      }
    });
  });
}
const stop = (child) => new Promise((resolve) => { child.on('exit', resolve); child.kill('SIGTERM'); });

// Game files: what the page and its worker fetch, less the service's answers and the worker's script.
const gameBytes = () => sent.filter((r) => !r.path.startsWith('/api/') && r.path !== '/sw.js')
  .reduce((a, r) => a + r.bytes, 0);

(async () => {
  let server = await serve(0);
  const origin = server.origin;
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  let page = await context.newPage();
  const throttle = async (p) => {
    const cdp = await context.newCDPSession(p);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  };
  await throttle(page);
  const url = `${origin}/?nogate&args=${encodeURIComponent(`--set service.baseUrl=${origin}/api`)}`;

  const call = (fn, arg) => page.evaluate(([f, a]) => {
    try { return JSON.parse(Module.ccall(f, 'string', ['string'], [a])); } catch (e) { return null; }
  }, [fn, arg]);
  const firstFrame = async () => {
    await page.waitForFunction(() => window.tarnholdTiming && window.tarnholdTiming.firstFrame !== null, null,
                               { timeout: 180000, polling: 50 });
    return page.evaluate(() => {
      const at = window.tarnholdTiming.firstFrame;
      const entries = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
      const bytes = entries.filter((e) => e.responseEnd <= at).reduce((a, e) => a + (e.transferSize || 0), 0);
      return { at, bytes };
    });
  };
  const onScreen = async (p) => {
    const r = await call('th_web_ui_rect', p);
    const size = await page.evaluate(() => [canvas.width, canvas.height]);
    return r && r.active && r.min[0] >= 0 && r.min[1] >= 0 && r.max[0] <= size[0] && r.max[1] <= size[1] ? r : null;
  };
  const tap = async (r) => {
    const p = await page.evaluate(([x, y]) => {
      const c = document.getElementById('canvas'), b = c.getBoundingClientRect();
      return { x: b.left + x * b.width / c.width, y: b.top + (c.height - y) * b.height / c.height };
    }, [(r.min[0] + r.max[0]) / 2, (r.min[1] + r.max[1]) / 2]);
    await page.touchscreen.tap(p.x, p.y);
  };
  const mode = async () => { const gm = await call('th_web_component', 'GameManager'); return gm && gm.length ? gm[0].fields.mode : null; };
  const scene = async () => { try { return (await page.evaluate(() => JSON.parse(UTF8ToString(Module._th_web_state())))).scene; } catch (e) { return null; } };

  // Cold: taps every control on the way as soon as it is on the screen.
  // How long a scene change showed that it waits for files.
  await page.addInitScript(() => {
    window.benchWaited = 0;
    document.addEventListener('DOMContentLoaded', () => {
      const w = document.getElementById('waiting');
      let since = null;
      new MutationObserver(() => {
        if (!w.hidden && since === null) since = performance.now();
        if (w.hidden && since !== null) { window.benchWaited += performance.now() - since; since = null; }
      }).observe(w, { attributes: true });
    });
  });
  await page.goto(url);
  const cold = await firstFrame();
  // The studio intro: any tap skips it.
  const reached = {};
  const now = () => page.evaluate(() => performance.now());
  for (let at = await scene(); at === 0 || at === null; at = await scene()) {
    if (at === 0 && reached[0] === undefined) reached[0] = await now();
    await page.touchscreen.tap(195, 422);
    await page.waitForTimeout(100);
  }
  const steps = [
    ['MainMenu/Panel/Play', async () => (await onScreen('LevelMenu/Panel/Level1')) !== null],
    ['LevelMenu/Panel/Level1', async () => (await scene()) === 2],
    ['MenuInGame/Intro Menu/Intro Panel/Start', async () => ['Playing', 'Tutorial'].includes(await mode())]
  ];
  for (const [control, done] of steps) {
    while (!(await done())) {
      const at = await scene();
      if (at !== null && reached[at] === undefined) reached[at] = await now();
      const r = await onScreen(control);
      if (r) await tap(r);
      await page.waitForTimeout(100);
    }
  }
  let pirateAt = null;
  while (pirateAt === null) {
    if ((await mode()) === 'Tutorial') {
      const r = await onScreen('Tutorial/MessageGUI/Panel/Button Close');
      if (r) await tap(r);
    }
    const pirates = (await call('th_web_component', 'NPCBugger')) || [];
    if (pirates.some((p) => p.fields.hitpoints > 0 && p.screen[0] > 0 && p.screen[0] < 1080 && p.screen[1] > 0 && p.screen[1] < 1920))
      pirateAt = await page.evaluate(() => performance.now());
    else await page.waitForTimeout(100);
  }
  // The rest of the game's files arrive in the background; then the visit's bytes.
  await page.waitForFunction(() => !window.tarnholdDownloads || window.tarnholdDownloads.done, null, { timeout: 300000, polling: 500 });
  await page.waitForTimeout(3000);
  const coldTotal = gameBytes();
  const waited = await page.evaluate(() => window.benchWaited);
  console.log(`cold visit: ${mib(cold.bytes)} before the first frame, first frame ${sec(cold.at)}, ` +
              `level 1's first pirate on the screen ${sec(pirateAt)} (scenes reached: ` +
              `${Object.entries(reached).map(([k, t]) => `${k} at ${sec(t)}`).join(', ')}; ` +
              `scene changes waited for files ${sec(waited)}); the visit's game files ${mib(coldTotal)}`);

  const warm = async (label) => {
    sent = [];
    await page.close();
    page = await context.newPage();
    await throttle(page);
    await page.goto(url, { timeout: 120000 });
    const w = await firstFrame();
    await page.waitForTimeout(3000);
    console.log(`repeat visit, ${label}: first frame ${sec(w.at)}, game files from the server ${gameBytes()} bytes`);
  };
  await warm('server as it is');
  await stop(server.child);
  server = await serve(server.port, { TARNHOLD_DELAY_MS: '8000' });
  await warm('server answering after 8 s');
  await stop(server.child);
  await warm('server stopped');
  await browser.close();

  // The site as a server sends it.
  const files = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (!/\.(br|gz)$/.test(e.name)) files.push(p);
    }
  };
  walk(site);
  let sentTotal = 0, gzTotal = 0, largest = ['', 0];
  for (const f of files) {
    const raw = fs.readFileSync(f);
    const z = fs.existsSync(f + '.gz') ? fs.statSync(f + '.gz').size : zlib.gzipSync(raw, { level: 9 }).length;
    const wire = fs.existsSync(f + '.br') ? fs.statSync(f + '.br').size : z;
    sentTotal += wire;
    gzTotal += Math.min(z, raw.length);
    if (raw.length > largest[1]) largest = [path.relative(site, f), raw.length];
  }
  console.log(`site: ${files.length} files, ${mib(sentTotal)} as sent, ${mib(gzTotal)} gzip'd; ` +
              `largest ${largest[0]} ${(largest[1] / 1024).toFixed(0)} KiB`);
})().catch((e) => { console.error(e); process.exit(1); });
