// The browser build's figures, measured in Debian's Chromium (headless) through the
// DevTools protocol: the size of mirvo.wasm + mirvo.js (gzip -9), the time from page load
// to the desktop (a first visit with and without the service worker, and later loads from
// its cache, online and offline), the page's CPU while Mirvo waits, and a card add through
// the page at 32767 cards (from Return to the program waiting again, the card list drawn;
// wall time and the main thread's work).
//
//   node bench/web/page_bench.mjs [SITE]   (SITE: build/web/site; needs tests/web's npm ci)
//
// Prints min and median of each figure. A benchmark, not a test: it asserts nothing.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const web = await import(path.join(here, '../../tests/web/mirvo_web.mjs'));
const site = path.resolve(process.argv[2] || path.join(here, '../../build/web/site'));

const sorted = a => [...a].sort((x, y) => x - y);
const report = (name, values, unit, digits = 1) => {
  const s = sorted(values);
  console.log(`${name}: min ${s[0].toFixed(digits)} ${unit}, median ${s[Math.floor(s.length / 2)].toFixed(digits)} ${unit} (${s.length} runs)`);
};

// [SECTION] Size
let total = 0;
for (const f of ['mirvo.wasm', 'mirvo.js']) {
  const bytes = fs.readFileSync(path.join(site, f));
  const gz = zlib.gzipSync(bytes, {level: 9}).length;
  total += gz;
  console.log(`${f}: ${bytes.length} bytes, ${gz} gzip`);
}
console.log(`mirvo.wasm + mirvo.js: ${total} bytes gzip (${(total / 1024).toFixed(0)} KiB)`);

const {server, url} = await web.serve(site);
const browser = await web.launch();
try {
  // [SECTION] Page load to the desktop: a fresh profile each time (nothing cached).
  // Interleaved with loads whose service worker is blocked: what the worker's first install
  // (it fetches the site once more) costs the first visit.
  const loads = {allow: [], block: []};
  for (let i = 0; i < 9; i++) {
    for (const serviceWorkers of ['allow', 'block']) {
      const context = await browser.newContext({serviceWorkers});
      const page = new web.MirvoPage(await context.newPage());
      await page.open(url);
      loads[serviceWorkers].push(await page.page.evaluate(() => MirvoPage.desktopAt));
      await context.close();
    }
  }
  report('page load to desktop', loads.allow, 'ms');
  report('page load to desktop, no service worker', loads.block, 'ms');

  // [SECTION] Page load to the desktop from the service worker's cache: one profile, the
  // worker installed by the first load, then loads online and with the network off.
  {
    const context = await browser.newContext();
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    await page.page.evaluate(async () => {
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller)
        await new Promise(r => navigator.serviceWorker.addEventListener('controllerchange', r, {once: true}));
    });
    for (const offline of [false, true]) {
      await context.setOffline(offline);
      const kept = [];
      for (let i = 0; i < 9; i++) {
        await page.open(url);
        kept.push(await page.page.evaluate(() => MirvoPage.desktopAt));
      }
      report(`page load to desktop from the worker's cache${offline ? ', offline' : ''}`, kept, 'ms');
    }
    await context.close();
  }

  // [SECTION] Idle CPU: the main thread's task time while the calendar waits for its user.
  {
    const context = await browser.newContext();
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    await page.desk('Duzaveze');
    const cdp = await page.cdp();
    await cdp.send('Performance.enable');
    const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find(m => m.name === 'TaskDuration').value;
    const shares = [];
    for (let i = 0; i < 5; i++) {
      const t0 = await task(), w0 = Date.now();
      await new Promise(r => setTimeout(r, 10000));
      const t1 = await task(), w1 = Date.now();
      shares.push(100 * (t1 - t0) / ((w1 - w0) / 1000));
    }
    report('idle CPU of the page (calendar open, 10 s windows)', shares, '% of a core', 3);
    await context.close();
  }

  // [SECTION] A card add at 32767 cards: a drive of 32766 cards loaded into a fresh profile.
  const tmp = web.tempDir();
  const drive = path.join(tmp, 'C', 'ZODIREDE', 'KARTOTEK');
  fs.mkdirSync(drive, {recursive: true});
  fs.mkdirSync(path.join(tmp, 'C', 'ZODIREDE', 'AGENDAS'));
  const cards = 32766, ndx = Buffer.alloc((cards + 1) * 33), dta = Buffer.alloc(cards * 217);
  ndx.writeUInt16LE(cards, 0);
  for (let i = 1; i <= cards; i++) {
    ndx.write(`Kort ${String(i).padStart(5, '0')}`, i * 33, 'latin1');
    ndx.writeUInt16LE(i - 1, i * 33 + 31);
  }
  fs.writeFileSync(path.join(drive, 'STANDARD.NDX'), ndx);
  fs.writeFileSync(path.join(drive, 'STANDARD.DTA'), dta);
  const adds = [], syncs = [], work = [];
  for (let i = 0; i < 5; i++) {
    const context = await browser.newContext();
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    await page.page.evaluate(() => { MirvoPage.confirmLoad = () => true; });
    await Promise.all([page.page.waitForNavigation(), page.page.setInputFiles('#folder-input', path.join(tmp, 'C'))]);
    await page.open(page.page.url());
    await page.desk('Redozevu');
    await page.menu('Kort', 'Nyt');
    await page.type('Kort 99999');
    const cdp = await page.cdp();
    await cdp.send('Performance.enable');
    const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find(m => m.name === 'TaskDuration').value;
    const c0 = await task(), t0 = Date.now();
    await page.key('Return');
    adds.push(Date.now() - t0);
    work.push(1000 * (await task() - c0));
    syncs.push(await page.page.evaluate(() => MirvoPage.lastSyncMs));
    await context.close();
  }
  // The wall time includes the program's own timed waits after a dialog; the main thread's
  // task time is the work.
  report('card add through the page at 32767 cards, wall (Return to waiting for the user)', adds, 'ms');
  report('  main-thread work of it (add, drawing, IndexedDB)', work, 'ms');
  report('  of which writing the changed files to IndexedDB', syncs, 'ms');
  fs.rmSync(tmp, {recursive: true, force: true});
} finally {
  await browser.close();
  server.close();
}
