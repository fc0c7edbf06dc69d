// The page as web users expect it, in Debian's Chromium driven with real input (the
// DevTools protocol's mouse, key, touch, text and input-method events, the clipboard):
// nothing typed lost when the tab goes, a desktop that fills the view, a phone with touch,
// the browser's own keys left to it, text without keys and paste, the storage's word, and
// "load data" that checks before it offers and says what it replaces.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import * as web from './mirvo_web.mjs';

const kClock = '1990-05-17 10:15:00';

const missing = ['MIRVO_WEB_DIR', 'MIRVO_BINARY', 'MIRVO_DATA_BINARY'].filter(v => !process.env[v]);
const skip = missing.length ? `set ${missing.join(', ')}` : !fs.existsSync(web.chromiumPath) ? 'no Chromium' : false;

// The cards and days of a drive in a downloaded zip, as mirvo-data reads them.
function driveOf(zip, dir) {
  const out = path.join(dir, 'unpacked');
  fs.rmSync(out, {recursive: true, force: true});
  const unzip = web.run(['python3', '-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', zip, out]);
  assert.equal(unzip.status, 0, unzip.err);
  const drive = path.join(out, 'C');
  const cards = web.run([web.mirvoData, 'cards', 'STANDARD', '--format', 'json', '--drive', drive]);
  const days = web.run([web.mirvoData, 'agenda', 'STANDARD', '--format', 'json', '--drive', drive]);
  return {
    cards: cards.status === 0 ? JSON.parse(cards.out).cards : [],
    days: days.status === 0 ? JSON.parse(days.out).months.flatMap(m => m.days) : [],
  };
}

async function download(page, dir, name) {
  const [d] = await Promise.all([page.page.waitForEvent('download'), page.page.click('#download')]);
  const file = path.join(dir, name);
  await d.saveAs(file);
  return file;
}

// A zip of named files written by Python's zipfile, names as given.
function zipOf(file, members) {
  const script = 'import sys, json, zipfile\n' +
                 'z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)\n' +
                 'for name, size, fill in json.loads(sys.argv[2]):\n' +
                 '    z.writestr(zipfile.ZipInfo(name), bytes([fill]) * size if fill >= 0 else __import__("os").urandom(size))\n' +
                 'z.close()\n';
  const r = web.run(['python3', '-c', script, file, JSON.stringify(members)]);
  assert.equal(r.status, 0, r.err);
  return file;
}

async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', {type, touchPoints: points.map((p, id) => ({x: p.x, y: p.y, id}))});
}

describe('the page as web users expect it', {skip}, () => {
  let server, url, browser, tmp;

  before(async () => {
    tmp = web.tempDir();
    ({server, url} = await web.serve(path.resolve(web.webDir)));
    url += '?clock=' + encodeURIComponent(kClock);
    browser = await web.launch();
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
    if (tmp && !process.env.MIRVO_KEEP) fs.rmSync(tmp, {recursive: true, force: true});
  });

  test('nothing typed is lost: a line typed, then a reload at once; a day page typed, then the tab closed at once; a download right after Return', async () => {
    const context = await browser.newContext({acceptDownloads: true});
    let page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    await page.desk('  Redozevu');
    await page.menu('  Kort  ', '  Nyt      ');
    await page.type('Ærø Ålborg');
    await page.key('Return');
    await page.clickObject('card-window-form', 29);
    await page.type('Æblevej 1'); // the line is not left
    await page.page.reload();
    await page.started();
    assert.deepEqual(driveOf(await download(page, tmp, 'reload.zip'), tmp).cards.map(c => c.lines[0]), ['Æblevej 1']);

    // An open day page with two lines typed, the second not left; the tab closed.
    await page.desk('  Duzaveze');
    await page.clickObject('calendar-window-form', 28);
    await page.clickObject('day-page-dialog', 21);
    await page.type('Tandlæge');
    await page.clickObject('day-page-dialog', 22);
    await page.type('Frisør');
    await page.page.close();
    page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    const days = driveOf(await download(page, tmp, 'closed.zip'), tmp).days;
    assert.deepEqual(days.map(d => d.slots.slice(0, 2).map(s => s.appointment)), [['Tandlæge', 'Frisør']]);

    // A line ended with Return (the card's edit goes on), downloaded at once.
    await page.desk('  Redozevu');
    await page.clickObject('card-window-form', 30);
    await page.type('Bytorvet 2');
    await page.key('Return');
    const cards = driveOf(await download(page, tmp, 'return.zip'), tmp).cards;
    assert.deepEqual(cards[0].lines.slice(0, 2), ['Æblevej 1', 'Bytorvet 2']);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('the desktop fills the view, centred, sharp; whole-number scaling as a setting; the mouse lands where the program draws', async () => {
    const cases = [
      {width: 1280, height: 800, dpr: 1},
      {width: 1366, height: 768, dpr: 1},
      {width: 1920, height: 970, dpr: 1},
      {width: 1280, height: 800, dpr: 1.25},
      {width: 1400, height: 1100, dpr: 1, whole: true, cssWidth: 1280},
      {width: 600, height: 400, dpr: 1, whole: true, cssWidth: 640}, // never below 1
    ];
    for (const c of cases) {
      const context = await browser.newContext({viewport: {width: c.width, height: c.height}, deviceScaleFactor: c.dpr});
      const page = new web.MirvoPage(await context.newPage());
      await page.open(url + (c.whole ? '&scaling=whole' : ''));
      const box = await page.page.evaluate(() => {
        const s = document.getElementById('screen'), r = s.getBoundingClientRect();
        const st = document.getElementById('stage').getBoundingClientRect();
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, w: r.width, h: r.height,
                stage: {left: st.left, top: st.top, right: st.right, bottom: st.bottom, w: st.width, h: st.height},
                canvasWidth: s.width, rendering: getComputedStyle(s).imageRendering};
      });
      const what = JSON.stringify(c);
      if (c.whole) {
        assert.equal(box.w, c.cssWidth, what);
        assert.equal(box.rendering, 'pixelated', what);
      } else {
        const fit = Math.min(box.stage.w - 16, (box.stage.h - 16) * 4 / 3);
        assert.ok(box.w <= fit && box.w > fit - 4 / c.dpr, `${what}: ${box.w} of ${fit}`);
        assert.ok(box.w / c.width > 0.6, what);
        // Enlarged by a whole number first, then fitted smoothly.
        assert.equal(box.canvasWidth, 640 * Math.ceil(box.w * c.dpr / 640 - 1e-9), what);
        if (box.canvasWidth !== box.w * c.dpr) assert.equal(box.rendering, 'auto', what);
        // Centred both ways.
        assert.ok(Math.abs((box.left - box.stage.left) - (box.stage.right - box.right)) <= 1, what);
        assert.ok(Math.abs((box.top - box.stage.top) - (box.stage.bottom - box.bottom)) <= 1, what);
      }
      assert.ok(Math.abs(box.h - box.w * 3 / 4) < 1, what);
      // The mouse lands where the program draws at this size: a Desk entry chosen opens it.
      await page.desk('  Duzaveze');
      assert.equal(await page.page.evaluate(() => MirvoPage.call('mirvo_open_windows', [])), 1, what);
      await context.close();
    }
  });

  test('a phone: the whole desktop in view, a tapped menu stays down until the next tap chooses, no scroll or zoom under the desktop', async () => {
    const context = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true});
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    const box = await page.page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return {left: r.left, right: r.right, top: r.top, bottom: r.bottom};
    });
    assert.ok(box.left >= 0 && box.right <= 390 && box.right - box.left > 350, JSON.stringify(box));
    assert.ok(box.top >= 0 && box.bottom <= 844, JSON.stringify(box));

    const cdp = await page.cdp();
    const tap = async (x, y) => {
      const p = await page.client(x, y);
      await touch(cdp, 'touchStart', [p]);
      await touch(cdp, 'touchEnd', []);
      await page.quiet();
    };
    const t = await page.target('mirvo_menu_target', ['', '  Redozevu']);
    await tap(t[3], t[4]); // the Desk title
    assert.notEqual(await page.page.evaluate(() => MirvoPage.call('mirvo_open_menu', [])), -1, 'the menu is down');
    await tap(t[0], t[1]); // its item
    assert.equal(await page.page.evaluate(() => MirvoPage.call('mirvo_open_menu', [])), -1);
    assert.equal(await page.page.evaluate(() => MirvoPage.call('mirvo_open_windows', [])), 1, 'the card window opened');
    // A tap on the title, then one beside the menu: it closes, nothing is chosen.
    await tap(t[3], t[4]);
    await tap(600, 400);
    assert.equal(await page.page.evaluate(() => MirvoPage.call('mirvo_open_menu', [])), -1);
    assert.equal(await page.page.evaluate(() => MirvoPage.call('mirvo_open_windows', [])), 1);

    // Swipes and a pinch on the desktop move nothing of the page.
    const from = await page.client(320, 300);
    for (const [dx, dy] of [[-150, 0], [0, -250]]) {
      await touch(cdp, 'touchStart', [from]);
      for (let i = 1; i <= 5; i++) await touch(cdp, 'touchMove', [{x: from.x + dx * i / 5, y: from.y + dy * i / 5}]);
      await touch(cdp, 'touchEnd', []);
    }
    const a = await page.client(200, 240), b = await page.client(440, 240);
    await touch(cdp, 'touchStart', [a, b]);
    for (let i = 1; i <= 5; i++)
      await touch(cdp, 'touchMove', [{x: a.x - 20 * i, y: a.y}, {x: b.x + 20 * i, y: b.y}]);
    await touch(cdp, 'touchEnd', []);
    await page.quiet();
    const view = await page.page.evaluate(() => ({x: window.scrollX, y: window.scrollY, scale: visualViewport.scale,
                                                   width: document.documentElement.scrollWidth}));
    assert.deepEqual(view, {x: 0, y: 0, scale: 1, width: 390});
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('keys: the browser keeps its shortcuts, the program gets its own; the buttons are reached with Tab and work with Return and Space', async () => {
    const context = await browser.newContext({acceptDownloads: true});
    const seen = [];
    await context.exposeBinding('seenKey', (source, prevented) => seen.push(prevented));
    await context.addInitScript(() => window.addEventListener('keydown', e => window.seenKey(e.defaultPrevented)));
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    await page.click(320, 300); // the desktop has the keyboard
    const cdp = await page.cdp();
    const send = async (key, code, modifiers, vk, text) => {
      await cdp.send('Input.dispatchKeyEvent', {type: text ? 'keyDown' : 'rawKeyDown', key, code, modifiers, text,
                                                windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk});
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key, code, modifiers, windowsVirtualKeyCode: vk});
    };
    const kAlt = 1, kCtrl = 2, kShift = 8;
    // [key, code, modifiers, key code, taken by the program]
    const keys = [
      ['F5', 'F5', 0, 116, false], ['r', 'KeyR', kCtrl, 82, false], ['R', 'KeyR', kCtrl | kShift, 82, false],
      ['l', 'KeyL', kCtrl, 76, false], ['f', 'KeyF', kCtrl, 70, false], ['p', 'KeyP', kCtrl, 80, false],
      ['s', 'KeyS', kCtrl, 83, false], ['d', 'KeyD', kCtrl, 68, false], ['w', 'KeyW', kCtrl, 87, false],
      ['n', 'KeyN', kCtrl, 78, false], ['t', 'KeyT', kCtrl, 84, false], ['I', 'KeyI', kCtrl | kShift, 73, false],
      ['d', 'KeyD', kAlt, 68, false], ['f', 'KeyF', kAlt, 70, false], ['ArrowRight', 'ArrowRight', kAlt, 39, false],
      ['Tab', 'Tab', kCtrl, 9, false], ['+', 'Minus', kCtrl, 187, false], ['0', 'Digit0', kCtrl, 48, false],
      ['F11', 'F11', 0, 122, false], ['F12', 'F12', 0, 123, false], ['v', 'KeyV', kCtrl, 86, false],
      ['Insert', 'Insert', kShift, 45, false],
      ['a', 'KeyA', 0, 65, true], ['Enter', 'Enter', 0, 13, true], ['Escape', 'Escape', 0, 27, true],
      ['Tab', 'Tab', 0, 9, true], ['Backspace', 'Backspace', 0, 8, true], ['ArrowDown', 'ArrowDown', 0, 40, true],
    ];
    for (const [key, code, modifiers, vk, taken] of keys) {
      const text = key.length === 1 && !(modifiers & (kCtrl | kAlt)) ? key : undefined;
      await send(key, code, modifiers, vk, text);
      await page.page.waitForFunction(() => true); // a turn of the page
      assert.equal(seen.pop(), taken, `${key} with modifiers ${modifiers}`);
      assert.equal(seen.length, 0);
    }
    await page.key('Escape');

    // A click beside the buttons takes the keyboard off the desktop: Tab goes through the
    // page's buttons, Return and Space press them.
    await page.page.mouse.click(2, 2);
    assert.equal(await page.page.evaluate(() => MirvoPage.desktopFocused()), false);
    await send('Tab', 'Tab', 0, 9);
    assert.equal(await page.page.evaluate(() => document.activeElement.id), 'download');
    const [d] = await Promise.all([page.page.waitForEvent('download'), send('Enter', 'Enter', 0, 13, '\r')]);
    assert.match(d.suggestedFilename(), /^mirvo-data-/);
    await send('Tab', 'Tab', 0, 9);
    assert.equal(await page.page.evaluate(() => document.activeElement.id), 'load-zip');
    const [chooser] = await Promise.all([page.page.waitForEvent('filechooser'), send(' ', 'Space', 0, 32, ' ')]);
    assert.ok(chooser);

    // Alt+Left goes back in the tab's history, to the page before.
    await page.click(320, 300);
    seen.length = 0;
    await Promise.all([page.page.waitForEvent('framenavigated'), send('ArrowLeft', 'ArrowLeft', kAlt, 37)]);
    assert.equal(page.page.url(), 'about:blank');
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('text without keys: insertText and an input method type as keys do; Ctrl+V and Shift+Insert paste into the field', async () => {
    const context = await browser.newContext({acceptDownloads: true});
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    const cdp = await page.cdp();
    await page.desk('  Redozevu');
    await page.menu('  Kort  ', '  Nyt      ');
    await cdp.send('Input.insertText', {text: 'Ærø'});
    // An input method: the composition shown, then committed once.
    await cdp.send('Input.imeSetComposition', {text: 'å', selectionStart: 1, selectionEnd: 1});
    await cdp.send('Input.insertText', {text: 'å'});
    await page.quiet();
    await page.key('Return');
    await page.clickObject('card-window-form', 29);
    const paste = async (text, key, code, modifiers, vk) => {
      await page.page.evaluate(t => navigator.clipboard.writeText(t), text);
      await cdp.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', key, code, modifiers, windowsVirtualKeyCode: vk});
      await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key, code, modifiers, windowsVirtualKeyCode: vk});
      await page.quiet();
    };
    await paste('Øster-\r\ngade 5', 'v', 'KeyV', 2, 86);
    await page.key('Return');
    await paste('Åby\t€', 'Insert', 'Insert', 8, 45);
    await page.key('Return');
    const cards = driveOf(await download(page, tmp, 'text.zip'), tmp).cards;
    assert.equal(cards[0].title, 'Ærøå');
    assert.deepEqual(cards[0].lines.slice(0, 2), ['Øster- gade 5', 'Åby ']);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('storage: persistent storage is asked for; refused (as in a private window) the page says so, granted it says nothing', async () => {
    for (const granted of [false, true]) {
      const context = await browser.newContext();
      const raw = await context.newPage();
      // The browser's answer as given here: Chromium decides by its own measure of the site.
      await raw.addInitScript(answer => {
        window.asked = 0;
        navigator.storage.persist = () => { window.asked++; return Promise.resolve(answer); };
      }, granted);
      await raw.goto(url);
      await raw.waitForFunction(() => window.MirvoPage && MirvoPage.storageKept !== undefined, null, {timeout: 30000});
      const seen = await raw.evaluate(() => ({asked: window.asked, kept: MirvoPage.storageKept,
                                              message: document.getElementById('message').hidden ? '' :
                                                       document.getElementById('message-text').textContent}));
      assert.equal(seen.asked, 1);
      assert.equal(seen.kept, granted);
      if (granted) assert.equal(seen.message, '');
      else assert.match(seen.message, /may not keep Mirvo's data: in a private window nothing is kept/);
      await context.close();
    }
  });

  test('load data: checked as mirvo-data check checks, each refusal with its reason, the folder above C found, the question says what replaces what with Cancel first, a refused bomb costs the page no memory', async () => {
    const context = await browser.newContext({acceptDownloads: true});
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    await page.desk('  Redozevu');
    await page.menu('  Kort  ', '  Nyt      ');
    await page.type('Ærø');
    await page.key('Return');
    const own = await download(page, tmp, 'own.zip');
    const dir = path.join(tmp, 'loads');
    fs.mkdirSync(dir, {recursive: true});
    const cases = [
      [zipOf(path.join(dir, 'random.zip'), [['C/ZODIREDE/KARTOTEK/INFOFILE', 180, -1], ['C/ZODIREDE/KARTOTEK/STANDARD.DTA', 500, -1],
                                            ['C/ZODIREDE/KARTOTEK/STANDARD.NDX', 96, -1], ['C/ZODIREDE/KARTOTEK/STANDARD.FRE', 4, -1]]),
       /not a sound Mirvo drive; mirvo-data check finds: .*INFOFILE/],
      [zipOf(path.join(dir, 'readme.zip'), [['C/ZODIREDE/README.txt', 10, 65]]), /ZODIREDE folder holds neither KARTOTEK/],
      [zipOf(path.join(dir, 'up.zip'), [['../../x', 1, 65], ['C/ZODIREDE/KARTOTEK/INFOFILE', 1, 0]]), /unsafe name: \.\.\/\.\.\/x/],
      [zipOf(path.join(dir, 'back.zip'), [['..\\..\\x', 1, 65]]), /unsafe name: \.\.\\\.\.\\x/],
      [zipOf(path.join(dir, 'letter.zip'), [['C:/x', 1, 65]]), /unsafe name: C:\/x/],
    ];
    for (const [file, reason] of cases) {
      await page.page.setInputFiles('#zip-input', file);
      assert.match(await page.messageMatching(/^(?!Looking)./), reason, file);
    }

    // A bomb: deflated zeros that unpack to 240 MB. Refused, and the page's memory is as before.
    const memory = () => page.page.evaluate(() => HEAPU8.length);
    const before = await memory();
    await page.page.setInputFiles('#zip-input', zipOf(path.join(dir, 'bomb.zip'),
                                  ['INFOFILE', 'STANDARD.DTA', 'STANDARD.NDX', 'STANDARD.FRE'].map(n => [`C/ZODIREDE/KARTOTEK/${n}`, 60 << 20, 0])));
    await page.messageMatching(/^(?!Looking)./);
    assert.doesNotMatch(await page.message(), /Replace/);
    assert.equal(await memory(), before);

    // The folder above C (a backup folder with other things in it): offered, with what
    // replaces what. The page's own question has Cancel first: Return answers it.
    const above = path.join(dir, 'backup');
    const unzip = web.run(['python3', '-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', own, above]);
    assert.equal(unzip.status, 0, unzip.err);
    fs.writeFileSync(path.join(above, 'notes.txt'), 'x');
    await page.page.setInputFiles('#folder-input', above);
    await page.page.waitForFunction(() => document.getElementById('ask').open);
    const ask = await page.page.evaluate(() => ({text: document.getElementById('ask-text').textContent,
                                                 focused: document.activeElement.id}));
    assert.match(ask.text, /^Replace all the data of Mirvo in this browser \(1 card file with 1 card, \d agendas? with \d+ months?\) with the loaded data \(1 card file with 1 card, \d agendas? with \d+ months?\)\?/);
    assert.equal(ask.focused, 'ask-cancel');
    const cdp = await page.cdp();
    await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', key: 'Enter', code: 'Enter', text: '\r', windowsVirtualKeyCode: 13});
    await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13});
    assert.match(await page.messageMatching(/Nothing was loaded/), /your data is as it was/);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('messages: a refused tab shows no data buttons; a message can be closed and covers the desktop rather than moving it; an English page; the desktop has a name', async () => {
    const context = await browser.newContext();
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    const where = () => page.page.evaluate(() => document.getElementById('screen').getBoundingClientRect().top);
    const top = await where();
    await page.page.evaluate(() => MirvoPage.message('Something to say.', false));
    assert.equal(await where(), top);
    await page.page.click('#message-close');
    assert.equal(await page.page.evaluate(() => document.getElementById('message').hidden), true);
    assert.equal(await page.page.evaluate(() => document.documentElement.lang), 'en');
    const tree = await (await page.cdp()).send('Accessibility.getFullAXTree');
    assert.ok(tree.nodes.some(n => n.role && n.role.value === 'image' && /Mirvo desktop/.test(n.name && n.name.value)),
              'the canvas is named');

    const second = new web.MirvoPage(await context.newPage());
    await second.open(url);
    assert.equal(await second.state(), 'refused');
    const shown = await second.page.evaluate(() => ['download', 'load-zip', 'load-folder', 'screen'].map(
        id => document.getElementById(id).getClientRects().length > 0));
    assert.deepEqual(shown, [false, false, false, false]);
    assert.match(await second.message(), /already open in another tab/);
    assert.deepEqual([...page.errors, ...second.errors], []);
    await context.close();
  });
});
