// What the scripts that drive the live bench in Chromium share: the
// settings they are run with, Playwright, a bench of their own and points
// of its picture on the screen.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { createInterface } from 'node:readline';

// A setting from the environment; `how` says how the script is meant to be run.
export function need(name, how) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (${how})`);
  return value;
}

// playwright-core from the build tree's npm folder (PLAYWRIGHT_CORE).
export function loadPlaywright(how) {
  const moduleDir = need('PLAYWRIGHT_CORE', how);
  if (!existsSync(path.join(moduleDir, 'package.json'))) {
    const build = path.resolve(moduleDir, '..', '..', '..');
    throw new Error(`playwright-core is not installed in ${moduleDir}: run tools/install-browser-test.sh ${build}`);
  }
  return createRequire(path.join(moduleDir, 'package.json'))('./index.js');
}

// `program serve` on a free loopback port: its child, its exit and the
// address it says it listens on.
export function startBench(program, extra = []) {
  const child = spawn(program, ['serve', '--listen', '127.0.0.1:0', ...extra], { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const address = new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).on('line', (line) => {
      const found = line.match(/(http:\/\/127\.0\.0\.1:\d+\/)/);
      if (found) resolve(found[1]);
    });
    child.on('error', reject);
    exited.then(({ code }) => reject(new Error(`${program} serve ended (status ${code}) before it listened`)));
  });
  return { child, exited, address };
}

// SIGTERM, then SIGKILL after `guardMs`; the exit it made.
export async function stopBench(bench, guardMs) {
  if (bench.child.exitCode !== null || bench.child.signalCode !== null) return bench.exited;
  bench.child.kill('SIGTERM');
  const guard = setTimeout(() => bench.child.kill('SIGKILL'), guardMs);
  const result = await bench.exited;
  clearTimeout(guard);
  return result;
}

// A point of the picture (panel pixels, or the gauge's on the one-gauge
// page) as a position on the screen, wherever and however large the page
// shows the picture.
export async function pagePoint(page, point, extent) {
  const box = await page.evaluate(() => {
    const canvas = document.getElementById('panel');
    const r = canvas.getBoundingClientRect();
    return { x: r.left + canvas.clientLeft, y: r.top + canvas.clientTop, width: canvas.clientWidth };
  });
  const k = box.width / extent.width;
  return { x: box.x + (point.x + 0.5) * k, y: box.y + (point.y + 0.5) * k };
}
