// A game played in the browser and replayed natively: the web build plays
// level 1 (the bot, on the page's own clock) and posts the finished game to
// a real game service; the record the post carries, replayed by the native
// game (`tarnhold --headless --replay`) from a fresh start, ends in the same
// score, wave, taps and hits. Needs scripts/build-web first; run with
// `node --test tests/web/`.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { launchBrowser, assertBuilt, startFileServer, startService, stopService, gameBinary } = require('./support');

let server, origin, browser, service;

before(async () => {
  assertBuilt();
  ({ child: server, origin } = await startFileServer());
  browser = await launchBrowser();
  // The largest record (256 KiB of gzip, as base64 in a form) fits the body.
  service = await startService(origin, ['--max-body', '1048576']);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
  await stopService(service);
});

async function waitFor(page, what, check, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    const v = await check();
    if (v) return v;
    await page.waitForTimeout(200);
  }
  throw new Error(`timed out waiting for ${what}`);
}

test('level 1 played in the browser posts its record, and the native game replays it to the same tally', async () => {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true
  });
  const page = await context.newPage();
  const posts = [];
  page.on('response', async (r) => {
    if (r.request().method() === 'POST' && r.url().endsWith('/corvaneGame')) {
      posts.push({ status: r.status(), body: r.request().postData() || '' });
    }
  });
  const args = ['--set', `service.baseUrl=${service.url}`, '--scene', '2', '--autoplay=0.9', '--seed', '7'];
  await page.goto(`${origin}/?args=${encodeURIComponent(args.join(' '))}`);
  await page.waitForFunction(() => window.tarnholdStarted === true, null, { timeout: 60000 });
  const gate = page.locator('#play');
  if (await gate.isVisible()) await gate.tap();
  const posted = await waitFor(page, 'the finished game taken by the service', () => posts.find((p) => p.status === 200),
                               300);
  const screen = await page.evaluate(() => [canvas.width, canvas.height]);
  await context.close();
  assert.match(service.log, /POST \/service\/corvaneGame 200/);

  const form = new URLSearchParams(posted.body);
  const record = form.get('record');
  assert.ok(record, 'the post carries a record');
  assert.match(record, /^[A-Za-z0-9+/]+={0,2}$/, 'standard base64, padded');
  const text = zlib.gunzipSync(Buffer.from(record, 'base64')).toString('utf8');
  const lines = text.split('\n').filter(Boolean);
  const header = JSON.parse(lines[0]);
  assert.strictEqual(header['tarnhold-record'], 1);
  assert.strictEqual(header.scene, 2);
  assert.strictEqual(header.seed, 7, 'the run\'s first level keeps the run\'s seed');
  assert.deepStrictEqual(header.screen, screen, 'the taps\' screen');
  assert.ok(lines.length > 600, `the whole game, frame by frame (${lines.length - 1} frames)`);

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnhold-web-record-'));
  try {
    const file = path.join(dir, 'level1.jsonl');
    fs.writeFileSync(file, text);
    // Nothing answers at port 9: the replayed game stays in its outbox.
    execFileSync(gameBinary(), ['--headless', '--replay', file, '--save-dir', path.join(dir, 'save'),
                                '--set', 'service.baseUrl=http://127.0.0.1:9'], { stdio: 'ignore', timeout: 300000 });
    const outbox = fs.readFileSync(path.join(dir, 'save', 'Outbox.jsonl'), 'utf8').split('\n').filter(Boolean);
    assert.strictEqual(outbox.length, 1, 'the replay finished the one game');
    const replayed = JSON.parse(outbox[0]);
    for (const field of ['level', 'score', 'wave', 'taps', 'hits', 'bonus', 'final_score']) {
      assert.strictEqual(replayed[field], form.get(field), `${field}: the browser posted ${form.get(field)}`);
    }
    assert.strictEqual(replayed.record, record, 'the replay recorded the same game');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
