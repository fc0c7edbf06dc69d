// The page's side of the browser front end: the canvas and its scale, waiting and waking,
// the pointer, sound, drive C: in IndexedDB, the one-tab lock, and the data buttons.
// Runs inside the program's module (before it starts), so it reaches FS and the heap.

var MirvoPage = {
  canvas: null,
  ctx: null,
  scale: 1,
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
    MirvoPage.ctx.imageSmoothingEnabled = false;
    MirvoPage.fit();
    window.addEventListener('resize', MirvoPage.fit);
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
      if (b) b.addEventListener('click', function() { b.blur(); f(); });
    };
    bind('download', MirvoPage.download);
    bind('load-zip', function() { document.getElementById('zip-input').click(); });
    bind('load-folder', function() { document.getElementById('folder-input').click(); });
    bind('notify', MirvoPage.askNotifications);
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
  },

  // The largest whole number of device pixels per screen pixel that fits the window; the
  // canvas keeps 640 x 480 pixels and the browser scales it without smoothing.
  fit: function() {
    var c = MirvoPage.canvas;
    var dpr = window.devicePixelRatio || 1;
    var bar = document.getElementById('bar');
    var barH = bar ? bar.getBoundingClientRect().height : 0;
    var w = window.innerWidth * dpr, h = (window.innerHeight - barH - 8) * dpr;
    var s = Math.max(1, Math.floor(Math.min(w / 640, h / 480)));
    MirvoPage.scale = s;
    c.style.width = (640 * s / dpr) + 'px';
    c.style.height = (480 * s / dpr) + 'px';
  },

  putImage: function(ptr, x, y, w, h) {
    var img = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, 640 * 480 * 4), 640, 480);
    MirvoPage.ctx.putImageData(img, 0, 0, x, y, w, h);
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
    if (document.body.dataset.state === 'ended') return true;
    if (document.body.dataset.state !== 'running' || MirvoPage.working || !MirvoPage.inWait) {
      MirvoPage.message('Mirvo is busy; try again in a moment.', false);
      return false;
    }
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

  download: function() {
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

  // A zip file, or the files of a folder (their paths within the folder picked).
  load: async function(files) {
    if (!MirvoPage.ready()) return;
    var total = 0;
    files.forEach(function(f) { total += f.size; });
    if (total > 512 * 1024 * 1024) {
      MirvoPage.message('That is more than 512 MB: it is not a Mirvo drive.', false);
      return;
    }
    MirvoPage.call('mirvo_load_begin', []);
    var zip = files.length === 1 && /\.zip$/i.test(files[0].name) && !files[0].webkitRelativePath;
    for (var i = 0; i < files.length; i++) {
      var bytes = new Uint8Array(await files[i].arrayBuffer());
      if (zip) {
        MirvoPage.withBytes(bytes, function(p, n) { MirvoPage.call('mirvo_load_zip', [p, n]); });
      } else {
        var path = files[i].webkitRelativePath || files[i].name;
        MirvoPage.withBytes(bytes, function(p, n) {
          MirvoPage.call('mirvo_load_file', [path, p, n]);
        });
      }
    }
    var countPtr = _malloc(4);
    var error = MirvoPage.call('mirvo_load_check', [countPtr], true);
    var count = HEAP32[countPtr >> 2];
    _free(countPtr);
    if (error) {
      MirvoPage.message(error, false);
      return;
    }
    var ask = MirvoPage.confirmLoad || function(text) { return window.confirm(text); };
    if (!ask('Replace ALL the data of Mirvo in this browser with the ' + count +
             ' loaded files? What is here now is lost: use "download my data" first to keep it.')) {
      MirvoPage.call('mirvo_load_begin', []);
      MirvoPage.message('Nothing was loaded; your data is as it was.', false);
      return;
    }
    // The program stays where it waits; the page starts again on the new data.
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

  // [SECTION] Messages and notifications

  message: function(text, fatal) {
    var m = document.getElementById('message');
    if (m) {
      m.textContent = text;
      m.hidden = !text;
      m.className = fatal ? 'fatal' : '';
    }
    if (fatal) document.body.dataset.state = 'refused';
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
    MirvoPage.track();
    return failed ? 2 : 0;
  },

  // Notes every change of the file system, so that a wait writes to IndexedDB only when
  // something changed (the drive is all the program writes).
  track: function() {
    var mark = function(f) {
      return function() {
        MirvoPage.changed = true;
        return f.apply(FS, arguments);
      };
    };
    ['write', 'mkdir', 'unlink', 'rmdir', 'rename', 'truncate', 'ftruncate', 'utime'].forEach(
        function(name) { FS[name] = mark(FS[name]); });
    var open = FS.open;
    FS.open = function(path, flags) {
      // O_WRONLY, O_RDWR, O_CREAT or O_TRUNC, as strings or numbers
      if (typeof flags === 'string' ? flags !== 'r' : (flags & 0x243) !== 0) MirvoPage.changed = true;
      return open.apply(FS, arguments);
    };
  },

  storageChanged: function() {
    return MirvoPage.changed;
  },

  syncStorage: async function() {
    MirvoPage.changed = false;
    var started = performance.now();
    await new Promise(function(resolve) {
      FS.syncfs(false, function(err) {
        if (err) {
          MirvoPage.changed = true;
          MirvoPage.message('Could not keep the data in the browser\'s storage: ' + err, false);
        }
        MirvoPage.syncs = (MirvoPage.syncs || 0) + 1;
        MirvoPage.lastSyncMs = performance.now() - started;
        resolve();
      });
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
