// How the web build reaches a phone: the site as a server sends it, a cold
// visit on mobile data (throttled as a phone network, CPU slowed), a repeat
// visit that downloads no game file, a start with the server gone, and a new
// build that takes over at the next start. Serves a copy of build-web/site
// (the update test changes it) with web/serve.js. Needs scripts/build-web
// first; run with `node --test tests/web/`.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { launchBrowser, shots } = require('./support');

const repo = path.resolve(__dirname, '../..');
const builtSite = process.env.TARNHOLD_WEB_SITE || path.join(repo, 'build-web/site');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnhold-delivery-'));
const site = path.join(work, 'site');

let server = null, port = 0, origin = '', browser;
let sent = [];  // what the server sent: {method, path, status, bytes, coding}
const consoleErrors = [];

function serve(env = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(repo, 'web/serve.js'), site, String(port)], {
      env: { ...process.env, TARNHOLD_FAKE_SERVICE: '1', TARNHOLD_LOG_REQUESTS: '1', ...env },
      stdio: ['ignore', 'pipe', 'inherit']
    });
    child.on('error', reject);
    let buffered = '';
    child.stdout.on('data', (chunk) => {
      buffered += String(chunk);
      const lines = buffered.split('\n');
      buffered = lines.pop();
      for (const line of lines) {
        const m = /^sent (\S+) (\S+) (\d+) (\d+) (\S+)/.exec(line);
        if (m) sent.push({ method: m[1], path: m[2], status: +m[3], bytes: +m[4], coding: m[5] });
        const s = /at (http:\/\/127\.0\.0\.1:(\d+))\//.exec(line);
        if (s) {
          port = +s[2];
          origin = s[1];
          server = child;
          resolve();
        }
      }
    });
  });
}

function stopServer() {
  const child = server;
  server = null;
  return new Promise((resolve) => {
    if (!child || child.exitCode !== null) return resolve();
    child.on('exit', resolve);
    child.kill('SIGTERM');
  });
}

// Bytes of game files the server sent: everything but the service's answers and the worker's own script.
const gameBytes = () => sent.filter((r) => !r.path.startsWith('/api/') && r.path !== '/sw.js').reduce((a, r) => a + r.bytes, 0);

const url = () => `${origin}/?nogate&args=${encodeURIComponent(`--set service.baseUrl=${origin}/api`)}`;

async function newPage(context, { throttled = false } = {}) {
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));
  if (throttled) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions',
      { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  }
  return page;
}

const state = (page) => page.evaluate(() => JSON.parse(UTF8ToString(Module._th_web_state())));
const firstFrame = (page) =>
  page.waitForFunction(() => window.tarnholdTiming && window.tarnholdTiming.firstFrame !== null, null, { timeout: 180000 });
const reachesMenu = (page) => page.waitForFunction(() => {
  try { return JSON.parse(UTF8ToString(Module._th_web_state())).scene === 1; } catch (e) { return false; }
}, null, { timeout: 180000, polling: 200 });

before(async () => {
  assert.ok(fs.existsSync(path.join(builtSite, 'index.html')), `no web build in ${builtSite}: run scripts/build-web`);
  fs.cpSync(builtSite, site, { recursive: true });
  await serve();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  await stopServer();
  fs.rmSync(work, { recursive: true, force: true });
});

test('the site: small files, hashed names cached for good, the rest revalidated, compressed siblings sent by Accept-Encoding', async () => {
  const files = [];
  const walk = (dir) => fs.readdirSync(dir, { withFileTypes: true }).forEach((e) => {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) walk(p); else if (!/\.(br|gz)$/.test(e.name)) files.push(path.relative(site, p));
  });
  walk(site);
  let gzipped = 0;
  for (const f of files) {
    const size = fs.statSync(path.join(site, f)).size;
    assert.ok(size <= 512 * 1024, `${f} is ${size} bytes`);
    const gz = path.join(site, f + '.gz');
    gzipped += fs.existsSync(gz) ? fs.statSync(gz).size : size;
    if (fs.existsSync(gz)) {
      assert.deepStrictEqual(zlib.gunzipSync(fs.readFileSync(gz)), fs.readFileSync(path.join(site, f)), `${f}.gz`);
    }
  }
  // 3 MB, and the game records' compressor (zlib's deflate, about 20 KB gzip'd).
  assert.ok(gzipped <= 3.05e6, `the site is ${gzipped} bytes gzip'd`);
  const wasm = files.find((f) => /^tarnhold-1\.[0-9a-f]{12}\.wasm$/.test(f));
  assert.ok(wasm, `the program's name carries its hash (${files.join(', ')})`);
  assert.ok(files.some((f) => /^packs\/menu\.[0-9a-f]{12}\.pack$/.test(f)), 'the menu comes in a pack of its own');

  const get = (p, headers = {}) => fetch(`${origin}/${p}`, { headers });
  const cases = [
    // path, Accept-Encoding, expected Content-Encoding, caching
    [wasm, 'gzip, deflate, br', 'br', 'public, max-age=31536000, immutable'],
    [wasm, 'gzip', 'gzip', 'public, max-age=31536000, immutable'],
    [wasm, 'br;q=0, gzip', 'gzip', 'public, max-age=31536000, immutable'],
    [wasm, 'identity', null, 'public, max-age=31536000, immutable'],
    ['index.html', 'br', 'br', 'no-cache'],
    ['sw.js', 'gzip', 'gzip', 'no-cache']
  ];
  for (const [p, accept, coding, caching] of cases) {
    const r = await get(p, { 'Accept-Encoding': accept });
    await r.arrayBuffer();
    assert.strictEqual(r.status, 200, p);
    assert.strictEqual(r.headers.get('content-encoding'), coding, `${p} for "${accept}"`);
    assert.strictEqual(r.headers.get('cache-control'), caching, p);
  }
  const first = await get('index.html', { 'Accept-Encoding': 'br' });
  await first.arrayBuffer();
  const tag = first.headers.get('etag');
  assert.match(tag, /^"[0-9a-f]+"$/, 'a strong ETag');
  const again = await get('index.html', { 'Accept-Encoding': 'br', 'If-None-Match': tag });
  assert.strictEqual(again.status, 304);
  assert.strictEqual((await again.arrayBuffer()).byteLength, 0);
  const other = await get('index.html', { 'Accept-Encoding': 'gzip', 'If-None-Match': tag });
  assert.strictEqual(other.status, 200, 'the gzip\'d page is another representation with its own tag');
  await other.arrayBuffer();
  assert.strictEqual((await get('../etc/passwd')).status, 404);
});

// Share of a screenshot's pixels that are red well above blue: wood and
// paint, not the sea.
const warmShare = (page, png) => page.evaluate(async (b64) => {
  const img = new Image();
  img.src = 'data:image/png;base64,' + b64;
  await img.decode();
  const c = document.createElement('canvas');
  c.width = img.width;
  c.height = img.height;
  const g = c.getContext('2d');
  g.drawImage(img, 0, 0);
  const d = g.getImageData(0, 0, c.width, c.height).data;
  let n = 0;
  for (let i = 0; i < d.length; i += 4) if (d[i] > d[i + 2] + 40) n++;
  return n / (d.length / 4);
}, png.toString('base64'));

test('level 1 starts before its late files arrive, and what it made meanwhile shows once they are here', async () => {
  const phone = await browser.newContext({ viewport: { width: 412, height: 915 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await newPage(phone);
  // Level 1's late packs (sounds, music, pirates, effects) are held back until released.
  const held = [];
  let release = null;
  await page.route('**/packs/level1-late*', (route) => (release ? route.continue() : held.push(route)));
  await page.goto(`${origin}/?nogate&nosw&args=${encodeURIComponent(`--scene 2 --set service.baseUrl=${origin}/api`)}`);
  const call = (fn, arg) => page.evaluate(([f, a]) => {
    try { return JSON.parse(Module.ccall(f, 'string', ['string'], [a])); } catch (e) { return null; }
  }, [fn, arg]);
  // Canvas pixels (y up) to the page's.
  const onPage = (x, y) => page.evaluate(([px, py]) => {
    const c = document.getElementById('canvas'), b = c.getBoundingClientRect();
    return { x: b.left + px * b.width / c.width, y: b.top + (c.height - py) * b.height / c.height };
  }, [x, y]);
  // Start is tapped until the level plays (a tap during the fade-in does nothing).
  const mode = async () => { const gm = await call('th_web_component', 'GameManager'); return gm && gm.length ? gm[0].fields.mode : null; };
  for (const end = Date.now() + 180000; !['Playing', 'Tutorial'].includes(await mode());) {
    const r = await call('th_web_ui_rect', 'MenuInGame/Intro Menu/Intro Panel/Start');
    if (r && r.active) {
      const p = await onPage((r.min[0] + r.max[0]) / 2, (r.min[1] + r.max[1]) / 2);
      await page.touchscreen.tap(p.x, p.y);
    }
    assert.ok(Date.now() < end, 'level 1 starts');
    await page.waitForTimeout(200);
  }
  assert.ok(held.length >= 1, 'level 1 started while its late files were held back');
  fs.mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, 'level1-late-files-held.png') });
  // The first pirate sails in with its pictures still on their way: it draws nothing, nothing fails.
  const pirate = async () => {
    const all = (await call('th_web_component', 'NPCBugger')) || [];
    return all.find((p) => p.fields.hitpoints > 0) || null;
  };
  const around = async (p) => {
    const at = await onPage(p.screen[0], p.screen[1]);
    return page.screenshot({ clip: { x: at.x - 20, y: at.y - 20, width: 40, height: 40 } });
  };
  let first = null;
  for (const end = Date.now() + 120000; !(first = await pirate());) {
    assert.ok(Date.now() < end, 'the first pirate comes');
    await page.waitForTimeout(200);
  }
  assert.ok(!(await page.evaluate(() => window.tarnholdDownloads.done)), 'still held');
  const before = await warmShare(page, await around(first));
  await page.screenshot({ path: path.join(shots, 'level1-pirate-before-its-pictures.png') });
  release = true;
  held.forEach((r) => r.continue());
  await page.waitForFunction(() => window.tarnholdDownloads.done, null, { timeout: 180000, polling: 200 });
  const frames = (await state(page)).frames;
  await page.waitForFunction((f) => JSON.parse(UTF8ToString(Module._th_web_state())).frames > f + 10, frames);
  const now = await pirate();
  assert.ok(now, 'the pirate is still afloat');
  const after = await warmShare(page, await around(now));
  await page.screenshot({ path: path.join(shots, 'level1-pirate-with-its-pictures.png') });
  assert.ok(before < 0.02 && after > 0.05, `the boat shows once its pictures are here (${before} before, ${after} after)`);
  await phone.close();
});

let context;  // the phone's profile, kept from the cold visit on

test('a cold visit on mobile data: at most 1 MiB before the first frame, the bar only grows, the menu waits for its pack and a failed download is tried again', async () => {
  context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await newPage(context, { throttled: true });
  // Every width the bar shows, and every word of the waiting line.
  await page.addInitScript(() => {
    window.barWidths = [];
    window.waitingTexts = [];
    document.addEventListener('DOMContentLoaded', () => {
      const fill = document.getElementById('fill'), waiting = document.getElementById('waiting');
      new MutationObserver(() => window.barWidths.push(parseFloat(fill.style.width))).observe(fill, { attributes: true });
      new MutationObserver(() => { if (!waiting.hidden) window.waitingTexts.push(waiting.textContent); })
        .observe(waiting, { attributes: true, childList: true, characterData: true, subtree: true });
    });
  });
  // The menu's pack fails twice, as on a flaky line.
  let refused = 0;
  await page.route('**/packs/menu.*', (route) => (refused++ < 2 ? route.abort('connectionreset') : route.continue()));
  sent = [];
  await page.goto(url());
  await firstFrame(page);
  const before = await page.evaluate(() => {
    const at = window.tarnholdTiming.firstFrame;
    return [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
      .filter((e) => e.responseEnd <= at).reduce((a, e) => a + e.transferSize, 0);
  });
  assert.ok(before > 0 && before <= 1048576, `${before} bytes before the first frame`);
  await reachesMenu(page);
  const seen = await page.evaluate(() => ({ widths: window.barWidths, waiting: window.waitingTexts, downloads: window.tarnholdDownloads }));
  assert.ok(seen.widths.length > 2, `the bar moved (${seen.widths})`);
  assert.ok(seen.widths.every((w, i) => i === 0 || w >= seen.widths[i - 1]), `the bar only grows: ${seen.widths.join(' ')}`);
  assert.strictEqual(seen.widths[seen.widths.length - 1], 100);
  assert.ok(refused >= 3 && seen.downloads.failures >= 2, 'the refused pack was asked for again');
  assert.ok(seen.waiting.some((t) => /cannot be downloaded.*trying again/.test(t)), `the player is told (${seen.waiting})`);
  await page.waitForFunction(() => window.tarnholdDownloads.done, null, { timeout: 300000, polling: 500 });
  // The worker's own requests (the page, its manifest and icons) are revalidations or small;
  // no game file came down twice.
  // (The browser itself may ask for the page's icon more than once at the
  // same time: for the tab and for the page's pictures.)
  await page.close();
  const counts = {};
  for (const r of sent.filter((x) => x.bytes > 0 && !x.path.startsWith('/icons/'))) counts[r.path] = (counts[r.path] || 0) + 1;
  assert.deepStrictEqual(Object.entries(counts).filter(([, n]) => n > 1), [], 'each file downloaded once');
});

test('a repeat visit downloads no game file and plays from the worker\'s cache', async () => {
  sent = [];
  const page = await newPage(context, { throttled: true });
  await page.goto(url());
  await firstFrame(page);
  await reachesMenu(page);
  assert.strictEqual(gameBytes(), 0, `sent again: ${JSON.stringify(sent.filter((r) => r.bytes > 0))}`);
  await page.close();
});

test('with the server stopped the game still starts and reaches the menu', async () => {
  await stopServer();
  const page = await newPage(context);
  await page.goto(url());
  await firstFrame(page);
  await reachesMenu(page);
  assert.ok((await state(page)).frames > 0);
  await page.close();
});

test('a new build installs in the background and takes over at the next start, not in the running game', async () => {
  // The new build: another page and worker; the program and packs unchanged.
  const oldStamp = /tarnhold-([0-9a-f]+)/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1];
  const newStamp = oldStamp.split('').reverse().join('');
  const rewrite = (f, edit) => {
    const p = path.join(site, f);
    fs.writeFileSync(p, edit(fs.readFileSync(p, 'utf8')));
    for (const ext of ['.gz', '.br']) fs.rmSync(p + ext, { force: true });
  };
  rewrite('sw.js', (t) => t.replace(`tarnhold-${oldStamp}`, `tarnhold-${newStamp}`));
  rewrite('index.html', (t) => t.replace(`"build":"${oldStamp}"`, `"build":"${newStamp}"`)
    .replace('<title>Tarnhold</title>', '<title>Tarnhold</title><meta name="tarnhold-test-build" content="2">'));
  sent = [];
  await serve();

  const page = await newPage(context);
  await page.goto(url());
  await firstFrame(page);
  await page.evaluate(() => { window.stillTheSamePage = true; });
  const newBuild = (p) => p.evaluate(() => !!document.querySelector('meta[name="tarnhold-test-build"]'));
  assert.strictEqual(await newBuild(page), false, 'the cached build starts');
  const waiting = () => page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => !!(r && r.waiting)));
  for (const end = Date.now() + 120000; !(await waiting());) {
    assert.ok(Date.now() < end, 'the new build installs');
    await page.waitForTimeout(250);
  }
  const frames = (await state(page)).frames;
  await page.waitForFunction((f) => JSON.parse(UTF8ToString(Module._th_web_state())).frames > f + 10, frames);
  assert.strictEqual(await page.evaluate(() => window.stillTheSamePage), true, 'the running game was left alone');
  assert.strictEqual(await newBuild(page), false);
  await page.close();

  const next = await newPage(context);
  await next.goto(url());
  await next.waitForFunction(() => !!document.querySelector('meta[name="tarnhold-test-build"]'), null, { timeout: 60000 });
  await firstFrame(next);
  await reachesMenu(next);
  const downloaded = sent.filter((r) => r.bytes > 0).map((r) => r.path);
  assert.ok(downloaded.every((p) => ['/', '/index.html', '/sw.js'].includes(p) || p.startsWith('/api/')),
            `only the page and the worker were downloaded: ${downloaded}`);
  await next.close();
});

test('a game that cannot start says so on its cover', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();  // its console errors are the point here, not a fault
  await page.goto(`${origin}/?nogate&nosw&args=${encodeURIComponent('--scene 99')}`);
  await page.waitForFunction(() => window.tarnholdExitCode !== undefined, null, { timeout: 120000 });
  assert.ok(await page.locator('#loading').isVisible(), 'the cover stays');
  assert.match(await page.locator('#status').textContent(), /could not start/);
  await context.close();
});

test('no console errors', () => {
  assert.deepStrictEqual(consoleErrors.filter((e) => !/Failed to load resource|ERR_CONNECTION|ERR_FAILED/.test(e)), []);
});
