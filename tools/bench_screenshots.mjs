// Pictures of the live bench for the manual, taken in Debian's Chromium
// (headless, driven by Playwright): the demo flight in its climb, paused, on
// a phone, a tablet and a desktop screen (bench-phone.png, bench-tablet.png,
// bench-desktop.png, each the size of its screen in CSS pixels) and the whole
// page on a laptop screen (bench.png), with a few keys and knobs clicked so
// that the log has something to name.
//
// Usage: node tools/bench_screenshots.mjs OUTPUT_DIR (the build's
// `screenshots` target runs it into docs/). Environment: PANELHOST, the
// built program; PLAYWRIGHT_CORE, the npm module's folder; CHROMIUM, the
// browser.
import { mkdirSync } from 'node:fs';
import path from 'node:path';

import { loadPlaywright, need, startBench } from './bench_driver.mjs';

const HOW = "run this through the build's screenshots target";

const GUARD_MS = 30000;
const CLIMB_ROW = '1500';
// The altimeter's marker and baro knobs and the speeds unit's PROG key.
const CLICKS = [
  { gauge: 'qheightind', x: 240, y: 230 },
  { gauge: 'qheightind', x: 38, y: 236 },
  { gauge: 'qcdu', x: 209, y: 273 },
];
const SHOTS = [
  { file: 'bench-phone.png', viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, touch: true },
  { file: 'bench-tablet.png', viewport: { width: 1024, height: 768 }, deviceScaleFactor: 2, touch: true },
  { file: 'bench-desktop.png', viewport: { width: 1920, height: 1080 }, deviceScaleFactor: 2, touch: false },
  { file: 'bench.png', viewport: { width: 1480, height: 900 }, deviceScaleFactor: 1, touch: false, fullPage: true },
];

async function post(url, route, fields) {
  const response = await fetch(new URL(route, url), { method: 'POST', body: new URLSearchParams(fields) });
  if (!response.ok) throw new Error(`${route}: ${response.status} ${await response.text()}`);
}

// The flight paused in its climb, a few clicks in the log.
async function setTheScene(url) {
  await post(url, '/api/flight', { action: 'seek', value: CLIMB_ROW });
  await post(url, '/api/flight', { action: 'pause' });
  for (const click of CLICKS) await post(url, '/api/click', click);
}

async function shoot(browser, url, shot, dir) {
  const context = await browser.newContext({
    viewport: shot.viewport, deviceScaleFactor: shot.deviceScaleFactor, hasTouch: shot.touch, isMobile: shot.touch,
  });
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: GUARD_MS });
  // A picture of a cycle after the page's first state, and the log read.
  const cycle = await page.evaluate(async () => (await (await fetch('/api/state')).json()).cycle);
  await page.waitForFunction((c) => Number(document.getElementById('panel').dataset.cycle) > c, cycle, { timeout: GUARD_MS });
  await page.waitForFunction(() => document.querySelectorAll('#log li').length > 0, null, { timeout: GUARD_MS });
  const file = path.join(dir, shot.file);
  await page.screenshot({ path: file, fullPage: Boolean(shot.fullPage), scale: 'css' });
  console.log(`bench_screenshots: ${file}`);
  await context.close();
}

async function main() {
  const dir = process.argv[2];
  if (!dir) throw new Error('usage: bench_screenshots.mjs OUTPUT_DIR');
  mkdirSync(dir, { recursive: true });
  const { chromium } = loadPlaywright(HOW);
  const bench = startBench(need('PANELHOST', HOW));
  let browser = null;
  try {
    const url = await bench.address;
    await setTheScene(url);
    browser = await chromium.launch({ executablePath: need('CHROMIUM', HOW), headless: true, args: ['--no-sandbox'] });
    for (const shot of SHOTS) await shoot(browser, url, shot, dir);
  } finally {
    if (browser) await browser.close();
    bench.child.kill('SIGTERM');
  }
}

main().catch((error) => {
  console.error(`bench_screenshots: ${error.message}`);
  process.exitCode = 1;
});
