// A small static file server for the web build, on loopback only.
//   node web/serve.js ROOT [PORT]      (PORT 0 or none: the system picks one)
// Prints "serving ROOT at http://127.0.0.1:PORT/" once listening. Files are
// sent with their type and length (the page's loading bar reads it); paths
// never leave ROOT. /service.json tells the page where the game service is
// (TARNHOLD_SERVICE_URL, e.g. http://127.0.0.1:8770/service; {} when unset).
// With TARNHOLD_FAKE_SERVICE=1, /api/* answers like an empty game service
// (for the browser tests).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] || 0);
const fakeService = process.env.TARNHOLD_FAKE_SERVICE === '1';
const serviceUrl = process.env.TARNHOLD_SERVICE_URL || '';
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json'
};

function serviceReply(name) {
  switch (name) {
    case 'gameData': return { data: [] };
    case 'hints': return { hints: [] };
    case 'username': return { username: '' };
    default: return { ok: true };
  }
}

const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://localhost');
  if (fakeService && url.pathname.startsWith('/api/')) {
    req.resume();
    const body = JSON.stringify(serviceReply(url.pathname.slice(5)));
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
    res.end(body);
    return;
  }
  if (url.pathname === '/service.json') {
    req.resume();
    const body = JSON.stringify(serviceUrl ? { baseUrl: serviceUrl } : {});
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body),
                         'Cache-Control': 'no-cache' });
    res.end(body);
    return;
  }
  let rel;
  try {
    rel = decodeURIComponent(url.pathname);
  } catch (e) {
    res.writeHead(400).end('bad path');
    return;
  }
  if (rel.endsWith('/')) rel += 'index.html';
  const file = path.join(root, path.normalize(rel));
  if (file !== root && !file.startsWith(root + path.sep)) {
    res.writeHead(403).end('outside the site');
    return;
  }
  fs.stat(file, (err, st) => {
    if (err || !st.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    res.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': st.size,
      'Cache-Control': 'no-cache'
    });
    if (req.method === 'HEAD') return res.end();
    fs.createReadStream(file).pipe(res);
  });
});

server.listen(port, '127.0.0.1', () => {
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/`);
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
