// A small static file server for the web build, on loopback only, serving
// it as the game service's --site does:
//   node web/serve.js ROOT [PORT]      (PORT 0 or none: the system picks one)
// Prints "serving ROOT at http://127.0.0.1:PORT/" once listening. Paths never
// leave ROOT. A file F is sent as its precompressed sibling F.br or F.gz when
// the request's Accept-Encoding takes it. Names that carry their content's
// hash ("name.<8 to 20 lowercase hex>.ext") are cached for a year
// (immutable); the rest are revalidated each time (no-cache, a strong ETag,
// 304 when it matches). scripts/serve-web serves the site with the game
// service instead (tarnhold-service --site); this one is for the browser
// tests and the bench:
//   TARNHOLD_FAKE_SERVICE=1    /api/* answers like an empty game service;
//   TARNHOLD_LOG_REQUESTS=1    each answer is logged on stdout:
//                              "sent GET /path STATUS BODY-BYTES ENCODING";
//   TARNHOLD_DELAY_MS=N        every answer waits N ms (a slow server).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 0);
const fakeService = process.env.TARNHOLD_FAKE_SERVICE === '1';
const logRequests = process.env.TARNHOLD_LOG_REQUESTS === '1';
const delayMs = Number(process.env.TARNHOLD_DELAY_MS || 0);
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.pack': 'application/octet-stream', '.png': 'image/png',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json'
};
const hashedName = /\.[0-9a-f]{8,20}\.[A-Za-z0-9]+$/;

function serviceReply(name) {
  switch (name) {
    case 'gameData': return { data: [] };
    case 'hints': return { hints: [] };
    case 'username': return { username: '' };
    default: return { ok: true };
  }
}

// Strong ETags by file and modification time: a hash of the bytes sent.
const etags = new Map();
function etagOf(file, st) {
  const key = `${file}:${st.mtimeMs}:${st.size}`;
  let tag = etags.get(key);
  if (!tag) {
    tag = '"' + crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex').slice(0, 24) + '"';
    etags.set(key, tag);
  }
  return tag;
}

function send(req, res, status, headers, body) {
  res.writeHead(status, headers);
  if (req.method === 'HEAD' || body === undefined) res.end();
  else if (typeof body === 'string' || Buffer.isBuffer(body)) res.end(body);
  else body.pipe(res);
  if (logRequests) {
    const bytes = req.method === 'HEAD' || body === undefined ? 0 : Number(headers['Content-Length'] || 0);
    console.log(`sent ${req.method} ${req.url.split('?')[0]} ${status} ${bytes} ${headers['Content-Encoding'] || '-'}`);
  }
}

function json(req, res, value) {
  req.resume();
  const body = JSON.stringify(value);
  send(req, res, 200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) }, body);
}

// The file to send for `file` and the request's Accept-Encoding.
function variant(file, accept) {
  const takes = (coding) => new RegExp(`(^|[\\s,])${coding}(\\s*;\\s*q=(1|0?\\.\\d*[1-9]))?\\s*(,|$)`).test(accept);
  for (const [coding, ext] of [['br', '.br'], ['gzip', '.gz']]) {
    if (takes(coding) && fs.existsSync(file + ext)) return { file: file + ext, coding };
  }
  return { file, coding: null };
}

function serveFile(req, res, url) {
  let rel;
  try {
    rel = decodeURIComponent(url.pathname);
  } catch (e) {
    return send(req, res, 400, { 'Content-Type': 'text/plain' }, 'bad path');
  }
  if (rel.endsWith('/')) rel += 'index.html';
  const file = path.join(root, path.normalize(rel));
  if (file !== root && !file.startsWith(root + path.sep)) {
    return send(req, res, 403, { 'Content-Type': 'text/plain' }, 'outside the site');
  }
  fs.stat(file, (err, st) => {
    if (err || !st.isFile()) return send(req, res, 404, { 'Content-Type': 'text/plain' }, 'not found');
    const chosen = variant(file, String(req.headers['accept-encoding'] || ''));
    const cst = chosen.file === file ? st : fs.statSync(chosen.file);
    const headers = {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Vary': 'Accept-Encoding'
    };
    if (chosen.coding) headers['Content-Encoding'] = chosen.coding;
    if (hashedName.test(path.basename(file))) {
      headers['Cache-Control'] = 'public, max-age=31536000, immutable';
    } else {
      headers['Cache-Control'] = 'no-cache';
      headers['ETag'] = etagOf(chosen.file, cst);
      const asked = String(req.headers['if-none-match'] || '').split(',').map((t) => t.trim());
      if (asked.includes(headers['ETag']) || asked.includes('*')) return send(req, res, 304, headers);
    }
    headers['Content-Length'] = cst.size;
    send(req, res, 200, headers, req.method === 'HEAD' ? undefined : fs.createReadStream(chosen.file));
  });
}

const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://localhost');
  const answer = () => {
    if (fakeService && url.pathname.startsWith('/api/')) return json(req, res, serviceReply(url.pathname.slice(5)));
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      req.resume();
      return send(req, res, 405, { 'Content-Type': 'text/plain', 'Allow': 'GET, HEAD' }, 'only GET and HEAD');
    }
    serveFile(req, res, url);
  };
  if (delayMs > 0) setTimeout(answer, delayMs); else answer();
});

server.listen(port, '127.0.0.1', () => {
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/`);
});
process.on('SIGTERM', () => {
  server.close(() => process.exit(0));
  server.closeAllConnections();
});
