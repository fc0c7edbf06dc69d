// Mirvo in Debian's Chromium, headless: the page as a person uses it (both Desk entries,
// cards and a day page typed with Danish letters, a reload that finds them again), each
// step's canvas held pixel for pixel against the headless runner's picture of the same
// steps; the downloaded data read by mirvo-data; loading data, refused and accepted; the
// second tab; an alarm on a fixed clock.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import * as web from './mirvo_web.mjs';

const kClock = '1990-05-17 10:15:00';

// The steps of both runs, in the headless runner's words; the page does the same.
const firstRun = [
  ['desktop', []],
  ['cards', [['desk', '  Redozevu']]],
  ['title', [['menu', '  Kort  ', '  Nyt      '], ['type', 'Ærø Ålborg']]],
  ['card', [['key', 'Return'], ['click-object', 'card-window-form', 29], ['type', 'Æblevej 1'], ['key', 'Return']]],
  ['second-card', [['menu', '  Kort  ', '  Nyt      '], ['type', 'Øster Åby'], ['key', 'Return']]],
  ['calendar', [['desk', '  Duzaveze']]],
  ['day-page', [['click-object', 'calendar-window-form', 28], ['click-object', 'day-page-dialog', 21],
                ['type', 'Tandlæge på Østerbro']]],
  ['day-closed', [['click-object', 'day-page-dialog', 47]]],
];
const calendarAlone = [['calendar-alone', [['desk', '  Duzaveze']]]];
const secondRun = [
  ['again-cards', [['desk', '  Redozevu']]],
  ['again-day', [['desk', '  Duzaveze'], ['click-object', 'calendar-window-form', 28]]],
];

const quote = s => '"' + s.replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"';

function script(steps, dir) {
  let lines = '';
  for (const [name, ops] of steps) {
    for (const [op, ...args] of ops) {
      if (op === 'click-object') lines += `click-object ${args[0]} ${args[1]}\n`;
      else if (op === 'key') lines += `key ${args[0]}\n`;
      else lines += `${op} ${args.map(quote).join(' ')}\n`;
    }
    lines += `shot ${path.join(dir, name + '.png')}\n`;
  }
  return lines;
}

async function perform(page, ops) {
  for (const [op, ...args] of ops) {
    if (op === 'desk') await page.desk(args[0]);
    else if (op === 'menu') await page.menu(args[0], args[1]);
    else if (op === 'type') await page.type(args[0]);
    else if (op === 'key') await page.key(args[0]);
    else if (op === 'click-object') await page.clickObject(args[0], args[1]);
  }
}

// Runs the steps on the page and holds each picture against the headless runner's.
async function samePictures(page, steps, pictures, tmp) {
  for (const [name, ops] of steps) {
    await perform(page, ops);
    const got = await page.pixels();
    const expected = web.readPng(path.join(pictures, name + '.png'));
    const differ = web.differingPixels(expected.rgb, got);
    if (differ) fs.writeFileSync(path.join(tmp, `${name}-page.rgb`), got);
    assert.equal(differ, 0, `step "${name}": ${differ} pixels differ from the headless picture`);
  }
}

const missing = ['MIRVO_WEB_DIR', 'MIRVO_BINARY', 'MIRVO_DATA_BINARY'].filter(v => !process.env[v]);
const skip = missing.length ? `set ${missing.join(', ')}` : !fs.existsSync(web.chromiumPath) ? 'no Chromium' : false;

describe('the page in Chromium', {skip}, () => {
  let server, url, browser, tmp, pictures, headlessDrive;

  before(async () => {
    tmp = web.tempDir();
    // The headless runner's pictures: the first run, then a second start on its drive.
    pictures = path.join(tmp, 'headless');
    fs.mkdirSync(pictures);
    headlessDrive = web.makeDrive(path.join(tmp, 'headless-C'));
    for (const [i, steps] of [firstRun, secondRun].entries()) {
      const file = path.join(tmp, `run${i}.script`);
      fs.writeFileSync(file, script(steps, pictures));
      const r = web.run([web.mirvo, '--headless', '--script', file, '--drive', 'C=' + headlessDrive, '--clock', kClock]);
      assert.equal(r.status, 0, r.out + r.err);
    }
    const alone = path.join(tmp, 'alone.script');
    fs.writeFileSync(alone, script(calendarAlone, pictures));
    const r = web.run([web.mirvo, '--headless', '--script', alone, '--drive', 'C=' + web.makeDrive(path.join(tmp, 'alone-C')),
                       '--clock', kClock]);
    assert.equal(r.status, 0, r.out + r.err);
    ({server, url} = await web.serve(path.resolve(web.webDir)));
    url += '?clock=' + encodeURIComponent(kClock);
    browser = await web.launch();
  });

  after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
    if (tmp && !process.env.MIRVO_KEEP) fs.rmSync(tmp, {recursive: true, force: true});
  });

  test('typed cards and day page come back after a reload; the pictures are the headless runner\'s; the download is a drive', async () => {
    const context = await browser.newContext({acceptDownloads: true});
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    assert.equal(await page.state(), 'running', await page.message());
    await samePictures(page, firstRun, pictures, tmp);

    // A reload is a closed tab: what was written must be in IndexedDB already.
    await page.open(url);
    await samePictures(page, secondRun, pictures, tmp);

    const [download] = await Promise.all([page.page.waitForEvent('download'), page.page.click('#download')]);
    const zip = path.join(tmp, 'download.zip');
    await download.saveAs(zip);
    assert.match(download.suggestedFilename(), /^mirvo-data-\d{4}-\d\d-\d\d\.zip$/);
    // Unpacked by an unzip of its own (Python's), the folder C/ is a drive as it is.
    const out = path.join(tmp, 'unpacked');
    const unzip = web.run(['python3', '-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', zip, out]);
    assert.equal(unzip.status, 0, unzip.err);
    const drive = path.join(out, 'C');
    const check = web.run([web.mirvoData, 'check', '--drive', drive]);
    assert.equal(check.status, 0, check.out + check.err);
    const cards = web.run([web.mirvoData, 'cards', 'STANDARD', '--format', 'json', '--drive', drive]);
    assert.equal(cards.status, 0, cards.err);
    const titles = JSON.parse(cards.out).cards.map(c => c.title);
    assert.deepEqual(titles, ['Ærø Ålborg', 'Øster Åby']);
    assert.equal(JSON.parse(cards.out).cards[0].lines[0], 'Æblevej 1');
    const days = web.run([web.mirvoData, 'agenda', 'STANDARD', '--format', 'json', '--drive', drive]);
    assert.equal(days.status, 0, days.err);
    assert.equal(JSON.parse(days.out).months[0].days[0].slots[0].appointment, 'Tandlæge på Østerbro');
    // The Linux program's own drive from the same steps holds the same cards and days.
    for (const what of [['cards', 'STANDARD'], ['agenda', 'STANDARD']]) {
      const native = web.run([web.mirvoData, ...what, '--format', 'json', '--drive', headlessDrive]);
      const page = web.run([web.mirvoData, ...what, '--format', 'json', '--drive', drive]);
      assert.deepEqual(JSON.parse(page.out), JSON.parse(native.out), what.join(' '));
    }

    // The Linux program started on the downloaded drive shows what the page showed.
    const linux = path.join(tmp, 'linux');
    fs.mkdirSync(linux);
    const again = path.join(tmp, 'again.script');
    fs.writeFileSync(again, script(secondRun, linux));
    const started = web.run([web.mirvo, '--headless', '--script', again, '--drive', 'C=' + drive, '--clock', kClock]);
    assert.equal(started.status, 0, started.out + started.err);
    for (const [name] of secondRun)
      assert.equal(web.differingPixels(web.readPng(path.join(linux, name + '.png')).rgb,
                                       web.readPng(path.join(pictures, name + '.png')).rgb), 0, name);

    // A second tab on the same data is refused and says why; the first goes on.
    const second = new web.MirvoPage(await context.newPage());
    await second.open(url);
    assert.equal(await second.state(), 'refused');
    assert.match(await second.message(), /already open in another tab/);
    assert.equal(await page.state(), 'running');
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test('load data: a zip or folder that is no drive is refused, a drive replaces the data only when confirmed', async () => {
    const context = await browser.newContext({acceptDownloads: true});
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    const junk = path.join(tmp, 'junk');
    fs.mkdirSync(junk, {recursive: true});
    const notDrive = path.join(junk, 'photos.zip');
    web.run(['python3', '-c', 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], "w"); z.writestr("Fotos/a.txt", "x"); z.close()', notDrive]);
    const damaged = path.join(junk, 'damaged.zip');
    const good = fs.readFileSync(path.join(tmp, 'download.zip'));
    fs.writeFileSync(damaged, good.subarray(0, good.length - 30));
    // A zip bomb: eight files of 64 MB of zeros in some 520 KB.
    const bomb = path.join(junk, 'bomb.zip');
    web.run(['python3', '-c', 'import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)\nfor i in range(8): z.writestr("C/ZODIREDE/KARTOTEK/B%d.DTA" % i, bytes(64 << 20))\nz.close()', bomb]);
    const cases = [
      [notDrive, /not a Mirvo drive folder/],
      [damaged, /not a usable zip file/],
      [bomb, /not a usable zip file: .*larger than 8 MB/],
    ];
    for (const [file, message] of cases) {
      await page.page.setInputFiles('#zip-input', file);
      await page.messageMatching(message);
      await page.page.evaluate(() => MirvoPage.message('', false));
    }
    // The drive, declined: nothing changes.
    await page.page.evaluate(() => { MirvoPage.confirmLoad = () => false; });
    await page.page.setInputFiles('#zip-input', path.join(tmp, 'download.zip'));
    await page.messageMatching(/Nothing was loaded/);
    await page.desk('Redozevu');
    const empty = await page.pixels();

    // Confirmed: the page starts again on the loaded cards, as the other browser had them.
    // The zip also holds an older, empty index in small letters (a case twin): the drive
    // shows the one in capitals, as the Linux program does.
    const twin = path.join(junk, 'twin.zip');
    web.run(['python3', '-c', 'import sys, zipfile\na = zipfile.ZipFile(sys.argv[1])\nz = zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED)\nz.writestr("C/ZODIREDE/KARTOTEK/standard.ndx", bytes(33))\nfor i in a.infolist(): z.writestr(i, a.read(i.filename))\nz.close()', path.join(tmp, 'download.zip'), twin]);
    await page.page.evaluate(() => { MirvoPage.confirmLoad = () => true; });
    await Promise.all([page.page.waitForNavigation(), page.page.setInputFiles('#zip-input', twin)]);
    await page.open(page.page.url());
    await page.desk('Redozevu');
    const loaded = await page.pixels();
    const expected = web.readPng(path.join(pictures, 'again-cards.png'));
    assert.equal(web.differingPixels(expected.rgb, loaded), 0);
    assert.notEqual(web.differingPixels(expected.rgb, empty), 0);
    // A card added to it joins the two: the older index never comes into view.
    await page.menu('Kort', 'Nyt');
    await page.type('Bo');
    await page.key('Return');
    const [added] = await Promise.all([page.page.waitForEvent('download'), page.page.click('#download')]);
    const addedZip = path.join(junk, 'added.zip');
    await added.saveAs(addedZip);
    const addedDrive = path.join(junk, 'added');
    web.run(['python3', '-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])', addedZip, addedDrive]);
    const addedCards = web.run([web.mirvoData, 'cards', 'STANDARD', '--format', 'json', '--drive', path.join(addedDrive, 'C')]);
    assert.deepEqual(JSON.parse(addedCards.out).cards.map(c => c.title), ['Bo', 'Ærø Ålborg', 'Øster Åby']);

    // The same drive as a folder (C/ZODIREDE/...), picked as a folder.
    const fresh = await browser.newContext();
    const other = new web.MirvoPage(await fresh.newPage());
    await other.open(url);
    await other.page.evaluate(() => { MirvoPage.confirmLoad = () => true; });
    await Promise.all([other.page.waitForNavigation(), other.page.setInputFiles('#folder-input', path.join(tmp, 'unpacked', 'C'))]);
    await other.open(other.page.url());
    await other.desk('Redozevu');
    assert.equal(web.differingPixels(expected.rgb, await other.pixels()), 0);
    assert.deepEqual([...page.errors, ...other.errors], []);
    await fresh.close();
    await context.close();
  });

  test('an alarm on a fixed clock: its alert and tune within its minute, and a notification while hidden', async () => {
    const context = await browser.newContext();
    await context.grantPermissions(['notifications']);
    const raw = await context.newPage();
    // The tab as in the background; notifications are caught, not shown.
    await raw.addInitScript(() => {
      Object.defineProperty(document, 'hidden', {get: () => true});
      window.shown = [];
      window.Notification = class {
        constructor(title, options) { window.shown.push(title + ': ' + options.body); }
        static get permission() { return 'granted'; }
        static requestPermission() { return Promise.resolve('granted'); }
      };
    });
    const page = new web.MirvoPage(raw);
    await page.open(url.replace(encodeURIComponent(kClock), encodeURIComponent('1990-05-17 07:44:40')));
    await page.desk('Duzaveze');
    await page.clickObject('calendar-window-form', 28);
    await page.clickObject('day-page-dialog', 21);
    await page.type('Tandlæge');
    await page.clickObject('day-page-dialog', 35);
    await page.type('0745');
    await page.clickObject('day-page-dialog', 47);
    const started = Date.now();
    await raw.waitForFunction(() => MirvoPage.call('mirvo_form_shown', [], true).startsWith('alert'), null,
                              {timeout: 75000, polling: 250});
    assert.ok(Date.now() - started < 75000);
    assert.match(await page.formShown(), /Tandlæge/);
    assert.ok(await raw.evaluate(() => MirvoPage.tones > 0), 'the alarm plays');
    await raw.waitForFunction(() => window.shown.length > 0);
    assert.match((await raw.evaluate(() => window.shown))[0], /^Mirvo: .*Tandlæge/s);
    // The tab's title says that an alarm waits.
    assert.match(await raw.title(), /^\u23F0 .*Tandlæge.* \u2013 Mirvo$/);
    await context.close();
  });
  test('the screen fits the view, the pointer is the program\'s mouse form, one speaker sounds, Afslut ends with the data at hand', async () => {
    const cases = [
      {viewport: {width: 1400, height: 1100}, deviceScaleFactor: 1, query: '&scaling=whole', cssWidth: 1280},
      {viewport: {width: 800, height: 640}, deviceScaleFactor: 2, query: '&scaling=whole', cssWidth: 640},
      {viewport: {width: 1000, height: 700}, deviceScaleFactor: 1.5, query: ''}, // smooth between
    ];
    for (const c of cases) {
      const context = await browser.newContext({viewport: c.viewport, deviceScaleFactor: c.deviceScaleFactor});
      const page = new web.MirvoPage(await context.newPage());
      await page.open(url + c.query);
      const box = await page.page.evaluate(() => {
        const s = document.getElementById('screen');
        return {w: s.getBoundingClientRect().width, h: s.getBoundingClientRect().height,
                rendering: getComputedStyle(s).imageRendering, cursor: s.style.cursor, form: s.dataset.mouseForm};
      });
      if (c.cssWidth) {
        assert.equal(box.w, c.cssWidth, JSON.stringify(c));
        assert.equal(box.rendering, 'pixelated');
      } else {
        assert.ok(box.w > 640 && box.w < 1000, JSON.stringify(box));
        assert.equal(box.rendering, 'auto');
      }
      assert.ok(Math.abs(box.h - box.w * 3 / 4) < 1);
      assert.match(box.cursor, /^url\("data:image\/png;base64,[^"]+"\) \d+ \d+, default$/);
      assert.equal(box.form, '0'); // the arrow
      // The mouse lands where the program draws: a Desk entry chosen at this scale.
      await page.desk('Duzaveze');
      const expected = web.readPng(path.join(pictures, 'calendar-alone.png'));
      assert.equal(web.differingPixels(expected.rgb, await page.pixels()), 0, JSON.stringify(c));
      await context.close();
    }

    // Sound starts with the first click; a new tone ends the one sounding.
    const context = await browser.newContext({acceptDownloads: true});
    const page = new web.MirvoPage(await context.newPage());
    await page.open(url);
    await page.click(320, 300);
    const speaker = await page.page.evaluate(async () => {
      const state = MirvoPage.audio && MirvoPage.audio.state;
      MirvoPage.tone(440, 2000);
      const first = MirvoPage.oscillator;
      const ended = new Promise(resolve => first.addEventListener('ended', () => resolve(true)));
      MirvoPage.tone(880, 2000);
      const replaced = MirvoPage.oscillator !== first && MirvoPage.oscillator.frequency.value === 880;
      const firstEnded = await Promise.race([ended, new Promise(r => setTimeout(() => r(false), 1000))]);
      MirvoPage.tone(0, 100); // a rest: silence
      return {state, replaced, firstEnded, rest: MirvoPage.oscillator === null};
    });
    assert.deepEqual(speaker, {state: 'running', replaced: true, firstEnded: true, rest: true});

    // The desktop's Afslut ends the program: the page says so, and the data can still go.
    const afslut = await page.target('mirvo_menu_target', ['Filer', 'Afslut']);
    await page.move(afslut[3], afslut[4]);
    const at = await page.client(afslut[0], afslut[1]);
    await page.page.mouse.move(at.x, at.y);
    await page.page.mouse.click(at.x, at.y);
    await page.page.waitForFunction(() => document.body.dataset.state === 'ended');
    assert.match(await page.message(), /Mirvo has ended\. Reload the page/);
    const [download] = await Promise.all([page.page.waitForEvent('download'), page.page.click('#download')]);
    const names = web.run(['python3', '-c', 'import sys, zipfile; print("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))',
                           await download.path()]);
    assert.match(names.out, /^C\/ZODIREDE\/KARTOTEK\/$/m);
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});
