// The web build as a phone player has it (headless Chromium, 390 x 844 CSS
// pixels, touch at device scale 3, no autoplay exemption), against the real
// game service: sound that starts with the first tap and stops while the
// page is hidden, a name typed the way phone keyboards type (inserted text,
// an input method's composition, keys that say nothing), Escape and the
// back gesture while typing, the back gesture and QUIT elsewhere, and a
// lost WebGL context. Needs scripts/build-web and a built tarnhold-service;
// run with `node --test tests/web/`.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { shots, launchBrowser, assertBuilt, startFileServer, startService, stopService } = require('./support');

let server, origin, service, browser, context, page, cdp;
const consoleErrors = [];
const deprecations = [];

const gameUrl = (extra = '') =>
  `${origin}/?nosw&args=${encodeURIComponent(`--set service.baseUrl=${service.url}` + (extra ? ' ' + extra : ''))}`;
const state = () => page.evaluate(() => JSON.parse(UTF8ToString(Module._th_web_state())));
const components = (type) =>
  page.evaluate((t) => JSON.parse(Module.ccall('th_web_component', 'string', ['string'], [t])), type);
const uiRect = (p) => page.evaluate((q) => JSON.parse(Module.ccall('th_web_ui_rect', 'string', ['string'], [q])), p);
const gameMode = async () => ((await components('GameManager'))[0] || { fields: {} }).fields.mode;
const field = async () => (await components('InputField'))[0].fields;
const entry = () => page.evaluate(() => {
  const el = document.getElementById('text-entry');
  const r = el.getBoundingClientRect();
  return { focused: document.activeElement === el, hidden: el.hidden, value: el.value,
           box: [r.left, r.top, r.right, r.bottom] };
});

async function waitFor(what, check, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const last = await check();
    if (last) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(100);
  }
}

// Frames go on (the loop never stops), also after what was just done.
async function framesGoOn(what) {
  const from = (await state()).frames;
  await waitFor(`frames after ${what}`, async () => (await state()).frames > from + 10);
}

// Game screen pixels (y up) to page CSS pixels.
const toPage = (x, y) => page.evaluate(([px, py]) => {
  const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
  return { x: r.left + px * r.width / c.width, y: r.top + (c.height - py) * r.height / c.height };
}, [x, y]);

async function onScreen(objectPath) {
  const r = await uiRect(objectPath);
  const size = await page.evaluate(() => [canvas.width, canvas.height]);
  return r && r.active && r.min[0] >= 0 && r.min[1] >= 0 && r.max[0] <= size[0] && r.max[1] <= size[1] ? r : null;
}

// Taps the middle of a UI object until `done` holds (a tap while a screen
// still slides in may go unheard, as it would for a player).
async function tapUntil(objectPath, done, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const r = await onScreen(objectPath);
    if (r) {
      const p = await toPage((r.min[0] + r.max[0]) / 2, (r.min[1] + r.max[1]) / 2);
      await page.touchscreen.tap(p.x, p.y);
    }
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
}

async function mainMenu() {
  await waitFor('the main menu', async () => (await state()).scene === 1 && (await onScreen('MainMenu/Panel/NameField')));
}

// The name field tapped until the game edits it (the element is focused
// already in the tap's event; the game starts the edit in its next frame).
const tapName = () => tapUntil('MainMenu/Panel/NameField', async () => (await entry()).focused &&
                                                                       page.evaluate(() => Module.thText.active));

// Level 1 opened directly and started, past its tutorial.
async function playLevel() {
  await openGame('--scene 2');
  await page.locator('#play').tap();
  await tapUntil('MenuInGame/Intro Menu/Intro Panel/Start', async () => ['Playing', 'Tutorial'].includes(await gameMode()));
  if (await gameMode() === 'Tutorial') {
    await tapUntil('Tutorial/MessageGUI/Panel/Button Close', async () => (await gameMode()) === 'Playing');
  }
}

// The profile the game keeps on the device (null before there is one).
const profile = () => page.evaluate(() => {
  for (const dir of ['/tarnhold/save', '/tarnhold/config']) {
    try { return JSON.parse(FS.readFile(dir + '/Profile.json', { encoding: 'utf8' })); } catch (e) {}
  }
  return null;
});

// How many colours a screenshot of the canvas has (a lost picture is one).
async function colours() {
  const png = (await page.locator('#canvas').screenshot()).toString('base64');
  return page.evaluate(async (data) => {
    const blob = await (await fetch('data:image/png;base64,' + data)).blob();
    const bmp = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bmp.width, bmp.height), g = c.getContext('2d');
    g.drawImage(bmp, 0, 0);
    const px = g.getImageData(0, 0, bmp.width, bmp.height).data, seen = new Set();
    for (let i = 0; i < px.length && seen.size < 50; i += 4 * 97) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return seen.size;
  }, png);
}

before(async () => {
  assertBuilt();
  fs.mkdirSync(shots, { recursive: true });
  ({ child: server, origin } = await startFileServer());
  service = await startService(origin);
  browser = await launchBrowser();  // no autoplay exemption: sound must start from the first tap
  context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true
  });
  page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') consoleErrors.push(m.text());
    if (/deprecat/i.test(m.text())) deprecations.push(m.text());
  });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));
  cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  cdp.on('Audits.issueAdded', (e) => {
    if (e.issue.code === 'DeprecationIssue') deprecations.push(JSON.stringify(e.issue.details));
  });
  await cdp.send('Audits.enable');
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
  await stopService(service);
});

test('sound starts with the first tap, without the deprecated script processor', async () => {
  await openGame();
  const audio = () => page.evaluate(() => Module.thAudio ? { state: Module.thAudio.ctx.state, samples: Module.thAudio.samples } : null);
  const before = await audio();
  assert.ok(!before || before.state !== 'running', 'no sound before a gesture');
  await page.locator('#play').tap();
  const first = await waitFor('running sound', async () => { const a = await audio(); return a && a.state === 'running' && a; });
  await waitFor('mixed sound scheduled', async () => (await audio()).samples > first.samples + 4410);
});

test('a name typed as a phone keyboard types it: inserted text, a composition, a 229 key; Done keeps it', async () => {
  await mainMenu();
  await page.evaluate(() => {
    window.thFocusAtTouchEnd = [];
    window.addEventListener('touchend', () => window.thFocusAtTouchEnd.push(document.activeElement.id));
  });
  await tapName();
  assert.ok((await page.evaluate(() => window.thFocusAtTouchEnd)).includes('text-entry'),
            'the element has the focus within the tap\'s own event (phones open their keyboard only then)');
  const rect = await uiRect('MainMenu/Panel/NameField');
  const topLeft = await toPage(rect.min[0], rect.max[1]), bottomRight = await toPage(rect.max[0], rect.min[1]);
  const e = await entry();
  assert.ok(e.focused && !e.hidden, 'a tap on the field focuses the text element (the keyboard opens)');
  for (const [i, want] of [[0, topLeft.x], [1, topLeft.y], [2, bottomRight.x], [3, bottomRight.y]]) {
    assert.ok(Math.abs(e.box[i] - want) < 2, `the element lies over the field (${e.box} against ${[topLeft.x, topLeft.y, bottomRight.x, bottomRight.y]})`);
  }
  const attrs = await page.evaluate(() => {
    const el = document.getElementById('text-entry');
    return ['type', 'autocomplete', 'autocorrect', 'autocapitalize', 'spellcheck', 'enterkeyhint', 'maxlength']
      .map((a) => el.getAttribute(a));
  });
  assert.deepStrictEqual(attrs, ['text', 'off', 'off', 'off', 'false', 'done', '16']);
  assert.strictEqual(e.value, (await field()).text, 'the element starts with the field\'s text');

  // Everything selected and replaced, as a keyboard's suggestion does.
  await page.evaluate(() => document.getElementById('text-entry').select());
  await cdp.send('Input.insertText', { text: 'Zed' });
  await waitFor('the inserted text', async () => (await field()).text === 'Zed');
  // A composition shows as it grows, then is committed.
  for (const part of ['m', 'ma', 'mar']) {
    await cdp.send('Input.imeSetComposition', { text: part, selectionStart: part.length, selectionEnd: part.length });
    await waitFor(`the composition "${part}"`, async () => (await field()).text === 'Zed' + part);
  }
  await cdp.send('Input.insertText', { text: 'mary' });
  await waitFor('the committed composition', async () => (await field()).text === 'Zedmary');
  // What an Android keyboard sends for most keys: nothing to type.
  for (const type of ['keyDown', 'keyUp']) {
    await cdp.send('Input.dispatchKeyEvent', { type, key: 'Unidentified', code: '', keyCode: 229, windowsVirtualKeyCode: 229 });
  }
  await framesGoOn('a key 229');
  assert.strictEqual((await field()).text, 'Zedmary', 'a key 229 changes nothing');
  assert.ok((await entry()).focused, 'and the edit goes on');
  // Past the limit of 16 characters, as on a desktop.
  await cdp.send('Input.insertText', { text: 'abcdefghijk' });
  await waitFor('the text up to its limit', async () => (await field()).text === 'Zedmaryabcdefghi');
  await cdp.send('Input.insertText', { text: 'xyz' });
  await framesGoOn('typing past the limit');
  assert.strictEqual((await field()).text, 'Zedmaryabcdefghi');
  // Backspace as a phone keyboard sends it: the element loses a character.
  await page.keyboard.press('Backspace');
  await waitFor('one character erased', async () => (await field()).text === 'Zedmaryabcdefgh');
  await page.screenshot({ path: path.join(shots, 'name-typing.png') });

  await page.keyboard.press('Enter');  // the keyboard's "Done"
  await waitFor('the end of the edit', async () => !(await entry()).focused && (await entry()).hidden);
  assert.strictEqual((await field()).text, 'Zedmaryabcdefgh', 'the typed name is kept');
  await waitFor('the name in the profile', async () => ((await profile()) || {}).username === 'Zedmaryabcdefgh');
  await waitFor('the name at the service', async () => /POST \/service\/username 200/.test(service.log));
});

test('Escape while typing cancels the edit; the back gesture ends it keeping the text', async () => {
  const before = (await field()).text;
  await tapName();
  await page.evaluate(() => document.getElementById('text-entry').select());
  await cdp.send('Input.insertText', { text: 'Bonny' });
  await waitFor('the typed text', async () => (await field()).text === 'Bonny');
  await page.keyboard.press('Escape');
  await waitFor('the cancelled edit', async () => !(await entry()).focused);
  assert.strictEqual((await field()).text, before, 'the text goes back to what it was');
  assert.strictEqual(((await profile()) || {}).username, before, 'nothing is kept');
  await framesGoOn('Escape');
  assert.strictEqual((await state()).scene, 1, 'the game is still at the main menu');

  await tapName();
  await page.evaluate(() => document.getElementById('text-entry').select());
  await cdp.send('Input.insertText', { text: 'Pellamx' });
  await waitFor('the typed text', async () => (await field()).text === 'Pellamx');
  await page.evaluate(() => history.back());
  await waitFor('the edit ended by the back gesture', async () => !(await entry()).focused);
  assert.strictEqual((await field()).text, 'Pellamx', 'the text is kept');
  await waitFor('the name in the profile', async () => ((await profile()) || {}).username === 'Pellamx');
  await framesGoOn('the back gesture');
  assert.strictEqual((await state()).scene, 1, 'the back gesture did not quit the game');
  assert.ok(await onScreen('MainMenu/Panel/NameField'), 'the main menu is still shown');
  assert.strictEqual(await page.evaluate(() => history.state && history.state.tarnhold), 1,
                     'the history entry for the next back is there again');
});

test('the back gesture steps back through menus and pauses a level; QUIT returns to the main menu', async () => {
  await tapUntil('MainMenu/Panel/Play', () => onScreen('LevelMenu/Panel/Level1'));
  await waitFor('the main menu gone', async () => !(await onScreen('MainMenu/Panel/Play')));
  // A back while the level menu still slides in goes unheard (and its entry comes again).
  await waitFor('the main menu again', async () => {
    await page.evaluate(() => history.state && history.state.tarnhold && history.back());
    for (let i = 0; i < 10; i++) {
      if (await onScreen('MainMenu/Panel/Play')) return true;
      await page.waitForTimeout(100);
    }
    return false;
  });
  await framesGoOn('stepping back');
  assert.strictEqual(await page.evaluate(() => history.state && history.state.tarnhold), 1);

  await playLevel();
  await page.evaluate(() => history.back());
  await waitFor('the paused level', async () => (await gameMode()) === 'Paused');
  const quitPath = 'MenuInGame/In-Game Menu/Pause Panel/Quit';
  await waitFor('QUIT on the pause screen', () => onScreen(quitPath));
  await tapUntil(quitPath, async () => (await state()).scene === 1);
  await framesGoOn('QUIT');
  await mainMenu();
});

test('the back gesture on the title screen leaves the page, every time', async () => {
  for (let round = 0; round < 2; round++) {
    await page.goto('about:blank');
    await openGame();
    await page.locator('#play').tap();  // the gesture that arms the back gesture
    await mainMenu();
    if (round === 0) {
      // The Escape key is not a way out of a page: the game goes on.
      await page.keyboard.press('Escape');
      await framesGoOn('Escape on the title screen');
      assert.strictEqual((await state()).scene, 1);
    }
    // A back while the menu still slides in is not yet the title's (it is
    // heard as a step back, and the entry comes again).
    await waitFor('the page left', async () => {
      if (page.url() === 'about:blank') return true;
      await page.evaluate(() => history.state && history.state.tarnhold && history.back());
      await page.waitForTimeout(500);
      return page.url() === 'about:blank';
    });
  }
});

test('a hidden page suspends the sound and pauses the level until the player resumes', async () => {
  await playLevel();
  const audioState = () => page.evaluate(() => Module.thAudio.ctx.state);
  await waitFor('running sound', async () => (await audioState()) === 'running');
  const show = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
    Object.defineProperty(document, 'hidden', { value: h, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await show(true);
  assert.strictEqual(await gameMode(), 'Paused');
  await waitFor('suspended sound', async () => (await audioState()) === 'suspended');
  await show(false);
  await waitFor('sound again', async () => (await audioState()) === 'running');
  const samples = await page.evaluate(() => Module.thAudio.samples);
  await waitFor('mixed sound again', async () => (await page.evaluate(() => Module.thAudio.samples)) > samples);
  assert.strictEqual(await gameMode(), 'Paused', 'the player resumes the level, not the page');
});

test('a lost WebGL context comes back with its picture; the level stays paused', async () => {
  await page.evaluate(() => history.back());  // resume
  await waitFor('the level in play', async () => (await gameMode()) === 'Playing');
  assert.ok((await colours()) > 5, 'the level is drawn');
  await page.evaluate(() => {
    window.thLose = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
    window.thLose.loseContext();
  });
  await waitFor('the lost context', async () => (await state()).suspended);
  assert.strictEqual(await gameMode(), 'Paused', 'the level pauses while there is no picture');
  await page.evaluate(() => window.thLose.restoreContext());
  await waitFor('the restored context', async () => !(await state()).suspended);
  await framesGoOn('the restored context');
  await waitFor('the picture back', async () => (await colours()) > 5);
  await page.locator('#canvas').screenshot({ path: path.join(shots, 'context-restored.png') });
  assert.strictEqual(await gameMode(), 'Paused', 'the player resumes the level');
});

test('no console errors and no deprecated browser features', () => {
  assert.deepStrictEqual(consoleErrors, []);
  assert.deepStrictEqual(deprecations, []);
});
