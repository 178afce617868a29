// The page's static server (the page's tests and benchmark serve it with it): this machine only
// unless told, and one line of why when it cannot start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { connect } from 'node:net';
import { networkInterfaces } from 'node:os';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const script = path.join(path.dirname(fileURLToPath(import.meta.url)), 'serve.mjs');
const site = mkdtempSync(path.join(tmpdir(), 'ringshot-serve-'));
process.on('exit', () => rmSync(site, { recursive: true, force: true }));

// The server's command line; `ready` when it says it serves.
function start(...args) {
  const child = spawn(process.execPath, [script, site, ...args]);
  let out = '', err = '', serving;
  const ready = new Promise((resolve) => { serving = resolve; });
  child.stdout.on('data', (d) => {
    out += d;
    if (out.includes('Ctrl-C stops')) serving();  // its last line
  });
  child.stderr.on('data', (d) => { err += d; });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return { child, exited, ready, output: () => ({ out, err }) };
}

const reaches = (host, port) => new Promise((resolve) => {
  const socket = connect({ host, port }, () => { socket.destroy(); resolve(true); });
  socket.on('error', () => resolve(false));
});

async function freePort() {
  const server = await serve({ site });
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

test('a port in use, or no port, is one line and a failure', async () => {
  const busy = await serve({ site });
  const port = busy.address().port;
  try {
    for (const [args, line] of [
      [[String(port)], `ringshot: port ${port} is in use (another ./play --web?); stop it, or ` +
        `pick another port: ./play --web ${port + 1}`],
      [['abc'], 'ringshot: the port must be a whole number from 1 to 65535, not "abc"'],
      [['70000'], 'ringshot: the port must be a whole number from 1 to 65535, not "70000"'],
    ]) {
      const run = start(...args);
      assert.equal(await run.exited, 1, args.join(' '));
      assert.deepEqual(run.output(), { out: '', err: line + '\n' });
    }
  } finally {
    busy.close();
  }
});

test('the page is served to this machine only, unless --lan asks for the network', async (t) => {
  const lanAddress = Object.values(networkInterfaces()).flat()
    .find((a) => a && a.family === 'IPv4' && !a.internal)?.address;
  for (const lan of [false, true]) {
    const port = await freePort();
    const run = start(String(port), ...(lan ? ['--lan'] : []));
    await run.ready;
    try {
      assert.ok(await reaches('127.0.0.1', port));
      const { out } = run.output();
      assert.equal(out.includes('on this network'), lan && !!lanAddress, out);
      if (!lanAddress) {
        t.diagnostic('no network address on this machine: only loopback checked');
        continue;
      }
      assert.equal(await reaches(lanAddress, port), lan, `${lanAddress}:${port}`);
      if (lan) assert.ok(out.includes(`http://${lanAddress}:${port}/`), out);
    } finally {
      run.child.kill();
      await run.exited;
    }
  }
});
