// The web build in headless Chromium as a phone (390 x 844 CSS pixels, touch,
// device scale 3): from the studio intro to a level, taps that sink a
// pirate, saves that survive a reload, pausing when the page is hidden, and
// a console free of errors. Needs scripts/build-web first; run with
// `node --test tests/web/` (scripts/test does).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const repo = path.resolve(__dirname, '../..');
const site = process.env.TARNHOLD_WEB_SITE || path.join(repo, 'build-web/site');
const shots = process.env.TARNHOLD_WEB_SHOTS || path.join(repo, 'build-web/test-shots');

let server, origin, browser, context, page;
const consoleErrors = [];

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(repo, 'web/serve.js'), site, '0'], {
      env: { ...process.env, TARNHOLD_FAKE_SERVICE: '1' }, stdio: ['ignore', 'pipe', 'inherit']
    });
    child.on('error', reject);
    child.stdout.on('data', (chunk) => {
      const m = /at (http:\/\/127\.0\.0\.1:\d+)\//.exec(String(chunk));
      if (m) resolve({ child, origin: m[1] });
    });
  });
}

// The game's options for the page, as on the command line.
function gameUrl(extra = '') {
  const args = ['--set', `service.baseUrl=${origin}/api`, '--events', '/tmp/events.jsonl'];
  return `${origin}/?args=${encodeURIComponent(args.join(' ') + (extra ? ' ' + extra : ''))}`;
}

const state = () => page.evaluate(() => JSON.parse(UTF8ToString(Module._th_web_state())));
const components = (type) =>
  page.evaluate((t) => JSON.parse(Module.ccall('th_web_component', 'string', ['string'], [t])), type);
const uiRect = (objectPath) =>
  page.evaluate((p) => JSON.parse(Module.ccall('th_web_ui_rect', 'string', ['string'], [p])), objectPath);
const events = () => page.evaluate(() => {
  try { return FS.readFile('/tmp/events.jsonl', { encoding: 'utf8' }).split('\n').filter(Boolean).map(JSON.parse); }
  catch (e) { return []; }
});

async function waitFor(what, check, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < end) {
    last = await check();
    if (last) return last;
    await page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Screen pixels of the game (y up) to page CSS pixels.
async function toPage(x, y) {
  return page.evaluate(([px, py]) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left + px * r.width / c.width, y: r.top + (c.height - py) * r.height / c.height };
  }, [x, y]);
}

async function tapScreen(x, y) {
  const p = await toPage(x, y);
  await page.touchscreen.tap(p.x, p.y);
}

async function onScreen(objectPath) {
  const rect = await uiRect(objectPath);
  const size = await page.evaluate(() => [canvas.width, canvas.height]);
  const inside = rect && rect.active && rect.min[0] >= 0 && rect.min[1] >= 0 && rect.max[0] <= size[0] &&
                 rect.max[1] <= size[1];
  return inside ? rect : null;
}

// Taps the middle of a UI object (once it is on the screen) until `done`
// holds: a tap while a screen still fades or slides in may go unheard, as
// it would for a player.
async function tapUntil(objectPath, done, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const r = await onScreen(objectPath);
    if (r) await tapScreen((r.min[0] + r.max[0]) / 2, (r.min[1] + r.max[1]) / 2);
    for (let i = 0; i < 15; i++) {
      if (await done()) return;
      await page.waitForTimeout(100);
    }
  }
  throw new Error(`tapping ${objectPath} had no effect`);
}

async function openGame(extra) {
  await page.goto(gameUrl(extra));
  await page.waitForFunction(() => window.tarnholdStarted === true, null, { timeout: 60000 });
  await waitFor('the first frame', async () => (await state()).frames > 0, 60);
  const gate = page.locator('#play');
  if (await gate.isVisible()) await gate.tap();
}

async function gameMode() {
  const gm = await components('GameManager');
  return gm.length ? gm[0].fields.mode : null;
}

before(async () => {
  assert.ok(fs.existsSync(path.join(site, 'tarnhold.wasm')), `no web build in ${site}: run scripts/build-web`);
  fs.mkdirSync(shots, { recursive: true });
  ({ child: server, origin } = await startServer());
  const args = ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
  browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args });
  context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true
  });
  page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

test('the studio intro reaches the main menu, and a level button and START start level 1', async () => {
  await openGame();
  const canvas = await page.locator('#canvas').boundingBox();
  assert.ok(Math.abs(canvas.width / canvas.height - 9 / 16) < 0.01, 'the canvas is 9:16');
  assert.strictEqual(canvas.width, 390, 'a 390 px wide phone is filled across');
  const buffer = await page.evaluate(() => [canvas.width, canvas.height]);
  // 390 x 693 CSS pixels at the device's scale, capped at 1080 x 1920.
  assert.strictEqual(buffer[0], 1080, 'the drawing buffer uses the device pixels');
  assert.ok(Math.abs(buffer[1] - 1920) <= 1, `a 9:16 drawing buffer (${buffer})`);

  await waitFor('the main menu', async () => (await state()).scene === 1, 30);
  await tapUntil('MainMenu/Panel/Play', () => onScreen('LevelMenu/Panel/Level1'));
  await tapUntil('LevelMenu/Panel/Level1', async () => (await state()).scene === 2);
  await tapUntil('MenuInGame/Intro Menu/Intro Panel/Start', async () => ['Playing', 'Tutorial'].includes(await gameMode()));
});

test('taps fire the cannons and sink a pirate; the canvas shows the level', async () => {
  const sunk = () => events().then((list) => list.some((e) => e.event === 'sink'));
  const end = Date.now() + 90000;
  let fired = 0;
  while (Date.now() < end && !(await sunk())) {
    const mode = await gameMode();
    if (mode === 'Tutorial') {
      await tapUntil('Tutorial/MessageGUI/Panel/Button Close', async () => (await gameMode()) !== 'Tutorial');
      continue;
    }
    const pirates = (await components('NPCBugger')).filter((p) => p.fields.hitpoints > 0);
    const visible = pirates.filter((p) => p.screen[0] > 0 && p.screen[0] < 1080 && p.screen[1] > 0 && p.screen[1] < 1920);
    if (visible.length) {
      await tapScreen(visible[0].screen[0], visible[0].screen[1]);
      fired++;
    }
    await page.waitForTimeout(120);
  }
  const log = await events();
  assert.ok(fired > 0, 'pirates came into sight');
  assert.ok(log.some((e) => e.event === 'shot'), 'the event log records cannon fire');
  assert.ok(log.some((e) => e.event === 'hit'), 'and hits');
  assert.ok(await sunk(), 'a pirate was sunk');
  await page.locator('#canvas').screenshot({ path: path.join(shots, 'level1.png') });
});

test('hiding the page pauses the level and saves', async () => {
  assert.strictEqual(await gameMode(), 'Playing');
  const writesBefore = await page.evaluate(() => Module.thStorage.writes);
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  assert.strictEqual(await gameMode(), 'Paused');
  assert.strictEqual((await state()).suspended, true);
  await waitFor('the storage write', async () => (await page.evaluate(() => Module.thStorage.writes)) > writesBefore, 10);
  await page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'visible', configurable: true });
    Object.defineProperty(document, 'hidden', { value: false, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  assert.strictEqual((await state()).suspended, false);
  assert.strictEqual(await gameMode(), 'Paused', 'the player resumes the level, not the page');
});

test('a reload keeps the coins and the best score', async () => {
  // The bot plays level 1 to its end, which pays coins and stores the best score.
  await openGame('--scene 2 --autoplay=0.9 --seed 7');
  await waitFor('the end of the level', async () => ['LevelComplete', 'GameOver'].includes(await gameMode()), 240);
  // Every save is copied to the browser's storage as it is made; wait for the last copy.
  await page.waitForTimeout(500);
  await waitFor('the storage copy', () => page.evaluate(() => !Module.thStorage.busy && !Module.thStorage.again), 10);
  const saved = await page.evaluate(() => Module.thStorage.writes);
  assert.ok(saved > 0, 'the results were written to the browser storage');
  const read = () => page.evaluate(() => {
    const dir = '/tarnhold/save';
    return FS.readdir(dir).filter((n) => n.endsWith('.gd')).sort()
      .map((n) => [n, Array.from(FS.readFile(dir + '/' + n)).join(',')]);
  });
  const before = await read();
  assert.ok(before.length >= 2, `player data and high scores are saved (${before.map((b) => b[0])})`);
  await openGame();
  assert.deepStrictEqual(await read(), before, 'the same save files after a reload');
  await waitFor('the main menu', async () => (await state()).scene === 1, 30);
  const coins = await page.evaluate(() => JSON.parse(Module.ccall('th_web_component', 'string', ['string'], ['MenuMain'])));
  assert.ok(coins.length > 0);
});

test('no console errors', () => {
  assert.deepStrictEqual(consoleErrors, []);
});
