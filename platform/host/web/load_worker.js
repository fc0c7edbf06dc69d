// The worker that checks a load before the page offers it (web_load_check.cpp): it takes the
// loaded files and the page's present drive, answers with the reason for a refusal or with
// what both hold and the loaded drive's files, and is ended by the page after one load, so
// that the memory a load took is given back to the browser.

var MirvoLoad = {
  started: null,

  // Copies bytes into the module's memory for one call.
  withBytes: function(bytes, f) {
    var ptr = _malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, ptr);
    try {
      return f(ptr, bytes.length);
    } finally {
      _free(ptr);
    }
  },

  withString: function(text, f) {
    var n = lengthBytesUTF8(text) + 1, p = _malloc(n);
    stringToUTF8(text, p, n);
    try {
      return f(p);
    } finally {
      _free(p);
    }
  },

  // The files under a folder of the file system, by their paths from it.
  files: function(root) {
    var out = [];
    var walk = function(dir, rel) {
      FS.readdir(dir).forEach(function(name) {
        if (name === '.' || name === '..') return;
        var path = dir + '/' + name, r = rel ? rel + '/' + name : name;
        if (FS.isDir(FS.stat(path).mode)) {
          out.push({path: r + '/', bytes: null});
          walk(path, r);
        } else {
          out.push({path: r, bytes: FS.readFile(path)});
        }
      });
    };
    walk(root, '');
    return out;
  },

  check: function(d) {
    _load_begin();
    d.present.forEach(function(f) {
      MirvoLoad.withString(f.path, function(p) {
        MirvoLoad.withBytes(f.bytes || new Uint8Array(0), function(b, n) { _present_file(p, b, n); });
      });
    });
    d.files.forEach(function(f) {
      if (d.zip) {
        MirvoLoad.withBytes(f.bytes, function(b, n) { _load_zip(b, n); });
      } else {
        MirvoLoad.withString(f.path, function(p) {
          MirvoLoad.withBytes(f.bytes, function(b, n) { _load_file(p, b, n); });
        });
      }
      f.bytes = null; // read once: its memory may go
    });
    var answer = JSON.parse(UTF8ToString(_load_check()));
    if (!answer.error) answer.files = MirvoLoad.files('/load/C');
    return answer;
  },
};

MirvoLoad.started = new Promise(function(resolve) { Module['onRuntimeInitialized'] = resolve; });

self.onmessage = function(e) {
  MirvoLoad.started.then(function() {
    var answer;
    try {
      answer = MirvoLoad.check(e.data);
    } catch (err) {
      answer = {error: 'The loaded data could not be looked at: ' + err + '.'};
    }
    var moved = (answer.files || []).filter(function(f) { return f.bytes; }).map(function(f) { return f.bytes.buffer; });
    self.postMessage(answer, moved);
  });
};
