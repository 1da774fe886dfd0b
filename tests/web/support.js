// What the browser tests share: where the web build and the screenshots
// are, Chromium started as the tests want it, the page's file server
// (web/serve.js) and a real game service on loopback.
'use strict';
const assert = require('node:assert');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const repo = path.resolve(__dirname, '../..');
const site = process.env.TARNHOLD_WEB_SITE || path.join(repo, 'build-web/site');
const shots = process.env.TARNHOLD_WEB_SHOTS || path.join(repo, 'build-web/test-shots');

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

// Headless Chromium with WebGL on the CPU and no autoplay exemption: sound
// must start from the player's first tap, as on a phone.
function launchBrowser() {
  const args = ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

function assertBuilt(dir = site) {
  assert.ok(fs.existsSync(path.join(dir, 'index.html')), `no web build in ${dir}: run scripts/build-web`);
}

// web/serve.js serving `dir` on a free loopback port; `env` adds its
// settings (TARNHOLD_FAKE_SERVICE=1: a stand-in service under /api).
function startFileServer(env = {}, dir = site) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(repo, 'web/serve.js'), dir, '0'], {
      env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'inherit']
    });
    child.on('error', reject);
    child.stdout.on('data', (chunk) => {
      const m = /at (http:\/\/127\.0\.0\.1:\d+)\//.exec(String(chunk));
      if (m) resolve({ child, origin: m[1] });
    });
  });
}

function serviceBinary() {
  const found = [process.env.TARNHOLD_SERVICE_BIN, 'build-test/tarnhold-service', 'build/tarnhold-service',
                 'build-web/native/tarnhold-service'].filter(Boolean).map((p) => path.resolve(repo, p))
    .find((p) => fs.existsSync(p));
  assert.ok(found, 'no tarnhold-service: build it (scripts/test does) or set TARNHOLD_SERVICE_BIN');
  return found;
}

// tarnhold-service on a free loopback port with a temporary SQLite file,
// allowing the page `allowOrigin` (and taking the options `extraArgs`); its
// log (stderr) is kept in `log`.
function startService(allowOrigin, extraArgs = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnhold-web-service-'));
  const child = spawn(serviceBinary(), ['--listen', '127.0.0.1:0', '--db', `sqlite:${path.join(dir, 'service.sqlite3')}`,
                                        '--allow-origin', allowOrigin, ...extraArgs],
                      { stdio: ['ignore', 'ignore', 'pipe'] });
  const service = { child, dir, log: '', url: null };
  return new Promise((resolve, reject) => {
    child.on('error', reject);
    child.on('exit', (code) => { if (!service.url) reject(new Error(`the service stopped (${code}): ${service.log}`)); });
    child.stderr.on('data', (chunk) => {
      service.log += String(chunk);
      const m = /(http:\/\/127\.0\.0\.1:\d+\/service)/.exec(service.log);
      if (m && !service.url) {
        service.url = m[1];
        resolve(service);
      }
    });
  });
}

async function stopService(service) {
  if (!service) return;
  service.child.kill('SIGTERM');
  await new Promise((resolve) => service.child.exitCode !== null ? resolve() : service.child.on('exit', resolve));
  fs.rmSync(service.dir, { recursive: true, force: true });
}

// The native game program (the web build's own native build first).
function gameBinary() {
  const found = [process.env.TARNHOLD_BIN, 'build-web/native/tarnhold', 'build-test/tarnhold', 'build/tarnhold']
    .filter(Boolean).map((p) => path.resolve(repo, p)).find((p) => fs.existsSync(p));
  assert.ok(found, 'no tarnhold: build it (scripts/build-web does) or set TARNHOLD_BIN');
  return found;
}

module.exports = { repo, site, shots, chromiumPath, launchBrowser, assertBuilt, startFileServer, serviceBinary,
                   startService, stopService, gameBinary };
