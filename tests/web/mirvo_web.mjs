// Drives the browser build of Mirvo in Debian's Chromium through the DevTools protocol:
// a static server on 127.0.0.1, the page, its mouse and keyboard, the canvas's pixels, and
// the headless runner's pictures of the same steps to hold them against.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

export const webDir = process.env.MIRVO_WEB_DIR;
export const mirvo = process.env.MIRVO_BINARY;
export const mirvoData = process.env.MIRVO_DATA_BINARY;
export const chromiumPath = process.env.MIRVO_CHROMIUM || '/usr/bin/chromium';

// [SECTION] The static site

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.png': 'image/png', '.webmanifest': 'application/manifest+json'};

// A static server for a folder at `prefix` (the prefix's own address gives index.html); it
// notes every path asked for, so that a test can tell what reached the network. `url` is
// the address of `page`, `base` that of the folder.
export async function serve(root, {prefix = '/', page = 'mirvo.html'} = {}) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    requests.push(pathname);
    if (!pathname.startsWith(prefix)) {
      res.writeHead(404).end();
      return;
    }
    const rel = pathname.substring(prefix.length) || 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
      res.end(data);
    });
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}${prefix}`;
  return {server, requests, base, url: base + page};
}

export async function launch() {
  // Chromium's sandbox does not run as root; a container's small /dev/shm is not used.
  const args = ['--disable-dev-shm-usage'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({executablePath: chromiumPath, args});
}

// [SECTION] The page

export class MirvoPage {
  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on('pageerror', e => this.errors.push(e.message));
  }

  async open(url) {
    await this.page.goto(url);
    await this.started();
  }

  // Until the program runs and waits, or the page has said why it does not; the page's
  // word on the storage (a context of a test is a private window) is put away.
  async started() {
    await this.page.waitForFunction(() => document.body.dataset.state !== 'loading', null, {timeout: 30000});
    if (await this.state() !== 'running') return;
    await this.quiet();
    await this.page.waitForFunction(() => !MirvoPage.askPersistence || MirvoPage.storageKept !== undefined);
    await this.page.evaluate(() => {
      if (/may not keep/.test(document.getElementById('message').textContent)) MirvoPage.message('', false);
    });
  }

  state() {
    return this.page.evaluate(() => document.body.dataset.state);
  }

  message() {
    return this.page.evaluate(() => (document.getElementById('message-text') || document.getElementById('message')).textContent);
  }

  // Until a message shows that matches `re`; its text.
  async messageMatching(re) {
    await this.page.waitForFunction(source => new RegExp(source).test(
                                        (document.getElementById('message-text') || document.getElementById('message')).textContent),
                                    re.source, {timeout: 20000});
    return this.message();
  }

  // Until the program waits for its user and the screen shows everything drawn.
  async quiet() {
    await this.page.waitForFunction(() => window.MirvoPage && MirvoPage.quiet, null, {timeout: 20000});
  }

  // A screen point as a point of the browser's window.
  async client(x, y) {
    const r = await this.page.evaluate(() => {
      const b = document.getElementById('screen').getBoundingClientRect();
      return {left: b.left, top: b.top, width: b.width, height: b.height};
    });
    return {x: r.left + (x + 0.5) * r.width / 640, y: r.top + (y + 0.5) * r.height / 480};
  }

  async click(x, y) {
    const p = await this.client(x, y);
    await this.page.mouse.click(p.x, p.y);
    await this.quiet();
  }

  async move(x, y) {
    const p = await this.client(x, y);
    await this.page.mouse.move(p.x, p.y);
    await this.quiet();
  }

  // Where the program says to act, by the headless runner's rules: [x, y, viaTitle, tx, ty].
  async target(fn, args) {
    const r = await this.page.evaluate(([f, a]) => {
      const out = _malloc(20);
      const ok = MirvoPage.call(f, [...a, out]);
      const t = Array.from({length: 5}, (_, i) => HEAP32[(out >> 2) + i]);
      _free(out);
      return ok ? t : MirvoPage.call('mirvo_answer', [], true);
    }, [fn, args]);
    if (typeof r === 'string') throw new Error(`${args.join(' ')}: ${r}`);
    return r;
  }

  // A menu item: onto the title, and once its drop-down is down, onto the item and click.
  async act(t) {
    if (t[2]) {
      await this.move(t[3], t[4]);
      await this.move(t[0], t[1]);
    }
    await this.click(t[0], t[1]);
  }

  async menu(title, item) {
    await this.act(await this.target('mirvo_menu_target', [title, item]));
  }

  desk(entry) {
    return this.menu('', entry);
  }

  async clickObject(role, object) {
    await this.act(await this.target('mirvo_object_target', [role, object]));
  }

  formShown() {
    return this.page.evaluate(() => MirvoPage.call('mirvo_form_shown', [], true));
  }

  // Typing as on a Danish keyboard: each character a key down and up at the key that
  // types it there.
  async type(text) {
    const cdp = await this.cdp();
    for (const ch of text) {
      const code = danishCode(ch);
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key: ch, code, text: ch, unmodifiedText: ch});
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: ch, code});
    }
    await this.quiet();
  }

  async key(name) {
    const keys = {Return: ['Enter', 'Enter', 13], Escape: ['Escape', 'Escape', 27], Tab: ['Tab', 'Tab', 9]};
    const [key, code, vk] = keys[name];
    const cdp = await this.cdp();
    await cdp.send('Input.dispatchKeyEvent',
                   {type: 'rawKeyDown', key, code, windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk});
    await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key, code, windowsVirtualKeyCode: vk});
    await this.quiet();
  }

  async cdp() {
    if (!this.session) this.session = await this.page.context().newCDPSession(this.page);
    return this.session;
  }

  // The canvas as 640 x 480 RGB bytes.
  async pixels() {
    const data = await this.page.evaluate(() => {
      // The screen as the program drew it, before the page scales it to its view.
      const ctx = MirvoPage.sourceCtx || document.getElementById('screen').getContext('2d');
      const rgba = ctx.getImageData(0, 0, 640, 480).data;
      let s = '';
      for (let i = 0; i < rgba.length; i += 4)
        s += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
      return btoa(s);
    });
    return Buffer.from(data, 'base64');
  }
}

const danishCodes = {' ': 'Space', 'æ': 'Semicolon', 'ø': 'Quote', 'å': 'BracketLeft', ',': 'Comma',
                     '.': 'Period', '-': 'Slash', '+': 'Minus'};

export function danishCode(ch) {
  const lower = ch.toLowerCase();
  if (lower >= 'a' && lower <= 'z') return 'Key' + lower.toUpperCase();
  if (ch >= '0' && ch <= '9') return 'Digit' + ch;
  return danishCodes[lower] || '';
}

// [SECTION] The headless runner's pictures

// A palette PNG as the headless runner writes it, as 640 x 480 RGB bytes.
export function readPng(file) {
  const b = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, depth = 0, type = 0, palette = null;
  const idat = [];
  while (at < b.length) {
    const len = b.readUInt32BE(at), kind = b.toString('latin1', at + 4, at + 8);
    const body = b.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
    } else if (kind === 'PLTE') {
      palette = body;
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    at += 12 + len;
  }
  if (type !== 3 || depth !== 8) throw new Error(`${file}: not an 8-bit palette PNG`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(width * height * 3);
  const prev = Buffer.alloc(width), row = Buffer.alloc(width);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (width + 1)];
    for (let x = 0; x < width; x++) {
      const v = raw[y * (width + 1) + 1 + x], a = x ? row[x - 1] : 0, up = prev[x], c = x ? prev[x - 1] : 0;
      let r = v;
      if (f === 1) r = v + a;
      else if (f === 2) r = v + up;
      else if (f === 3) r = v + ((a + up) >> 1);
      else if (f === 4) {
        const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
        r = v + (pa <= pb && pa <= pc ? a : pb <= pc ? up : c);
      }
      row[x] = r & 255;
    }
    for (let x = 0; x < width; x++) palette.copy(out, (y * width + x) * 3, row[x] * 3, row[x] * 3 + 3);
    row.copy(prev);
  }
  return {width, height, rgb: out};
}

// Pixels that differ between two 640 x 480 RGB pictures.
export function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < 640 * 480 * 3; i += 3)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
  return n;
}

// [SECTION] Folders and programs

export function tempDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'mirvo-web-'));
}

export function makeDrive(dir) {
  fs.mkdirSync(path.join(dir, 'ZODIREDE', 'KARTOTEK'), {recursive: true});
  fs.mkdirSync(path.join(dir, 'ZODIREDE', 'AGENDAS'), {recursive: true});
  return dir;
}

export function run(argv, options = {}) {
  const r = spawnSync(argv[0], argv.slice(1), {encoding: 'utf8', timeout: 120000, ...options});
  return {status: r.status, out: r.stdout || '', err: (r.stderr || '') + (r.error ? String(r.error) : '')};
}
