// The page's side of the browser front end: the canvas and its scale, the keyboard's focus
// and text without keys, waiting and waking, the pointer, sound, drive C: in IndexedDB with
// the journal that keeps the last changes when the page goes, the one-tab lock, and the
// data buttons. Runs inside the program's module (before it starts), so it reaches FS and
// the heap.

var MirvoPage = {
  canvas: null,
  ctx: null,
  source: null, // the screen as the program draws it, 640 x 480
  sourceCtx: null,
  scale: 1,     // CSS pixels per screen pixel
  prescale: 1,  // canvas pixels per screen pixel
  wholeScaling: false,
  leaving: false,
  journal: [],  // changes of the drive since the last write to IndexedDB began
  journalBytes: 0,
  waker: null,
  waitId: 0,
  workerWaits: {},
  worker: null,
  frozen: false,
  changed: false,
  home: '',
  audio: null,
  oscillator: null,
  cursors: {},

  // [SECTION] The screen

  setUp: function() {
    var c = document.getElementById('screen');
    MirvoPage.canvas = c;
    MirvoPage.ctx = c.getContext('2d', {alpha: false});
    MirvoPage.source = document.createElement('canvas');
    MirvoPage.source.width = 640;
    MirvoPage.source.height = 480;
    MirvoPage.sourceCtx = MirvoPage.source.getContext('2d', {alpha: false, willReadFrequently: true});
    var q = new URLSearchParams(window.location.search);
    MirvoPage.wholeScaling = q.get('scaling') === 'whole';
    MirvoPage.fit();
    window.addEventListener('resize', MirvoPage.fit);
    if (window.ResizeObserver) new ResizeObserver(MirvoPage.fit).observe(document.getElementById('stage'));
    // Audio may start only with a user's gesture.
    var startAudio = function() {
      if (!MirvoPage.audio && (window.AudioContext || window.webkitAudioContext))
        MirvoPage.audio = new (window.AudioContext || window.webkitAudioContext)();
      if (MirvoPage.audio && MirvoPage.audio.state === 'suspended') MirvoPage.audio.resume();
    };
    document.addEventListener('pointerdown', startAudio, true);
    document.addEventListener('keydown', startAudio, true);
    var bind = function(id, f) {
      var b = document.getElementById(id);
      if (b) b.addEventListener('click', function() { f(); });
    };
    bind('download', MirvoPage.download);
    bind('load-zip', function() { document.getElementById('zip-input').click(); });
    bind('load-folder', function() { document.getElementById('folder-input').click(); });
    bind('notify', MirvoPage.askNotifications);
    bind('message-close', function() {
      MirvoPage.message('', false);
      MirvoPage.focusDesktop();
    });
    var pick = function(id) {
      var input = document.getElementById(id);
      if (input) input.addEventListener('change', function() {
        var files = Array.prototype.slice.call(input.files || []);
        input.value = '';
        if (files.length) MirvoPage.load(files);
      });
    };
    pick('zip-input');
    pick('folder-input');
    if (window.Notification && Notification.permission === 'default') {
      var n = document.getElementById('notify');
      if (n) n.hidden = false;
    }
    MirvoPage.setUpText();
    MirvoPage.setUpLeaving();
    MirvoPage.focusDesktop();
  },

  // [SECTION] The keyboard's focus and text that comes without keys

  // The desktop has the keyboard through a text field over it, so that input methods,
  // on-screen keyboards, dictation and paste have somewhere to put their text; what arrives
  // there is typed into the program and the field is emptied again.
  setUpText: function() {
    var keys = document.getElementById('keys');
    if (!keys) return;
    var composing = false;
    var take = function() {
      var text = keys.value;
      keys.value = '';
      if (text) MirvoPage.typeText(text, false);
    };
    keys.addEventListener('compositionstart', function() { composing = true; });
    keys.addEventListener('compositionend', function() {
      composing = false;
      take();
    });
    keys.addEventListener('beforeinput', function(e) {
      // An on-screen keyboard's Backspace and Return in the empty field.
      if (e.inputType === 'deleteContentBackward' && !keys.value && !composing) {
        e.preventDefault();
        MirvoPage.typeText('\b', false);
      } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
        e.preventDefault();
        MirvoPage.typeText('\n', false);
      }
    });
    keys.addEventListener('input', function(e) {
      if (!composing && !e.isComposing) take();
    });
    document.addEventListener('paste', function(e) {
      if (!MirvoPage.desktopFocused()) return;
      e.preventDefault();
      var text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
      if (text) MirvoPage.typeText(text, true);
    });
  },

  desktopFocused: function() {
    var a = document.activeElement;
    return !!a && (a.id === 'keys' || a.id === 'screen');
  },

  focusDesktop: function() {
    var keys = document.getElementById('keys');
    if (keys && document.activeElement !== keys && document.body.dataset.state !== 'refused')
      keys.focus({preventScroll: true});
  },

  typeText: function(text, paste) {
    if (document.body.dataset.state !== 'running') return;
    MirvoPage.call('mirvo_type_text', [text, paste ? 1 : 0]);
  },

  // [SECTION] The screen

  // The largest size that fits the view with a small margin, centred by the page's layout:
  // the canvas holds the screen enlarged by a whole number of pixels (pixel for pixel, no
  // smoothing) and the browser fits that to the size smoothly, which keeps the pixels sharp
  // at any size. ?scaling=whole keeps to whole device pixels per screen pixel.
  fit: function() {
    var c = MirvoPage.canvas;
    if (!c) return;
    var dpr = window.devicePixelRatio || 1;
    var stage = document.getElementById('stage');
    var r = stage ? stage.getBoundingClientRect() : {width: window.innerWidth, height: window.innerHeight};
    var margin = 8;
    var fitDevice = Math.min((r.width - 2 * margin) / 640, (r.height - 2 * margin) / 480) * dpr;
    var perPixel, widthDevice; // device pixels per screen pixel, the width in device pixels
    if (MirvoPage.wholeScaling) {
      perPixel = Math.max(1, Math.floor(fitDevice));
      widthDevice = 640 * perPixel;
    } else {
      // A width of a multiple of 4 device pixels keeps the height whole.
      widthDevice = Math.max(64, Math.floor(640 * fitDevice / 4) * 4);
      perPixel = widthDevice / 640;
    }
    var prescale = Math.max(1, Math.ceil(perPixel - 1e-9));
    var sharp = Math.abs(perPixel - Math.round(perPixel)) < 1e-9;
    MirvoPage.scale = widthDevice / 640 / dpr;
    c.style.width = (widthDevice / dpr) + 'px';
    c.style.height = (widthDevice * 3 / 4 / dpr) + 'px';
    c.classList.toggle('sharp', sharp);
    if (prescale !== MirvoPage.prescale || c.width !== 640 * prescale) {
      MirvoPage.prescale = prescale;
      c.width = 640 * prescale;
      c.height = 480 * prescale;
      MirvoPage.ctx.imageSmoothingEnabled = false;
      MirvoPage.ctx.drawImage(MirvoPage.source, 0, 0, 640 * prescale, 480 * prescale);
    }
  },

  putImage: function(ptr, x, y, w, h) {
    var img = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, 640 * 480 * 4), 640, 480);
    MirvoPage.sourceCtx.putImageData(img, 0, 0, x, y, w, h);
    var n = MirvoPage.prescale, ctx = MirvoPage.ctx;
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(MirvoPage.source, x, y, w, h, x * n, y * n, w * n, h * n);
    MirvoPage.frames = (MirvoPage.frames || 0) + 1;
  },

  screenPoint: function(cx, cy, out) {
    var r = MirvoPage.canvas.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return 0;
    var x = Math.floor((cx - r.left) * 640 / r.width);
    var y = Math.floor((cy - r.top) * 480 / r.height);
    HEAP32[out >> 2] = x;
    HEAP32[(out >> 2) + 1] = y;
    return x >= 0 && y >= 0 && x < 640 && y < 480 ? 1 : 0;
  },

  // [SECTION] Waiting: the program sleeps until an event or its deadline

  timerWorker: function() {
    // Timers of a background tab are slowed down to once a minute; a worker's are not.
    if (!MirvoPage.worker && window.Worker && window.Blob) {
      var src = 'var t={};onmessage=function(e){var id=e.data[0],ms=e.data[1];' +
                'if(ms<0){clearTimeout(t[id]);delete t[id];return;}' +
                't[id]=setTimeout(function(){delete t[id];postMessage(id);},ms);};';
      try {
        MirvoPage.worker = new Worker(URL.createObjectURL(new Blob([src], {type: 'text/javascript'})));
        MirvoPage.worker.onmessage = function(e) {
          var f = MirvoPage.workerWaits[e.data];
          if (f) f();
        };
      } catch (e) {
        MirvoPage.worker = null;
      }
    }
    return MirvoPage.worker;
  },

  wait: function(ms) {
    if (MirvoPage.frozen) return new Promise(function() {});
    MirvoPage.inWait = true;
    if (MirvoPage.keepers && MirvoPage.keepRan) {
      // What the page asked to keep is on the drive and in the storage now.
      var keepers = MirvoPage.keepers;
      MirvoPage.keepers = null;
      MirvoPage.keepRan = false;
      Promise.resolve().then(function() { keepers.forEach(function(f) { f(); }); });
    }
    return new Promise(function(resolve) {
      var id = ++MirvoPage.waitId, done = false, timer = null;
      var worker = ms >= 0 ? MirvoPage.timerWorker() : null;
      var finish = function() {
        if (done || MirvoPage.frozen) return;
        done = true;
        if (timer !== null) clearTimeout(timer);
        if (worker) worker.postMessage([id, -1]);
        delete MirvoPage.workerWaits[id];
        MirvoPage.waker = null;
        MirvoPage.inWait = false;
        resolve();
      };
      MirvoPage.waker = finish;
      if (ms >= 0) {
        timer = setTimeout(finish, ms);
        if (worker) {
          MirvoPage.workerWaits[id] = finish;
          worker.postMessage([id, ms]);
        }
      }
    });
  },

  // The program in the middle of its work gives way for one turn of the browser.
  yieldBusy: function() {
    // A page that goes away has no later turn: the program goes on at once.
    if (MirvoPage.leaving) return Promise.resolve();
    MirvoPage.working = true;
    return new Promise(function(resolve) {
      setTimeout(function() {
        MirvoPage.working = false;
        resolve();
      }, 0);
    });
  },

  // The data buttons act only while the program waits, when its files are complete, or
  // after it has ended.
  ready: function() {
    var state = document.body.dataset.state;
    if (state === 'ended') return true;
    if (state === 'refused') return false; // its message stays
    if (state !== 'running' || MirvoPage.working || !MirvoPage.inWait) {
      MirvoPage.message('Mirvo is busy; try again in a moment.', false);
      return false;
    }
    return true;
  },

  // Resolves once the program has kept what is being typed (the line written, an open day
  // page stored) and the storage has it; at once when the program does not run.
  keep: function() {
    if (document.body.dataset.state !== 'running') return Promise.resolve();
    return new Promise(function(resolve) {
      (MirvoPage.keepers = MirvoPage.keepers || []).push(resolve);
      MirvoPage.call('mirvo_keep_work', [0]);
    });
  },

  kept: function() {
    MirvoPage.keepRan = true;
  },

  // [SECTION] Leaving: nothing typed is lost when the page goes

  // Out of sight (another tab, the phone's home screen, a discard to come) the program keeps
  // what is being typed and goes on. When the page goes for good (closed, reloaded, another
  // address, the browser ended, frozen) the program ends as the window's close ends it; its
  // last changes go into the journal in localStorage at once, since IndexedDB has no time
  // left, and the next start puts them on the drive. beforeunload asks only when that cannot
  // be done in time: the program in the middle of a long piece of work, or a journal too
  // large to keep.
  setUpLeaving: function() {
    document.addEventListener('visibilitychange', function() {
      if (document.visibilityState === 'hidden' && document.body.dataset.state === 'running')
        MirvoPage.call('mirvo_keep_work', [0]);
    });
    var leave = function() {
      if (document.body.dataset.state !== 'running' || MirvoPage.leaving) return;
      MirvoPage.leaving = true;
      MirvoPage.writeJournal();
      // The program runs to its end within this event's turn.
      MirvoPage.call('mirvo_keep_work', [1]);
      MirvoPage.wake();
    };
    window.addEventListener('pagehide', leave);
    document.addEventListener('freeze', leave);
    // Back from the back-forward cache or a freeze: a new start on the kept data.
    window.addEventListener('pageshow', function(e) {
      if (e.persisted && MirvoPage.leaving) window.location.reload();
    });
    document.addEventListener('resume', function() {
      if (MirvoPage.leaving) window.location.reload();
    });
    window.addEventListener('beforeunload', function(e) {
      if (document.body.dataset.state !== 'running') return;
      if (MirvoPage.working || MirvoPage.journalBytes > MirvoPage.kJournalLimit) {
        e.preventDefault();
        e.returnValue = '';
      }
    });
  },

  kJournalLimit: 3 * 1024 * 1024, // characters of localStorage's 5 million
  kJournalKey: 'mirvo-journal',

  // Notes a change of the drive for the journal.
  note: function(op) {
    MirvoPage.journal.push(op);
    MirvoPage.journalBytes += 64 + (op.data ? op.data.length * 4 / 3 : 0);
  },

  writeJournal: function() {
    if (!MirvoPage.journal.length) return true;
    try {
      var ops = MirvoPage.journal.map(function(op) {
        if (!op.data) return op;
        var s = '';
        for (var i = 0; i < op.data.length; i += 0x8000)
          s += String.fromCharCode.apply(null, op.data.subarray(i, i + 0x8000));
        return Object.assign({}, op, {data: btoa(s)});
      });
      localStorage.setItem(MirvoPage.kJournalKey, JSON.stringify(ops));
      return true;
    } catch (e) {
      return false;
    }
  },

  // The journal a page that went left, put on the loaded drive.
  replayJournal: function() {
    var text = null;
    try {
      text = localStorage.getItem(MirvoPage.kJournalKey);
    } catch (e) {}
    if (!text) return false;
    var ops = [];
    try {
      ops = JSON.parse(text);
    } catch (e) {}
    var home = MirvoPage.home + '/';
    var kept = [];
    if (!Array.isArray(ops)) ops = [];
    ops.forEach(function(op) {
      // Only the drive's own paths; each step as far as it goes (one already done is skipped).
      if (!op || typeof op.path !== 'string' || op.path.indexOf(home) !== 0 || op.path.indexOf('/../') >= 0) return;
      try {
        if (op.op === 'write') {
          var bytes = Uint8Array.from(atob(op.data), function(ch) { return ch.charCodeAt(0); });
          kept.push(Object.assign({}, op, {data: bytes}));
          var st = FS.open(op.path, 'r+');
          try {
            FS.write(st, bytes, 0, bytes.length, op.at);
          } finally {
            FS.close(st);
          }
        } else if (op.op === 'open') {
          FS.close(FS.open(op.path, op.flags & 0x240 /* O_CREAT | O_TRUNC */ | 1, 438));
        } else if (op.op === 'truncate') {
          FS.truncate(op.path, op.size);
        } else if (op.op === 'mkdir') {
          FS.mkdir(op.path);
        } else if (op.op === 'rmdir') {
          FS.rmdir(op.path);
        } else if (op.op === 'unlink') {
          FS.unlink(op.path);
        } else if (op.op === 'rename' && typeof op.to === 'string' && op.to.indexOf(home) === 0 &&
                   op.to.indexOf('/../') < 0) {
          FS.rename(op.path, op.to);
        }
        if (op.op !== 'write') kept.push(op);
      } catch (e) {}
    });
    // They stay in the journal until IndexedDB has them: a page that goes again before
    // that keeps them once more.
    MirvoPage.journal = kept;
    MirvoPage.journalBytes = 0;
    kept.forEach(function(op) { MirvoPage.journalBytes += 64 + (op.data ? op.data.length * 4 / 3 : 0); });
    return true;
  },

  wake: function() {
    if (MirvoPage.waker) MirvoPage.waker();
  },

  // [SECTION] The pointer: the program's mouse forms as CSS cursors

  setCursor: function(form, visible, pixels, hotX, hotY) {
    var c = MirvoPage.canvas;
    if (!visible) {
      c.style.cursor = 'none';
      return;
    }
    // Cursor pictures are sized in CSS pixels: as large as a screen pixel shows.
    var s = Math.max(1, Math.min(4, Math.round(MirvoPage.scale / (window.devicePixelRatio || 1))));
    var key = form + ':' + s;
    if (!MirvoPage.cursors[key]) {
      var pic = document.createElement('canvas');
      pic.width = 16 * s;
      pic.height = 16 * s;
      var g = pic.getContext('2d');
      for (var y = 0; y < 16; y++)
        for (var x = 0; x < 16; x++) {
          var p = HEAPU8[pixels + y * 16 + x]; // 0 clear, 1 black, 2 white
          if (!p) continue;
          g.fillStyle = p === 1 ? '#000' : '#fff';
          g.fillRect(x * s, y * s, s, s);
        }
      MirvoPage.cursors[key] = 'url(' + pic.toDataURL('image/png') + ') ' +
                               (hotX * s + (s >> 1)) + ' ' + (hotY * s + (s >> 1)) + ', default';
    }
    c.style.cursor = MirvoPage.cursors[key];
    c.dataset.mouseForm = String(form);
  },

  // [SECTION] Sound: one speaker, a new tone replaces the one sounding

  tone: function(hz, ms) {
    MirvoPage.tones = (MirvoPage.tones || 0) + 1;
    var a = MirvoPage.audio;
    if (!a || a.state !== 'running') return;
    if (MirvoPage.oscillator) {
      try { MirvoPage.oscillator.stop(); } catch (e) {}
      MirvoPage.oscillator = null;
    }
    if (hz <= 0) return;
    var o = a.createOscillator(), g = a.createGain();
    o.type = 'square';
    o.frequency.value = hz;
    g.gain.value = 0.08;
    o.connect(g);
    g.connect(a.destination);
    o.start();
    o.stop(a.currentTime + ms / 1000);
    o.onended = function() { if (MirvoPage.oscillator === o) MirvoPage.oscillator = null; };
    MirvoPage.oscillator = o;
  },

  // [SECTION] Calls into the program

  // Calls an exported function while the program waits (ccall would take the waiting
  // program's state for its own). Strings are passed as UTF-8 copies; returns the number,
  // or the string when asString.
  call: function(name, args, asString) {
    var held = [];
    var values = args.map(function(a) {
      if (typeof a !== 'string') return a;
      var n = lengthBytesUTF8(a) + 1, p = _malloc(n);
      stringToUTF8(a, p, n);
      held.push(p);
      return p;
    });
    try {
      var r = Module['_' + name].apply(null, values);
      return asString ? UTF8ToString(r) : r;
    } finally {
      held.forEach(function(p) { _free(p); });
    }
  },

  // [SECTION] download my data, load data

  download: async function() {
    // The line being typed and an open day page go with it.
    await MirvoPage.keep();
    if (!MirvoPage.ready()) return;
    var path = MirvoPage.call('mirvo_download_zip', [], true);
    if (path.indexOf('error: ') === 0) {
      MirvoPage.message('Could not make the archive: ' + path.substring(7), false);
      return;
    }
    var bytes = FS.readFile(path);
    FS.unlink(path);
    var url = URL.createObjectURL(new Blob([bytes], {type: 'application/zip'}));
    var a = document.createElement('a');
    var d = new Date(), pad = function(n) { return (n < 10 ? '0' : '') + n; };
    a.href = url;
    a.download = 'mirvo-data-' + d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate()) + '.zip';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
  },

  // Copies bytes into the program's memory for one call.
  withBytes: function(bytes, f) {
    var ptr = _malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, ptr);
    try {
      return f(ptr, bytes.length);
    } finally {
      _free(ptr);
    }
  },

  // A zip file, or the files of a folder (their paths within the folder picked): checked
  // in a worker of its own (mirvo-load.js) as mirvo-data check checks a drive, then offered
  // with what it replaces by what, and put in place of the drive only when confirmed.
  load: async function(files) {
    if (!MirvoPage.ready()) return;
    var total = 0;
    files.forEach(function(f) { total += f.size; });
    if (total > 512 * 1024 * 1024) {
      MirvoPage.message('That is more than 512 MB: it is not a Mirvo drive.', false);
      return;
    }
    var zip = files.length === 1 && /\.zip$/i.test(files[0].name) && !files[0].webkitRelativePath;
    MirvoPage.message('Looking at the loaded data\u2026', false);
    var answer = await MirvoPage.checkLoad(zip, files);
    if (answer.error) {
      MirvoPage.message(answer.error, false);
      return;
    }
    MirvoPage.message('', false);
    var text = 'Replace all the data of Mirvo in this browser (' + MirvoPage.describe(answer.present) +
               ') with the loaded data (' + MirvoPage.describe(answer.loaded) + ')? What is here ' +
               'now is lost: use "download my data" first to keep it.';
    var ask = MirvoPage.confirmLoad || MirvoPage.ask;
    if (!(await ask(text)) || !MirvoPage.ready()) {
      MirvoPage.message('Nothing was loaded; your data is as it was.', false);
      return;
    }
    // The program stays where it waits; the page starts again on the new data.
    MirvoPage.call('mirvo_load_begin', []);
    answer.files.forEach(function(f) {
      MirvoPage.withBytes(f.bytes || new Uint8Array(0), function(p, n) {
        MirvoPage.call('mirvo_load_file', [f.path, p, n]);
      });
    });
    var countPtr = _malloc(4);
    var error = MirvoPage.call('mirvo_load_check', [countPtr], true);
    _free(countPtr);
    if (error) {
      MirvoPage.message(error, false);
      return;
    }
    MirvoPage.frozen = true;
    error = MirvoPage.call('mirvo_load_commit', [], true);
    MirvoPage.changed = true;
    await MirvoPage.syncStorage();
    if (error) {
      MirvoPage.message(error, true);
      return;
    }
    window.location.reload();
  },

  // "2 card files with 5 cards, 1 agenda with 3 months"
  describe: function(s) {
    var n = function(k, one, many) { return k + ' ' + (k === 1 ? one : many); };
    return n(s.cardFiles, 'card file', 'card files') + ' with ' + n(s.cards, 'card', 'cards') + ', ' +
           n(s.agendas, 'agenda', 'agendas') + ' with ' + n(s.months, 'month', 'months');
  },

  // The load's check in a worker that is ended after it: the answer of load_check with the
  // loaded drive's files, or {error}.
  checkLoad: async function(zip, files) {
    var loaded = [];
    for (var i = 0; i < files.length; i++)
      loaded.push({path: files[i].webkitRelativePath || files[i].name,
                   bytes: new Uint8Array(await files[i].arrayBuffer())});
    var present = [];
    var root = MirvoPage.home + '/mirvo/C';
    var walk = function(dir, rel) {
      FS.readdir(dir).forEach(function(name) {
        if (name === '.' || name === '..' || name[0] === '.') return;
        var path = dir + '/' + name, r = rel ? rel + '/' + name : name;
        if (FS.isDir(FS.stat(path).mode)) {
          present.push({path: r + '/', bytes: null});
          walk(path, r);
        } else {
          present.push({path: r, bytes: FS.readFile(path)});
        }
      });
    };
    try {
      walk(root, '');
    } catch (e) {}
    return new Promise(function(resolve) {
      var worker;
      try {
        worker = new Worker(MirvoPage.loadWorkerUrl || 'mirvo-load.js');
      } catch (e) {
        resolve({error: 'The loaded data could not be looked at: ' + e + '.'});
        return;
      }
      var done = function(answer) {
        worker.terminate(); // and with it whatever memory the load took
        resolve(answer);
      };
      worker.onmessage = function(e) { done(e.data); };
      worker.onerror = function(e) {
        e.preventDefault();
        done({error: 'The loaded data could not be looked at: ' + (e.message || 'the check stopped') + '.'});
      };
      worker.postMessage({zip: zip, files: loaded, present: present},
                         loaded.map(function(f) { return f.bytes.buffer; }));
    });
  },

  // The page's own question: Cancel is the default (Return and Escape answer it).
  ask: function(text) {
    var d = document.getElementById('ask');
    if (!d || !d.showModal) return Promise.resolve(window.confirm(text));
    document.getElementById('ask-text').textContent = text;
    return new Promise(function(resolve) {
      var answered = function() {
        d.removeEventListener('close', answered);
        resolve(d.returnValue === 'replace');
        MirvoPage.focusDesktop();
      };
      d.returnValue = 'cancel';
      d.addEventListener('close', answered);
      d.showModal();
      document.getElementById('ask-cancel').focus();
    });
  },

  // [SECTION] Messages and notifications

  // A message over the top of the page, until it is closed or the next one comes; a fatal
  // one (the program cannot run) stays and takes the desktop and its data buttons away.
  message: function(text, fatal) {
    var m = document.getElementById('message');
    if (m) {
      document.getElementById('message-text').textContent = text;
      m.hidden = !text;
      m.className = fatal ? 'fatal' : '';
      document.getElementById('message-close').hidden = !!fatal;
    }
    if (fatal) document.body.dataset.state = 'refused';
  },

  // The tab's title while an alert (an alarm) waits out of sight.
  alertTitle: function(text) {
    var line = text.replace(/\s+/g, ' ');
    if (line.length > 80) line = line.substring(0, 79) + '\u2026';
    document.title = text ? '\u23F0 ' + line + ' \u2013 Mirvo' : 'Mirvo';
  },

  // Asks once for storage that the browser does not clear under pressure, and says so when
  // the data may not last: refused, or a private window.
  askPersistence: function() {
    var warn = function() {
      MirvoPage.message('This browser may not keep Mirvo\'s data: in a private window nothing is ' +
                        'kept once it closes, and otherwise the browser may clear it when space ' +
                        'runs short. Use "download my data" to keep a copy.', false);
    };
    var s = navigator.storage;
    if (!s || !s.persist || !s.persisted) {
      MirvoPage.storageKept = false;
      return;
    }
    // Said once in a browser that keeps the page's data; a private window forgets that too.
    var once = function() {
      try {
        if (localStorage.getItem('mirvo-storage-told')) return;
        localStorage.setItem('mirvo-storage-told', '1');
      } catch (e) {}
      warn();
    };
    s.persisted().then(function(already) {
      return already || s.persist();
    }).then(function(granted) {
      MirvoPage.storageKept = granted;
      if (!granted) once();
    }, function() {
      MirvoPage.storageKept = false;
      once();
    });
  },

  started: function() {
    document.body.dataset.state = 'running';
  },

  askNotifications: function() {
    if (!window.Notification) return;
    Notification.requestPermission().then(function() {
      var n = document.getElementById('notify');
      if (n) n.hidden = true;
    });
  },

  notify: function(text) {
    MirvoPage.notified = text;
    if (window.Notification && Notification.permission === 'granted') {
      try {
        var n = new Notification('Mirvo', {body: text, tag: 'mirvo-alarm'});
        n.onclick = function() { window.focus(); n.close(); }; // to the alarm's alert
      } catch (e) {}
    }
  },

  // [SECTION] Drive C: in IndexedDB

  // The one-tab lock, held as long as this page lives.
  tryLock: function() {
    return new Promise(function(resolve) {
      navigator.locks.request('mirvo-drive-C', {ifAvailable: true}, function(lock) {
        if (!lock) {
          resolve(false);
          return;
        }
        resolve(true);
        return new Promise(function() {});
      });
    });
  },

  openStorage: async function(home) {
    // One tab at a time: the lock lasts as long as this page.
    if (navigator.locks) {
      var got = false;
      // A page that reloads may still hold the lock for a moment.
      for (var attempt = 0; attempt < 10 && !got; attempt++) {
        if (attempt) await new Promise(function(r) { setTimeout(r, 200); });
        got = await MirvoPage.tryLock();
      }
      if (!got) return 1;
    }
    MirvoPage.home = home;

    FS.mkdir(home);
    try {
      FS.mount(IDBFS, {}, home);
    } catch (e) {
      return 2;
    }
    var failed = await new Promise(function(resolve) { FS.syncfs(true, resolve); });
    // What a page that went left kept in its journal; the first wait stores it.
    if (MirvoPage.replayJournal()) {
      MirvoPage.replayed = true;
      MirvoPage.changed = true;
    }
    MirvoPage.track();
    MirvoPage.askPersistence();
    return failed ? 2 : 0;
  },

  // Notes every change of the file system, so that a wait writes to IndexedDB only when
  // something changed (the drive is all the program writes), and keeps the changes since
  // the last write to IndexedDB began as the journal.
  track: function() {
    var home = MirvoPage.home + '/';
    var mine = function(path) { return typeof path === 'string' && path.indexOf(home) === 0; };
    var pathOf = function(p) {
      try {
        return typeof p === 'string' ? FS.lookupPath(p, {follow: false}).path : p && p.path;
      } catch (e) {
        return typeof p === 'string' ? p : null;
      }
    };
    var wrap = function(name, noteIt) {
      var f = FS[name];
      FS[name] = function() {
        MirvoPage.changed = true;
        var r = f.apply(FS, arguments);
        noteIt.apply(null, arguments);
        return r;
      };
    };
    wrap('write', function(stream, buffer, offset, length, position) {
      if (!mine(stream.path) || !length) return;
      var at = typeof position === 'number' ? position : stream.position - length;
      var bytes = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice();
      MirvoPage.note({op: 'write', path: stream.path, at: at, data: bytes});
    });
    wrap('mkdir', function(path) { if (mine(path)) MirvoPage.note({op: 'mkdir', path: path}); });
    wrap('rmdir', function(path) { if (mine(path)) MirvoPage.note({op: 'rmdir', path: path}); });
    wrap('unlink', function(path) { if (mine(path)) MirvoPage.note({op: 'unlink', path: path}); });
    wrap('rename', function(from, to) {
      if (mine(from)) MirvoPage.note({op: 'rename', path: from, to: to});
    });
    wrap('truncate', function(path, size) {
      var p = pathOf(path);
      if (mine(p)) MirvoPage.note({op: 'truncate', path: p, size: size});
    });
    wrap('ftruncate', function(fd, size) {
      var st = FS.getStream(fd);
      if (st && mine(st.path)) MirvoPage.note({op: 'truncate', path: st.path, size: size});
    });
    var open = FS.open;
    FS.open = function(path, flags) {
      // O_WRONLY, O_RDWR, O_CREAT or O_TRUNC, as strings or numbers
      var writes = typeof flags === 'string' ? flags !== 'r' : (flags & 0x243) !== 0;
      if (writes) MirvoPage.changed = true;
      var stream = open.apply(FS, arguments);
      if (writes && typeof flags === 'number' && (flags & 0x240) && mine(stream.path))
        MirvoPage.note({op: 'open', path: stream.path, flags: flags & 0x240});
      return stream;
    };
  },

  storageChanged: function() {
    return MirvoPage.changed;
  },

  syncStorage: async function() {
    MirvoPage.changed = false;
    // Going away: the journal keeps the changes, IndexedDB may have no time left.
    if (MirvoPage.leaving) MirvoPage.writeJournal();
    var covered = MirvoPage.journal.length;
    var started = performance.now();
    await new Promise(function(resolve) {
      FS.syncfs(false, function(err) {
        if (err) {
          MirvoPage.changed = true;
          MirvoPage.message('Could not keep the data in the browser\'s storage: ' + err, false);
        } else if (!MirvoPage.leaving) {
          MirvoPage.journal.splice(0, covered);
          MirvoPage.journalBytes = 0;
          MirvoPage.journal.forEach(function(op) {
            MirvoPage.journalBytes += 64 + (op.data ? op.data.length * 4 / 3 : 0);
          });
          if (MirvoPage.replayed && !MirvoPage.journal.length) {
            try {
              localStorage.removeItem(MirvoPage.kJournalKey);
            } catch (e) {}
            MirvoPage.replayed = false;
          }
        }
        MirvoPage.syncs = (MirvoPage.syncs || 0) + 1;
        MirvoPage.lastSyncMs = performance.now() - started;
        resolve();
      });
      // Going away, the program does not wait for IndexedDB's answer.
      if (MirvoPage.leaving) resolve();
    });
  },
};

// The page's settings become the program's command line: ?clock=2026-12-24+09:59:50
Module['arguments'] = (function() {
  var args = [], q = new URLSearchParams(window.location.search);
  ['clock', 'planes', 'max-windows'].forEach(function(name) {
    if (q.has(name)) args.push('--' + name, q.get(name));
  });
  return args;
})();
Module['preRun'] = [function() { MirvoPage.setUp(); }];
// A browser without WebAssembly, or a fault in the program: said on the page, not only in
// the console.
Module['onAbort'] = function(what) {
  MirvoPage.message('Mirvo stopped: ' + what + '. Reload the page; your data are kept as last stored.', true);
};
