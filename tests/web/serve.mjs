// A static server for the built page that answers as a real host would: the right types, and
// the `.br` or `.gz` file made beside each file at build time, with its Content-Encoding, when
// the browser accepts it. A folder without them is compressed on the fly with gzip, as a common
// host does. Used by the benchmark and the page's tests (./play --web serves the page with the
// board server, build/ringshot-board --site).
//
//   node tests/web/serve.mjs [SITE] [PORT] [--lan]      (build/web, 8080)
//
// It answers on this machine only (127.0.0.1) unless --lan asks for every interface, so a phone
// on the same network can play the page.
import { createServer } from 'node:http';
import { networkInterfaces } from 'node:os';
import { readFile, stat } from 'node:fs/promises';
import { gzipSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json',
  '.data': 'application/octet-stream',
};
// Already compressed: sent as they are.
const packed = new Set(['.png']);

async function exists(file) {
  try {
    return (await stat(file)).isFile();
  } catch {
    return false;
  }
}

// Serves `site`. `edit(name, body)` may change a file as it is sent (a new deploy, say); an
// edited file goes out uncompressed, since its `.br`/`.gz` would be stale. `onSent(name,
// encoding, bytes)` hears of each answer.
export function serve({ site, port = 0, host = '127.0.0.1', edit, onSent } = {}) {
  site = path.resolve(site);
  const server = createServer(async (req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      return res.writeHead(400).end();
    }
    const file = path.join(site, name.endsWith('/') ? name + 'index.html' : name);
    if (file !== site && !file.startsWith(site + path.sep)) return res.writeHead(403).end();
    const ext = path.extname(file);
    const headers = {
      'Content-Type': types[ext] || 'application/octet-stream',
      // Always ask: the service worker keeps the offline copy, not the HTTP cache.
      'Cache-Control': 'no-cache',
      'Vary': 'Accept-Encoding',
    };
    const accept = String(req.headers['accept-encoding'] || '');
    const wants = (coding) => accept.split(',').some((part) => {
      const [token, ...params] = part.trim().split(';');
      const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
      return token.trim().toLowerCase() === coding && !(q && Number(q.slice(2)) === 0);
    });
    try {
      let body;
      let encoding = '';
      if (edit) {
        const raw = await readFile(file);
        const edited = edit(path.basename(file), raw);
        if (edited !== raw) body = edited;
      }
      if (!body && !packed.has(ext)) {
        if (wants('br') && await exists(file + '.br')) {
          body = await readFile(file + '.br');
          encoding = 'br';
        } else if (wants('gzip') && await exists(file + '.gz')) {
          body = await readFile(file + '.gz');
          encoding = 'gzip';
        }
      }
      if (!body) {
        body = await readFile(file);
        const prebuilt = await exists(file + '.gz');
        if (!prebuilt && !packed.has(ext) && wants('gzip') && body.length > 256) {
          body = gzipSync(body, { level: 6 });
          encoding = 'gzip';
        }
      }
      if (encoding) headers['Content-Encoding'] = encoding;
      headers['Content-Length'] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
      onSent?.(name, encoding, body.length);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      resolve(server);
    });
  });
}

// Why the server could not start, in one line a player can act on.
export function whyNotServing(error, port) {
  if (error.code === 'EADDRINUSE') {
    const other = port < 65535 ? port + 1 : 8080;
    return `port ${port} is in use (another ./play --web?); stop it, or pick another port: ` +
      `./play --web ${other}`;
  }
  if (error.code === 'EACCES')
    return `port ${port} needs more rights than this user has; pick one above 1023: ./play --web 8080`;
  return `cannot serve on port ${port}: ${error.message}`;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const lan = args.includes('--lan');
  const [siteArg, portArg] = args.filter((a) => a !== '--lan');
  const site = path.resolve(siteArg || 'build/web');
  const port = Number(portArg || 8080);
  const fail = (message) => {
    console.error(`ringshot: ${message}`);
    process.exit(1);
  };
  if (!/^\d{1,5}$/.test(portArg || '8080') || port < 1 || port > 65535)
    fail(`the port must be a whole number from 1 to 65535, not "${portArg}"`);
  let server;
  try {
    server = await serve({ site, port, host: lan ? '0.0.0.0' : '127.0.0.1' });
  } catch (error) {
    fail(whyNotServing(error, port));
  }
  const compressed = await exists(path.join(site, 'ringshot.wasm.br'));
  console.log(`Ringshot: http://127.0.0.1:${port}/`);
  if (lan) {
    const addresses = Object.values(networkInterfaces()).flat()
      .filter((a) => a && a.family === 'IPv4' && !a.internal).map((a) => a.address);
    for (const a of addresses) console.log(`  on this network: http://${a}:${port}/`);
    if (!addresses.length) console.log('  (no network address found: is this machine on one?)');
    console.log('  anyone on this network can load the page while this runs; without https a phone');
    console.log('  plays it but keeps no offline copy');
  }
  console.log(`  serving ${site}${compressed ? ' (its .br/.gz files when the browser accepts them)' : ' (gzip on the fly)'}; Ctrl-C stops`);
}
