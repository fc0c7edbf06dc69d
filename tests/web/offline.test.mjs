// The site as an installable app that starts offline, in Debian's Chromium, headless: the
// web app manifest and its icons as Chromium reads them, its installability check, the
// service worker's cache with the context offline, and a rebuilt site taken over at the
// next load and not before (a copy of the site, changed and its worker written anew by
// the build's own script). The site is served under a path of its own, as on any server.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { chromium } from 'playwright-core';

import * as web from './mirvo_web.mjs';

const kClock = '1990-05-17 10:15:00';
const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const kPrefix = '/apps/mirvo/';

// The steps in the headless runner's words; the page does the same.
const addCard = [['desk', '  Redozevu'], ['menu', '  Kort  ', '  Nyt      '], ['type', 'Uden net'], ['key', 'Return']];
const openCards = [['desk', '  Redozevu']];

const quote = s => '"' + s.replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"';
const scriptOf = (ops, shot) =>
  ops.map(([op, ...args]) => (op === 'key' ? `key ${args[0]}` : `${op} ${args.map(quote).join(' ')}`)).join('\n') +
  `\nshot ${shot}\n`;

async function perform(page, ops) {
  for (const [op, ...args] of ops) {
    if (op === 'desk') await page.desk(args[0]);
    else if (op === 'menu') await page.menu(args[0], args[1]);
    else if (op === 'type') await page.type(args[0]);
    else if (op === 'key') await page.key(args[0]);
  }
}

// The site at kPrefix, its folder's address (index.html) with the clock.
async function serveAt(root) {
  const s = await web.serve(root, {prefix: kPrefix, page: ''});
  return {...s, url: s.url + '?clock=' + encodeURIComponent(kClock)};
}

function copySite(to) {
  fs.cpSync(path.resolve(web.webDir), to, {recursive: true});
  return to;
}

// The site's files as its worker lists them.
function workerFiles(site) {
  const text = fs.readFileSync(path.join(site, 'service-worker.js'), 'utf8');
  return [...text.matchAll(/^ {2}\['([^']+)', '([0-9a-f]{64})'\],$/gm)].map(m => m[1]);
}

// What a rebuild does after a file changed: the worker written anew with the site's files.
function rewriteWorker(site) {
  const web_ = path.join(source, 'platform', 'host', 'web');
  const r = web.run([process.env.CMAKE || 'cmake', `-DSITE=${site}`, `-DTEMPLATE=${path.join(web_, 'service_worker.js')}`,
                     '-P', path.join(web_, 'site_worker.cmake')]);
  assert.equal(r.status, 0, r.out + r.err);
}

// The page's service worker active and serving it (the first load's worker claims the page).
async function controlled(page) {
  return page.evaluate(async () => {
    const sw = navigator.serviceWorker;
    const reg = await sw.ready;
    if (!sw.controller) await new Promise(resolve => sw.addEventListener('controllerchange', resolve, {once: true}));
    while (reg.active.state !== 'activated')
      await new Promise(resolve => reg.active.addEventListener('statechange', resolve, {once: true}));
    return reg.active.scriptURL;
  });
}

// The caches of the site's builds (not the worker's notes of which page runs which).
async function cacheContents(page) {
  return page.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys())
      if (!name.endsWith(' pages'))
        out[name] = (await (await caches.open(name)).keys()).map(r => new URL(r.url).pathname).sort();
    return out;
  });
}

// Until fn() in the page is true; the page may load again on the way.
async function until(page, fn, arg, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      if (await page.evaluate(fn, arg)) return;
    } catch (e) {
      if (!/context was destroyed|navigat/i.test(e.message)) throw e;
    }
    if (Date.now() > deadline) throw new Error(`not within ${timeoutMs} ms: ${fn}`);
    await new Promise(resolve => setTimeout(resolve, 100));
  }
}

async function openRunning(page, url) {
  await page.page.goto(url);
  await until(page.page, () => document.body.dataset.state === 'running' && window.MirvoPage && MirvoPage.quiet);
}

const noticeShown = page => page.evaluate(() => {
  const n = document.getElementById('update');
  return n && !n.hidden ? n.textContent : null;
});

const missing = ['MIRVO_WEB_DIR', 'MIRVO_BINARY'].filter(v => !process.env[v]);
const skip = missing.length ? `set ${missing.join(', ')}` : !fs.existsSync(web.chromiumPath) ? 'no Chromium' : false;

describe('the installable site, offline, in Chromium', {skip}, () => {
  let browser, tmp, pictures;
  const servers = [];

  before(async () => {
    tmp = web.tempDir();
    // The headless runner's pictures: a card added, then the card index after a new start.
    pictures = path.join(tmp, 'headless');
    fs.mkdirSync(pictures);
    const drive = web.makeDrive(path.join(tmp, 'headless-C'));
    for (const [name, ops] of [['card-added', addCard], ['card-again', openCards]]) {
      const file = path.join(tmp, name + '.script');
      fs.writeFileSync(file, scriptOf(ops, path.join(pictures, name + '.png')));
      const r = web.run([web.mirvo, '--headless', '--script', file, '--drive', 'C=' + drive, '--clock', kClock]);
      assert.equal(r.status, 0, r.out + r.err);
    }
    browser = await web.launch();
  });

  after(async () => {
    if (browser) await browser.close();
    for (const s of servers) s.server.close();
    if (tmp && !process.env.MIRVO_KEEP) fs.rmSync(tmp, {recursive: true, force: true});
  });

  async function site(name) {
    const s = await serveAt(copySite(path.join(tmp, name)));
    servers.push(s);
    return s;
  }

  function samePicture(got, name) {
    const differ = web.differingPixels(web.readPng(path.join(pictures, name + '.png')).rgb, got);
    assert.equal(differ, 0, `${differ} pixels differ from the headless picture "${name}"`);
  }

  test('the manifest carries its fields, relative to the site, its icons load, and Chromium finds the app installable', async () => {
    const {base, url} = await site('site-manifest');
    // A profile of its own: Chromium installs nothing from an incognito context, which
    // is what the others are.
    const args = ['--disable-dev-shm-usage'];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const context = await chromium.launchPersistentContext(path.join(tmp, 'profile'),
                                                           {executablePath: web.chromiumPath, args});
    const page = new web.MirvoPage(await context.newPage());
    await openRunning(page, url);
    assert.equal(await controlled(page.page), base + 'service-worker.js');

    const cdp = await page.cdp();
    const got = await cdp.send('Page.getAppManifest');
    assert.equal(got.url, base + 'manifest.webmanifest');
    assert.deepEqual(got.errors, []);
    const manifest = JSON.parse(got.data);
    for (const field of ['start_url', 'scope', 'id'])
      assert.equal(new URL(manifest[field], got.url).href, base, field);
    assert.equal(manifest.name, 'Mirvo');
    assert.equal(manifest.short_name, 'Mirvo');
    assert.ok(manifest.description.length > 10);
    assert.equal(manifest.display, 'standalone');
    for (const colour of ['theme_color', 'background_color']) assert.match(manifest[colour], /^#[0-9a-f]{6}$/i, colour);
    const theme = await page.page.evaluate(() => document.querySelector('meta[name="theme-color"]').content);
    assert.equal(theme, manifest.theme_color);
    // Every address in the manifest relative, so that the site works under any path.
    for (const icon of manifest.icons) assert.doesNotMatch(icon.src, /^(\/|[a-z]+:)/, icon.src);

    // Each icon as the browser loads it, at the size it claims.
    const icons = await page.page.evaluate(async ({list, manifestUrl}) => {
      const out = [];
      for (const icon of list) {
        const img = new Image();
        img.src = new URL(icon.src, manifestUrl).href;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.naturalWidth;
        c.height = img.naturalHeight;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const corner = Array.from(g.getImageData(0, 0, 1, 1).data);
        out.push({sizes: icon.sizes, purpose: icon.purpose || 'any', got: `${img.naturalWidth}x${img.naturalHeight}`, corner});
      }
      return out;
    }, {list: manifest.icons, manifestUrl: got.url});
    for (const icon of icons) assert.equal(icon.got, icon.sizes, JSON.stringify(icon));
    const sizes = purpose => icons.filter(i => i.purpose.split(' ').includes(purpose)).map(i => i.sizes);
    assert.ok(sizes('any').includes('192x192') && sizes('any').includes('512x512'), JSON.stringify(icons));
    const maskable = icons.find(i => i.purpose.split(' ').includes('maskable'));
    assert.ok(maskable, 'a maskable icon');
    // A maskable icon fills its square: its corner is the ground, opaque.
    const hex = '#' + maskable.corner.slice(0, 3).map(v => v.toString(16).padStart(2, '0')).join('');
    assert.deepEqual([hex, maskable.corner[3]], [manifest.background_color.toLowerCase(), 255]);

    const check = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(check.installabilityErrors, []);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('offline, a reload starts the desktop from the worker\'s cache with the card added before, the download and the one-tab rule work; data are not kept', async () => {
    const s = await site('site-offline');
    const context = await browser.newContext({acceptDownloads: true});
    const page = new web.MirvoPage(await context.newPage());
    await openRunning(page, s.url);
    await controlled(page.page);
    await perform(page, addCard);
    samePicture(await page.pixels(), 'card-added');
    const [download] = await Promise.all([page.page.waitForEvent('download'), page.page.click('#download')]);
    assert.ok(fs.statSync(await download.path()).size > 0);

    // The cache holds the site's files, as the worker lists them, and nothing else.
    const files = fs.readdirSync(path.join(tmp, 'site-offline')).filter(f => f !== 'service-worker.js').sort();
    assert.ok(files.includes('mirvo.wasm') && files.includes('mirvo-maskable-512.png'), files.join(' '));
    assert.deepEqual(workerFiles(path.join(tmp, 'site-offline')).sort(), files);
    const cached = Object.values(await cacheContents(page.page));
    assert.deepEqual(cached, [files.map(f => kPrefix + f)]);

    // A file that is not the site's (data put beside it on the server) goes to the network
    // each time and is not kept.
    fs.writeFileSync(path.join(tmp, 'site-offline', 'mirvo-data-1990-05-17.zip'), 'PK\x05\x06' + '\0'.repeat(18));
    const fetchData = () => page.page.evaluate(() => fetch('mirvo-data-1990-05-17.zip').then(r => r.status, () => 'failed'));
    assert.deepEqual([await fetchData(), await fetchData()], [200, 200]);
    assert.equal(s.requests.filter(r => r.endsWith('/mirvo-data-1990-05-17.zip')).length, 2);

    await context.setOffline(true);
    const before = s.requests.length;
    await openRunning(page, s.url);
    await perform(page, openCards);
    samePicture(await page.pixels(), 'card-again');
    assert.equal(await fetchData(), 'failed');
    // Offline as online: the data download works, and a second tab is refused.
    const [offlineDownload] = await Promise.all([page.page.waitForEvent('download'), page.page.click('#download')]);
    assert.ok(fs.statSync(await offlineDownload.path()).size > 0);
    const second = new web.MirvoPage(await context.newPage());
    await second.page.goto(s.url);
    await until(second.page, () => document.body.dataset.state === 'refused');
    assert.match(await second.message(), /already open in another tab/);
    await second.page.close();
    // (The browser's own look for a new worker script is not under the context's offline
    // emulation; without a network it fails and changes nothing.)
    assert.deepEqual(s.requests.slice(before).filter(r => !r.endsWith('/service-worker.js')), [],
                     'nothing of the site reached the server');
    assert.deepEqual(Object.values(await cacheContents(page.page)), [files.map(f => kPrefix + f)]);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('a rebuilt site is taken over at the next load and not before: a page that runs keeps its files while another tab loads the new ones; a half-updated one not at all', async () => {
    const s = await site('site-update');
    const dir = path.join(tmp, 'site-update');
    const context = await browser.newContext();
    const page = new web.MirvoPage(await context.newPage());
    await openRunning(page, s.url);
    await controlled(page.page);
    await perform(page, addCard);
    const firstCaches = Object.keys(await cacheContents(page.page));
    assert.equal(firstCaches.length, 1);

    // A rebuild with a changed script.
    fs.appendFileSync(path.join(dir, 'mirvo.js'), '\nwindow.mirvoBuild = 2;\n');
    rewriteWorker(dir);
    await page.page.evaluate(() => { window.firstPage = true; return MirvoOffline.check(); });
    await until(page.page, () => { const n = document.getElementById('update'); return n && !n.hidden; });
    assert.match(await noticeShown(page.page), /new version of Mirvo is ready/);
    // The page goes on as it was: same document, old files, even fetched anew.
    const now = await page.page.evaluate(async () => ({
      first: window.firstPage, build: window.mirvoBuild || 1, state: document.body.dataset.state,
      script: (await (await fetch('mirvo.js')).text()).includes('mirvoBuild'),
    }));
    assert.deepEqual(now, {first: true, build: 1, state: 'running', script: false});
    // Said once: another look finds the same version and says nothing more.
    await page.page.evaluate(() => MirvoOffline.check());
    assert.equal(await page.page.evaluate(() => document.querySelectorAll('#update').length), 1);

    // A second tab loads the new version (and is refused, as the first one runs); the first
    // goes on with the files it started with.
    const second = new web.MirvoPage(await context.newPage());
    await second.page.goto(s.url);
    await until(second.page, () => document.body.dataset.state === 'refused');
    assert.equal(await second.page.evaluate(() => window.mirvoBuild || 1), 2);
    await second.page.close();
    assert.deepEqual(await page.page.evaluate(async () => ({
      first: window.firstPage, state: document.body.dataset.state,
      script: (await (await fetch('mirvo.js')).text()).includes('mirvoBuild'),
    })), {first: true, state: 'running', script: false});

    // The next load: the new version, the data as they were, and only its cache left.
    await openRunning(page, s.url);
    assert.equal(await page.page.evaluate(() => window.mirvoBuild || 1), 2);
    assert.equal(await noticeShown(page.page), null);
    await perform(page, openCards);
    samePicture(await page.pixels(), 'card-again');
    await until(page.page, async () => (await caches.keys()).filter(n => !n.endsWith(' pages')).length === 1);
    const caches = Object.keys(await cacheContents(page.page));
    assert.notDeepEqual(caches, firstCaches);

    // A rebuild whose files on the server are not those its worker lists (a copy cut off
    // half-way): the worker is not installed, and the page keeps the version it has.
    fs.appendFileSync(path.join(dir, 'mirvo.js'), '\nwindow.mirvoBuild = 3;\n');
    rewriteWorker(dir);
    fs.appendFileSync(path.join(dir, 'mirvo.js'), '\nwindow.mirvoBuild = 4;\n');
    const outcome = await page.page.evaluate(async () => {
      const reg = MirvoOffline.registration;
      await reg.update();
      const w = reg.installing || reg.waiting;
      while (w && w.state !== 'redundant' && w.state !== 'installed')
        await new Promise(resolve => w.addEventListener('statechange', resolve, {once: true}));
      return w ? w.state : 'none';
    });
    assert.equal(outcome, 'redundant');
    assert.equal(await noticeShown(page.page), null);
    await openRunning(page, s.url);
    assert.equal(await page.page.evaluate(() => window.mirvoBuild || 1), 2);
    assert.deepEqual(Object.keys(await cacheContents(page.page)), caches);
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});
