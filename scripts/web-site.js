// Puts the web build's site together (scripts/build-web runs it):
//   node scripts/web-site.js GENERATED WASM-DIR OUT
// GENERATED is a native build's generated/ folder, WASM-DIR holds the
// linked tarnhold.js and tarnhold.wasm, OUT is the site (emptied first).
//
// What the site holds:
// - the program: tarnhold.<hash>.js (the first package's loader in front of
//   the toolchain's script) and tarnhold-<n>.<hash>.wasm (the WebAssembly in
//   parts of at most 512 KiB);
// - the first package, tarnhold.<hash>.data: the data files (data/ at /data,
//   the generated manifests and animation sets at /gen; not the scenes
//   outside the build lists nor the samples), the fonts cut to the characters
//   the game can show, and the pictures and sounds the first scene (the
//   studio intro) names: all the first frame needs;
// - packs/<name>.<hash>.pack: every other picture and sound, in the order
//   the player needs them: what the next scene of the build list names that
//   no earlier pack holds, scene by scene, each scene's in two: what it
//   waits for (<scene>), then what may arrive while it plays (<scene>-late);
//   what the menu and level 1 wait for before the rest of both, and what no
//   scene names (looked up by code) after the menu's. Each pack is its
//   files back to back; the list of packs with their files, lengths and
//   notes (a picture's size, "late") is /web/packs.json in the first
//   package, for the page (web/index.html) to write them where they belong
//   and tell the game;
// - index.html (the names above filled in), sw.js (the build's fingerprint
//   and file list), the app manifest and icons (hashed names);
// - beside every file that compresses, F.gz and F.br.
// Pictures are quantised to a palette (pngquant) where that keeps them
// within a small error (see quantised); a quantised picture is kept in
// OUT/../web-cache by the source's hash, so a build with the same art does
// not do it again.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const zlib = require('node:zlib');
const os = require('node:os');
const { execFileSync, execFile } = require('node:child_process');

const repo = path.resolve(__dirname, '..');
const [genDir, wasmDir, out] = process.argv.slice(2).map((p) => path.resolve(p));
if (!genDir || !wasmDir || !out) {
  console.error('usage: node scripts/web-site.js GENERATED WASM-DIR OUT');
  process.exit(2);
}
const dataDir = path.join(repo, 'data');
const fontDir = '/usr/share/fonts/truetype/dejavu';
const fonts = ['DejaVuSans.ttf', 'DejaVuSans-Bold.ttf'];
// Printable ASCII and Latin-1 (what a typed name may hold) and the
// punctuation texts use.
const fontUnicodes = 'U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201E,U+2022,U+2026,U+20AC,U+FFFD';
const cacheDir = path.join(path.dirname(out), 'web-cache');
const packLimit = 400 * 1024;  // bytes of files a pack holds at most (a file larger than this is a pack of its own)

const hash = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const hashedName = (name, bytes) => {
  const ext = path.extname(name);
  return `${name.slice(0, -ext.length)}.${hash(bytes).slice(0, 12)}${ext}`;
};
function walk(dir, base = dir, list = []) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) walk(p, base, list); else list.push(path.relative(base, p));
  }
  return list;
}

// Runs `jobs` (functions returning promises) a few at a time.
async function parallel(jobs, width = Math.max(1, Math.min(6, os.cpus().length))) {
  let next = 0;
  const worker = async () => { while (next < jobs.length) await jobs[next++](); };
  await Promise.all(Array.from({ length: width }, worker));
}

// The smallest of the picture quantised to 64 colours and to 256 (pngquant),
// each only where it stays within pngquant's quality floor, and the original.
// Cartoon art with few colours packs smallest in 64 (its palette is a large
// part of a small file), gradients in 256.
const quantising = [['64', '--quality=70-95'], ['256', '--quality=85-100']];
// Pictures of the same content are quantised once: two at a time would
// share their temporary files.
const quantisedBy = new Map();
function quantised(file) {
  const bytes = fs.readFileSync(file);
  const key = hash(bytes);
  if (!quantisedBy.has(key)) quantisedBy.set(key, quantise(file, bytes, path.join(cacheDir, key + '.png')));
  return quantisedBy.get(key);
}
function quantise(file, bytes, kept) {
  if (fs.existsSync(kept)) return Promise.resolve(kept);
  const tries = quantising.map(([colours, quality], i) => new Promise((resolve) => {
    const tmp = `${kept}.${i}.part`;
    execFile('pngquant', [colours, quality, '--speed', '4', '--strip', '--force', '--output', tmp, '--', file],
             () => resolve(fs.existsSync(tmp) ? tmp : null));  // exit 99: too far off
  }));
  return Promise.all(tries).then((made) => {
    let best = null, size = bytes.length;
    for (const m of made.filter(Boolean)) {
      if (fs.statSync(m).size < size) { best = m; size = fs.statSync(m).size; }
    }
    if (best) fs.renameSync(best, kept); else fs.copyFileSync(file, kept);
    for (const m of made.filter(Boolean)) fs.rmSync(m, { force: true });
    return kept;
  });
}

(async () => {
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(path.join(out, 'packs'), { recursive: true });
  fs.mkdirSync(cacheDir, { recursive: true });

  // Every file of the game by its path in the program's file system, and where its bytes are.
  const files = new Map();
  for (const rel of walk(dataDir)) files.set('/data/' + rel, path.join(dataDir, rel));
  const genFiles = walk(genDir).filter((rel) => !rel.startsWith('sprites/app/'));
  // In the walk's order, whatever order the quantising ends in: the same
  // sources make the same packs, names and build stamp.
  for (const rel of genFiles) files.set('/gen/' + rel, null);
  await parallel(genFiles.map((rel) => async () => {
    const src = path.join(genDir, rel);
    files.set('/gen/' + rel, rel.endsWith('.png') ? await quantised(src) : src);
  }));
  for (const name of fonts) {
    const cut = path.join(cacheDir, name);
    // (It says it drops the table of its own maker's name, which the game never reads.)
    execFileSync('pyftsubset', [path.join(fontDir, name), `--unicodes=${fontUnicodes}`, '--layout-features=*',
                                '--no-hinting', '--drop-tables+=FFTM', `--output-file=${cut}`]);
    files.set(`${fontDir}/${name}`, cut);
  }

  // What a scene names, as the game's resource store finds it: every
  // string of its data file and of the data files and animation sets it
  // names, directly or through those ("*.json" is a data file, a string
  // without a dot may be an animation set); strings that are a sprite's
  // name or folder name its picture, a clip's name its sound file.
  const searchPath = ['/data', '/gen'];
  const findData = (rel) => searchPath.map((d) => `${d}/${rel}`).find((p) => files.has(p));
  const readJson = (p) => { try { return JSON.parse(fs.readFileSync(files.get(p), 'utf8')); } catch (e) { return null; } };
  const sprites = new Map(), clips = new Map();
  for (const p of files.keys()) {
    const m = /^(.*)\/(sprites|sounds)\/manifest\.json$/.exec(p);
    if (!m) continue;
    const j = readJson(p);
    for (const e of (j && j[m[2]]) || []) {
      if (!e || typeof e.name !== 'string' || typeof e.file !== 'string') continue;
      const at = files.has(`${m[1]}/${e.file}`) ? `${m[1]}/${e.file}` : findData(e.file);
      const map = m[2] === 'sprites' ? sprites : clips;
      if (at && !map.has(e.name)) map.set(e.name, at);
    }
  }
  const spriteNames = [...sprites.keys()].sort();
  // With `placedOnly`, only the pictures the scene's objects show when it
  // loads: templates are followed where they are placed as objects
  // ({"template": ...}), not where a component names one to make later (a
  // pirate, a crate, the player), and no sounds. That is what a scene
  // waits for; the rest may arrive while it plays (PendingFiles.h).
  function namedBy(scene, placedOnly = false) {
    const named = [], seenFiles = new Set(), seenStrings = new Set(), visited = new Set([scene]);
    const queue = [scene];
    const add = (p) => { if (p && !seenFiles.has(p)) { seenFiles.add(p); named.push(p); } };
    while (queue.length) {
      const p = findData(queue.shift());
      const j = p && readJson(p);
      if (!j) continue;
      const strings = [];
      const collect = (v, key) => {
        if (Array.isArray(v)) v.forEach((x) => collect(x, key));
        else if (v && typeof v === 'object') Object.keys(v).sort().forEach((k) => collect(v[k], k));
        else if (typeof v === 'string' && v && !seenStrings.has(v)) { seenStrings.add(v); strings.push([v, key]); }
      };
      collect(j, null);
      for (const [s, key] of strings) {
        const next = s.endsWith('.json') ? (placedOnly && key !== 'template' ? null : s)
                                         : (s.includes('.') ? null : `animations/${s}.json`);
        if (next && !visited.has(next)) { visited.add(next); queue.push(next); }
        const folder = s.endsWith('/') ? s : s + '/';
        for (const n of spriteNames) if (n === s || n.startsWith(folder)) add(sprites.get(n));
        if (!placedOnly) add(clips.get(s));
      }
    }
    return named;
  }

  // The first package: everything but pictures and sounds, and what the first scene names.
  const media = (p) => /\.(png|ogg|wav)$/.test(p);
  const build = readJson('/data/scenes/build.json').scenes;
  // Data files a player never starts from (scenes outside the build list,
  // the samples' files but their manifests, which the store indexes at the
  // start) come last, with what no scene names.
  const later = (p) => (p.startsWith('/data/scenes/') && !build.includes(p.slice(6)) && !p.endsWith('build.json')) ||
                       (p.startsWith('/data/samples/') && !p.endsWith('/manifest.json'));
  const boot = new Set([...files.keys()].filter((p) => !media(p) && !later(p)));
  for (const p of namedBy(build[0])) boot.add(p);
  // The packs, in the order the player meets the scenes, each scene's in
  // two: what it waits for (what its objects show at its start), then what
  // it may start without ("-late": sounds, music, what it makes while it
  // plays). What the menu waits for and what level 1 does come first, then
  // the rest of both.
  const groups = [];
  const placed = new Set(boot);
  const group = (name, list, late) => {
    const fresh = list.filter((p) => !placed.has(p));
    fresh.forEach((p) => placed.add(p));
    if (fresh.length) groups.push({ name, files: fresh, late });
  };
  const scenes = build.slice(1).map((s) => {
    const all = namedBy(s), start = new Set(namedBy(s, true));
    return { name: path.basename(s, '.json'), all, start: all.filter((p) => start.has(p)) };
  });
  const allNamed = new Set(scenes.flatMap((sc) => sc.all));
  const [menu, level1] = scenes;
  if (menu) group(menu.name, menu.start, false);
  // What code looks up by name (a locked level's button, a pressed button,
  // the pause menu's icons) no scene waits for: it comes with the menu.
  group('common', [...files.keys()].filter((p) => media(p) && !allNamed.has(p) && !p.startsWith('/data/samples/')), true);
  if (level1) group(level1.name, level1.start, false);
  [menu, level1].filter(Boolean).forEach((sc) => group(`${sc.name}-late`, sc.all, true));
  for (const sc of scenes.slice(2)) {
    group(sc.name, sc.start, false);
    group(`${sc.name}-late`, sc.all, true);
  }
  group('rest', [...files.keys()], true);

  // A picture's size from its PNG header, for the store to hand out its
  // sprites before it arrives.
  const pictureSize = (file) => {
    const b = fs.readFileSync(file).subarray(0, 24);
    return b.length === 24 && b.toString('latin1', 12, 16) === 'IHDR' ? `${b.readUInt32BE(16)}x${b.readUInt32BE(20)}` : null;
  };

  const packs = [];
  for (const g of groups) {
    let part = [], bytes = 0, n = 0;
    const flush = () => {
      if (!part.length) return;
      const body = Buffer.concat(part.map((p) => fs.readFileSync(files.get(p))));
      const name = hashedName(`${g.name}${n++ ? '-' + n : ''}.pack`, body);
      fs.writeFileSync(path.join(out, 'packs', name), body);
      // Each file: its path, its length, and what the page tells the game of it (WebFiles.cpp).
      const note = (p) => [p.endsWith('.png') && pictureSize(files.get(p)), g.late && 'late'].filter(Boolean).join('\t');
      packs.push({ url: `packs/${name}`, bytes: body.length,
                   files: part.map((p) => [p, fs.statSync(files.get(p)).size, note(p)]) });
      part = [];
      bytes = 0;
    };
    for (const p of g.files) {
      const size = fs.statSync(files.get(p)).size;
      if (bytes && bytes + size > packLimit) flush();
      part.push(p);
      bytes += size;
    }
    flush();
  }

  // The first package, packed by the toolchain's packager with its loader.
  const stage = path.join(path.dirname(out), 'web-boot');
  fs.rmSync(stage, { recursive: true, force: true });
  for (const p of boot) {
    fs.mkdirSync(path.dirname(stage + p), { recursive: true });
    fs.copyFileSync(files.get(p), stage + p);
  }
  fs.mkdirSync(path.join(stage, 'web'), { recursive: true });
  fs.writeFileSync(path.join(stage, 'web/packs.json'), JSON.stringify({ packs }));
  const packager = '/usr/share/emscripten/tools/file_packager.py';
  const preload = fs.readdirSync(stage).flatMap((top) => ['--preload', `${path.join(stage, top)}@/${top}`]);
  execFileSync('python3', [packager, path.join(stage, 'tarnhold.data'), ...preload,
                           `--js-output=${path.join(stage, 'loader.js')}`], { cwd: stage, stdio: ['ignore', 'ignore', 'pipe'] });
  const data = fs.readFileSync(path.join(stage, 'tarnhold.data'));
  const dataName = hashedName('tarnhold.data', data);
  // The packager's package id is random; the data's hash keeps the loader the same for the same files.
  const loader = fs.readFileSync(path.join(stage, 'loader.js'), 'utf8')
    .replace(/"package_uuid":\s*"[^"]*"/, `"package_uuid": "${hash(data).slice(0, 32)}"`);
  const js = Buffer.from(loader + '\n' + fs.readFileSync(path.join(wasmDir, 'tarnhold.js'), 'utf8'));
  // The WebAssembly in parts of at most 512 KiB, downloaded side by side and put together by the page.
  const wasm = fs.readFileSync(path.join(wasmDir, 'tarnhold.wasm'));
  const wasmParts = [];
  for (let at = 0, n = 1; at < wasm.length; at += 512 * 1024, n++) {
    const part = wasm.subarray(at, Math.min(wasm.length, at + 512 * 1024));
    wasmParts.push({ url: hashedName(`tarnhold-${n}.wasm`, part), bytes: part.length });
    fs.writeFileSync(path.join(out, wasmParts[wasmParts.length - 1].url), part);
  }
  const program = {
    js: { url: hashedName('tarnhold.js', js), bytes: js.length },
    wasm: { parts: wasmParts, bytes: wasm.length },
    data: { url: dataName, bytes: data.length, name: 'tarnhold.data' }
  };
  fs.writeFileSync(path.join(out, program.js.url), js);
  fs.writeFileSync(path.join(out, program.data.url), data);

  // Icons by hashed names too: the page, the manifest and the browser ask for them more than once.
  fs.mkdirSync(path.join(out, 'icons'));
  const renamed = {};
  for (const size of [192, 512]) {
    const bytes = fs.readFileSync(path.join(genDir, `sprites/app/icon_${size}.png`));
    renamed[`icons/icon-${size}.png`] = 'icons/' + hashedName(`icon-${size}.png`, bytes);
    fs.writeFileSync(path.join(out, renamed[`icons/icon-${size}.png`]), bytes);
  }
  const withIcons = (text) => Object.entries(renamed).reduce((t, [from, to]) => t.replaceAll(from, to), text);
  fs.writeFileSync(path.join(out, 'manifest.webmanifest'),
                   withIcons(fs.readFileSync(path.join(repo, 'web/manifest.webmanifest'), 'utf8')));

  // The build's fingerprint names the worker's cache: a new build gets a cache of its own.
  const cached = walk(out).sort();
  const stamp = hash(cached.map((f) => f + ':' + hash(fs.readFileSync(path.join(out, f)))).join('\n') +
                     fs.readFileSync(path.join(repo, 'web/index.html')) + fs.readFileSync(path.join(repo, 'web/sw.js'))).slice(0, 16);
  const siteInfo = { build: stamp, ...program, pageFiles: ['index.html', 'manifest.webmanifest', ...Object.values(renamed)] };
  const page = fs.readFileSync(path.join(repo, 'web/index.html'), 'utf8');
  const marker = 'var site = { build: null };';
  if (!page.includes(marker)) throw new Error(`web/index.html has no "${marker}"`);
  fs.writeFileSync(path.join(out, 'index.html'), withIcons(page.replace(marker, `var site = ${JSON.stringify(siteInfo)};`)));
  const worker = fs.readFileSync(path.join(repo, 'web/sw.js'), 'utf8').replaceAll('@BUILD@', stamp)
    .replace('const FILES = [];', `const FILES = ${JSON.stringify(['index.html', ...cached])};`);
  fs.writeFileSync(path.join(out, 'sw.js'), worker);

  // Precompressed siblings, where they are smaller.
  for (const f of walk(out)) {
    const p = path.join(out, f);
    const raw = fs.readFileSync(p);
    const gz = zlib.gzipSync(raw, { level: 9 });
    if (gz.length < raw.length * 0.97) fs.writeFileSync(p + '.gz', gz);
    else continue;
    execFileSync('brotli', ['-q', '11', '-f', '-o', p + '.br', p]);
    if (fs.statSync(p + '.br').size >= gz.length) fs.rmSync(p + '.br');
  }
  const first = program.js.bytes + program.wasm.bytes + program.data.bytes;
  console.log(`web-site: ${packs.length} packs after a first download of ${(first / 1048576).toFixed(2)} MiB (before compression); build ${stamp}`);
})().catch((e) => { console.error('web-site: ' + (e.stack || e)); process.exit(1); });
