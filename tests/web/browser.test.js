// The web build in headless Chromium as a phone (390 x 844 CSS pixels, touch,
// device scale 3, no autoplay exemption): from the studio intro to a level, taps that sink a
// pirate, saves that survive a reload, pausing when the page is hidden, and
// a console free of errors; and, with a real game service on another
// origin, a user name typed in the main menu and the world board's rows;
// and a service that never answers or answers too much. Needs scripts/build-web first; run with
// `node --test tests/web/` (scripts/test does).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { shots, launchBrowser, assertBuilt, startFileServer, startService, stopService } = require('./support');

let server, origin, browser, context, page;
const consoleErrors = [];
const consoleLines = [];

// The game's options for the page, as on the command line.
function gameUrl(extra = '', serviceUrl = `${origin}/api`) {
  const args = ['--set', `service.baseUrl=${serviceUrl}`, '--events', '/tmp/events.jsonl'];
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

async function openGame(extra, serviceUrl) {
  await page.goto(gameUrl(extra, serviceUrl));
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
  assertBuilt();
  fs.mkdirSync(shots, { recursive: true });
  ({ child: server, origin } = await startFileServer({ TARNHOLD_FAKE_SERVICE: '1' }));
  browser = await launchBrowser();
  context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true
  });
  page = await context.newPage();
  page.on('console', (m) => {
    consoleLines.push(m.text());
    if (m.type() === 'error') consoleErrors.push(m.text());
  });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

test('the studio intro reaches the main menu, and a level button and START start level 1', async () => {
  await openGame();
  const canvas = await page.locator('#canvas').boundingBox();
  assert.strictEqual(canvas.width, 390, 'a 390 px wide phone is filled across');
  assert.strictEqual(canvas.height, 844, 'and from top to bottom');
  const buffer = await page.evaluate(() => [canvas.width, canvas.height]);
  // 390 x 844 CSS pixels at the device's scale, capped at the pixels of 1080 x 1920.
  assert.ok(buffer[0] * buffer[1] <= 1080 * 1920 * 1.01, `the drawing buffer is capped (${buffer})`);
  assert.ok(buffer[0] > 900 && Math.abs(buffer[0] / buffer[1] - 390 / 844) < 0.01, `the window's shape (${buffer})`);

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
    const size = await page.evaluate(() => [canvas.width, canvas.height]);
    const visible = pirates.filter((p) => p.screen[0] > 0 && p.screen[0] < size[0] && p.screen[1] > 0 && p.screen[1] < size[1]);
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

test('a user name typed in the main menu reaches the game service, and the world board shows its rows', async () => {
  const service = await startService(origin);
  try {
    // Two captains are already on the world board (level 7).
    const send = (name, body) => fetch(`${service.url}/${name}`, {
      method: 'POST', body: new URLSearchParams(body),
      headers: { 'X-Tarnhold-Cookie': 'FyjewYimvbh', 'Content-Type': 'application/x-www-form-urlencoded' }
    }).then((r) => r.json());
    const captains = [['Ysolde', 4321, '0000000000000000000000000000000a'], ['Corwen', 1234, '0000000000000000000000000000000b']];
    for (const [name, score, device] of captains) {
      const who = { device_uid: device, platform: 'Linux', game_sid: 'tarnhold' };
      assert.ok((await send('username', { ...who, username: name })).success);
      const game = { ...who, username: name, mode: 'corvane', level: '7', score: String(score), wave: '5',
                     seconds: '200', taps: '40', hits: '30', bonus: '0', final_score: String(score) };
      assert.ok((await send('corvaneGame', game)).success, `${name}'s game is stored`);
    }

    await openGame('', service.url);
    await waitFor('the main menu', async () => (await state()).scene === 1, 30);
    // The name field is tapped, emptied and typed into from the keyboard
    // (again when the tap came while the menu still faded in).
    // Two names were saved by the set-up above; the third is the game's.
    const saved = () => (service.log.match(/POST \/service\/username 200 [^\n]*"User name saved\."/g) || []).length;
    for (let tries = 0; tries < 5 && saved() < 3; tries++) {
      const field = await waitFor('the name field', () => onScreen('MainMenu/Panel/NameField'));
      await page.waitForTimeout(700);
      await tapScreen((field.min[0] + field.max[0]) / 2, (field.min[1] + field.max[1]) / 2);
      await page.waitForTimeout(300);
      for (let i = 0; i < 24; i++) await page.keyboard.press('Backspace');
      await page.waitForTimeout(300);
      await page.keyboard.type('Marlowe', { delay: 50 });
      await page.keyboard.press('Enter');
      await page.waitForTimeout(1500);
    }
    await page.locator('#canvas').screenshot({ path: path.join(shots, 'service-name.png') });
    await waitFor('the name stored by the service', async () => saved() >= 3, 30)
      .catch((e) => { throw new Error(`${e.message}; the service's log:\n${service.log}`); });
    assert.match(service.log, /OPTIONS \/service\/username 204/, 'the browser asked first (a cross-origin preflight)');
    assert.doesNotMatch(service.log, /FyjewYimvbh/, 'the cookie is never logged');
    const named = await components('UiText');
    assert.ok(named.some((t) => t.fields.text === 'Marlowe'),
              `the name field shows the typed name (${named.map((t) => t.fields.text).filter(Boolean).join(', ')})`);

    await tapUntil('MainMenu/Panel/Play', () => onScreen('LevelMenu/Panel/WorldScores'));
    await tapUntil('LevelMenu/Panel/WorldScores', () => onScreen('GlobalScoresMenu/Panel/Row1'));
    const texts = async () => (await components('UiText')).map((t) => t.fields.text);
    await waitFor('the service\'s rows on the world board', async () => {
      const shown = await texts();
      return shown.includes('Ysolde') && shown.includes('Corwen');
    }, 30);
    const shown = await texts();
    assert.ok(shown.includes('4321') && shown.includes('1234'), `the scores are shown (${shown.filter(Boolean).join(', ')})`);
    await page.waitForTimeout(500);
    await page.locator('#canvas').screenshot({ path: path.join(shots, 'world-board.png') });
  } finally {
    await stopService(service);
  }
});

// A service that never answers (`/silent`) and one whose replies are larger
// than the client takes (`/huge`): cross-origin like a real one.
function startBadService(pageOrigin) {
  const http = require('node:http');
  const held = [];
  const srv = http.createServer((req, res) => {
    res.setHeader('Access-Control-Allow-Origin', pageOrigin);
    res.setHeader('Access-Control-Allow-Headers', 'X-Tarnhold-Cookie, Content-Type');
    if (req.method === 'OPTIONS') { res.writeHead(204); res.end(); return; }
    if (req.url.startsWith('/silent/')) { held.push(res); return; }
    // Sent slowly, so the client sees it grow past its limit and stops it
    // while the rest still arrives.
    const reply = Buffer.from(JSON.stringify({ success: true, message: '', data: 'x'.repeat(4 << 20) }));
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': reply.length });
    const piece = Math.ceil(reply.length / 8);
    let sent = 0;
    const next = () => {
      if (res.destroyed) return;
      res.write(reply.subarray(sent, sent + piece));
      sent += piece;
      if (sent < reply.length) setTimeout(next, 150); else res.end();
    };
    next();
  });
  return new Promise((resolve) => srv.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${srv.address().port}`,
    close: () => { for (const r of held) r.destroy(); srv.close(); }
  })));
}

test('a service that never answers or answers too much: the game plays on and the world board says so', async () => {
  const bad = await startBadService(origin);
  try {
    for (const [kind, base] of [['silent', `${bad.url}/silent/service`], ['huge', `${bad.url}/huge/service`]]) {
      await openGame('', base);
      await waitFor('the main menu', async () => (await state()).scene === 1, 30);
      await tapUntil('MainMenu/Panel/Play', () => onScreen('LevelMenu/Panel/WorldScores'));
      await tapUntil('LevelMenu/Panel/WorldScores', () => onScreen('GlobalScoresMenu/Panel/Row1'));
      const before = (await state()).frames;
      await page.waitForTimeout(2000);
      assert.ok((await state()).frames > before + 20, `${kind}: frames go on while the request is out`);
      // The client gives up after its time-out (30 s) or at once on a reply over its size limit;
      // the board kept from an earlier test is then shown as an old one.
      await waitFor(`${kind}: the world board's word that the service cannot be reached`, async () =>
        (await components('UiText')).some((t) => (t.fields.text || '').startsWith('The game service cannot be reached')), 60);
    }
    assert.ok(consoleLines.some((l) => /request gameData failed: reply larger than \d+ bytes/.test(l)),
              'the reply over the size limit was refused by the client');
  } finally {
    bad.close();
  }
});

test('no console errors', () => {
  assert.deepStrictEqual(consoleErrors, []);
});
