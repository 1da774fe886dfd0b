// The web build on every phone shape, in headless Chromium with touch at
// device scale 3: the canvas fills the window, the level HUD's texts and
// buttons lie inside the screen and the safe area the page reports, the HUD's
// pause control pauses, the end-of-level screen and the defence map fit; a
// touch screen on its side asks to be turned (and pauses the level) while a
// mouse-driven window of the same shape plays on; a turn while a panel
// slides in leaves the panel centred. Screenshots go to build-web/test-shots
// (shapes-*.png). Needs scripts/build-web first.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { shots, launchBrowser, assertBuilt, startFileServer } = require('./support');

let server, origin, browser;
const consoleErrors = [];

// A page of its own (fresh storage) as a phone of this shape, or as a
// desktop window driven by a mouse; `safeCss` pads the page's safe-area
// probe as a phone with a notch would.
async function phone(width, height, { touch = true, safeCss = null } = {}) {
  const context = await browser.newContext({
    viewport: { width, height }, deviceScaleFactor: 3, isMobile: touch, hasTouch: touch
  });
  if (safeCss) {
    await context.addInitScript((css) => {
      document.addEventListener('DOMContentLoaded', () => {
        const s = document.createElement('style');
        s.textContent = `#safe { padding: ${css} !important; }`;
        document.head.appendChild(s);
      });
    }, safeCss);
  }
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));
  return { context, page, touch };
}

const state = (p) => p.page.evaluate(() => JSON.parse(UTF8ToString(Module._th_web_state())));
const uiRect = (p, objectPath) =>
  p.page.evaluate((o) => JSON.parse(Module.ccall('th_web_ui_rect', 'string', ['string'], [o])), objectPath);
async function gameMode(p) {
  const gm = await p.page.evaluate(() => JSON.parse(Module.ccall('th_web_component', 'string', ['string'], ['GameManager'])));
  return gm.length ? gm[0].fields.mode : null;
}

async function waitFor(p, what, check, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < end) {
    last = await check();
    if (last) return last;
    await p.page.waitForTimeout(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function open(p, scene) {
  const args = ['--set', `service.baseUrl=${origin}/api`, '--scene', String(scene)];
  await p.page.goto(`${origin}/?nogate&nosw&args=${encodeURIComponent(args.join(' '))}`);
  await p.page.waitForFunction(() => window.tarnholdStarted === true, null, { timeout: 60000 });
  await waitFor(p, 'the first frame', async () => (await state(p)).frames > 0, 60);
  // Started straight in a scene, its pictures come with the packs after the
  // first frame: the captures wait for them.
  await p.page.waitForFunction(() => !window.tarnholdDownloads || window.tarnholdDownloads.done, null,
                               { timeout: 120000, polling: 200 });
}

// The rectangle of a UI object when it lies wholly inside `area` ([l, b, r, t], pixels, y up).
async function inside(p, objectPath, area) {
  const r = await uiRect(p, objectPath);
  const ok = r && r.active && r.min[0] >= area[0] - 0.5 && r.min[1] >= area[1] - 0.5 && r.max[0] <= area[2] + 0.5 &&
             r.max[1] <= area[3] + 0.5;
  return ok ? r : null;
}
async function safeArea(p) {
  const s = await state(p);
  const [l, t, r, b] = s.safeInsets;
  return [l, b, s.screen[0] - r, s.screen[1] - t];
}

async function tapAt(p, x, y) {
  const at = await p.page.evaluate(([px, py]) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left + px * r.width / c.width, y: r.top + (c.height - py) * r.height / c.height };
  }, [x, y]);
  if (p.touch) await p.page.touchscreen.tap(at.x, at.y);
  else await p.page.mouse.click(at.x, at.y);
}
// Taps the middle of a UI object until `done` holds (a tap while a screen
// still fades or slides in may go unheard, as it would for a player).
async function tapUntil(p, objectPath, done, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const r = await inside(p, objectPath, await safeArea(p));
    if (r) await tapAt(p, (r.min[0] + r.max[0]) / 2, (r.min[1] + r.max[1]) / 2);
    for (let i = 0; i < 15; i++) {
      if (await done()) return;
      await p.page.waitForTimeout(100);
    }
  }
  throw new Error(`tapping ${objectPath} had no effect`);
}

// From the intro screen into play, past a tutorial message if one comes.
async function startLevel(p) {
  await tapUntil(p, 'MenuInGame/Intro Menu/Intro Panel/Start', async () => (await gameMode(p)) !== 'Paused');
  await waitFor(p, 'play', async () => {
    const mode = await gameMode(p);
    if (mode === 'Tutorial') {
      const r = await inside(p, 'Tutorial/MessageGUI/Panel/Button Close', await safeArea(p));
      if (r) await tapAt(p, (r.min[0] + r.max[0]) / 2, (r.min[1] + r.max[1]) / 2);
      await p.page.waitForTimeout(400);
    }
    return mode === 'Playing';
  }, 60);
  await p.page.waitForTimeout(800);  // the intro's panel slides away
}

const hudParts = ['MenuInGame/HUD/Top Bar/Level', 'MenuInGame/HUD/Top Bar/Wave', 'MenuInGame/HUD/Top Bar/Score',
                  'MenuInGame/HUD/Top Bar/Time', 'MenuInGame/HUD/Pause', 'MenuInGame/HUD/Left Gun/LeftGunDisplay',
                  'MenuInGame/HUD/Right Gun/RightGunDisplay'];

async function expectHudInside(p, label, parts = hudParts) {
  const area = await safeArea(p);
  for (const part of parts) {
    assert.ok(await inside(p, part, area), `${label}: ${part} lies inside the safe area ${area}: ${JSON.stringify(await uiRect(p, part))}`);
  }
}

// The code that wins a level, typed while a key is held (the cheat reader
// reads text only then).
async function typeWinCode(p) {
  await p.page.keyboard.down('Shift');
  await p.page.keyboard.type('blurgo', { delay: 40 });
  await p.page.keyboard.up('Shift');
}

async function shot(p, name) {
  await p.page.screenshot({ path: path.join(shots, `shapes-${name}.png`) });
}

before(async () => {
  assertBuilt();
  fs.mkdirSync(shots, { recursive: true });
  ({ child: server, origin } = await startFileServer({ TARNHOLD_FAKE_SERVICE: '1' }));
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
});

const portrait = [[360, 640], [360, 800], [390, 844], [412, 915], [768, 1024]];

test('every phone shape upright: the canvas fills it, the HUD, the end screen and the defence map fit', async () => {
  for (const [w, h] of portrait) {
    const label = `${w}x${h}`;
    const p = await phone(w, h);
    try {
      await open(p, 1);
      const box = await p.page.locator('#canvas').boundingBox();
      assert.deepStrictEqual([box.x, box.y, box.width, box.height], [0, 0, w, h], `${label}: the canvas fills the window`);
      const s = await state(p);
      assert.ok(Math.abs(s.screen[0] / s.screen[1] - w / h) < 0.01, `${label}: the game's screen has the window's shape`);
      assert.strictEqual(await p.page.locator('#turn').isVisible(), false, `${label}: no turn screen upright`);
      await waitFor(p, 'the main menu', async () => inside(p, 'MainMenu/Panel/Play', await safeArea(p)));
      await waitFor(p, 'the menu uncovered', async () => {
        const f = await p.page.evaluate(() => JSON.parse(Module.ccall('th_web_component', 'string', ['string'], ['SceneFadeInOut'])));
        return f.length && f[0].fields.sceneReady;
      });
      await p.page.waitForTimeout(800);  // the menu's panel slides in
      await shot(p, `menu-${label}`);

      await open(p, 2);
      await startLevel(p);
      await expectHudInside(p, label);
      await shot(p, `hud-${label}`);
      // The HUD's pause control does what Escape does.
      await tapUntil(p, 'MenuInGame/HUD/Pause', async () => (await gameMode(p)) === 'Paused');
      await waitFor(p, 'the pause menu', async () => inside(p, 'MenuInGame/In-Game Menu/Pause Panel/Resume', await safeArea(p)));
      await tapUntil(p, 'MenuInGame/In-Game Menu/Pause Panel/Resume', async () => (await gameMode(p)) !== 'Paused');
      // The win code: on to the end screen, whose buttons fit.
      await typeWinCode(p);
      await waitFor(p, 'the end screen', async () => (await gameMode(p)) === 'LevelComplete');
      const area = await safeArea(p);
      for (const b of ['Next', 'Restart', 'Menu']) {
        await waitFor(p, `the end screen's ${b}`, () => inside(p, `MenuInGame/Level Complete Menu/Complete Panel/${b}`, area));
      }
      await p.page.waitForTimeout(2500);  // the tally counts up
      await shot(p, `end-${label}`);

      await open(p, 8);
      await startLevel(p);
      await expectHudInside(p, `${label} defence map`, hudParts.filter((part) => !/Gun/.test(part)));  // no cannons there
      for (const b of ['Move Up', 'Move Down', 'Move Left', 'Move Right']) {
        assert.ok(await inside(p, `Move Buttons/${b}`, await safeArea(p)), `${label}: ${b} on the screen`);
      }
      await shot(p, `defence-${label}`);
    } finally {
      await p.context.close();
    }
  }
});

test('a phone with a notch: the page passes its safe area to the game and the HUD keeps clear of it', async () => {
  const p = await phone(390, 844, { safeCss: '47px 0px 34px 0px' });
  try {
    await open(p, 2);
    const s = await state(p);
    const k = s.screen[0] / 390;
    assert.ok(Math.abs(s.safeInsets[1] - 47 * k) < 1 && Math.abs(s.safeInsets[3] - 34 * k) < 1,
              `the insets in screen pixels: ${s.safeInsets}`);
    await startLevel(p);
    await expectHudInside(p, 'notch');
    const level = await uiRect(p, 'MenuInGame/HUD/Top Bar/Level');
    assert.ok(level.max[1] <= s.screen[1] - 47 * k, 'the level text sits below the notch');
    await shot(p, 'hud-390x844-notch');
  } finally {
    await p.context.close();
  }
});

test('a touch screen on its side asks to be turned and pauses; upright again, the sliding panel is centred', async () => {
  const p = await phone(390, 844);
  try {
    await open(p, 2);
    // Turned while the intro panel slides in (0.6 s), and back.
    await p.page.setViewportSize({ width: 844, height: 390 });
    assert.ok(await p.page.locator('#turn').isVisible(), 'the turn screen shows');
    await waitFor(p, 'the game to hear of the turn', async () => (await state(p)).suspended === true);
    const text = await p.page.locator('#turn').innerText();
    assert.match(text, /turn your phone/i);
    await shot(p, 'turn-844x390');
    await p.page.setViewportSize({ width: 390, height: 844 });
    assert.strictEqual(await p.page.locator('#turn').isVisible(), false);
    await waitFor(p, 'the game back in front', async () => (await state(p)).suspended === false);
    await p.page.waitForTimeout(1000);
    const s = await state(p);
    const panel = await uiRect(p, 'MenuInGame/Intro Menu/Intro Panel');
    const centre = [(panel.min[0] + panel.max[0]) / 2, (panel.min[1] + panel.max[1]) / 2];
    assert.ok(Math.abs(centre[0] - s.screen[0] / 2) <= 1 && Math.abs(centre[1] - s.screen[1] / 2) <= 1,
              `the intro panel is centred on ${s.screen}: ${centre}`);
    // Turned in play: the level pauses.
    await startLevel(p);
    await p.page.setViewportSize({ width: 844, height: 390 });
    await waitFor(p, 'the pause', async () => (await gameMode(p)) === 'Paused');
    await p.page.setViewportSize({ width: 390, height: 844 });
    await waitFor(p, 'the pause menu', async () => inside(p, 'MenuInGame/In-Game Menu/Pause Panel/Resume', await safeArea(p)));
    assert.strictEqual(await gameMode(p), 'Paused', 'the level waits for the player');
  } finally {
    await p.context.close();
  }
});

test('a mouse-driven window on its side plays on, the HUD inside it', async () => {
  const p = await phone(844, 390, { touch: false });
  try {
    await open(p, 2);
    assert.strictEqual(await p.page.locator('#turn').isVisible(), false, 'no turn screen for a mouse');
    await startLevel(p);
    await expectHudInside(p, '844x390 window');
    await shot(p, 'hud-844x390-window');
    await typeWinCode(p);
    await waitFor(p, 'the end screen', async () => (await gameMode(p)) === 'LevelComplete');
    await waitFor(p, 'NEXT', async () => inside(p, 'MenuInGame/Level Complete Menu/Complete Panel/Next', await safeArea(p)));
    await p.page.waitForTimeout(2500);
    await shot(p, 'end-844x390-window');
    await open(p, 8);
    await startLevel(p);
    await shot(p, 'defence-844x390-window');
  } finally {
    await p.context.close();
  }
  assert.deepStrictEqual(consoleErrors, [], 'no console errors');
});
