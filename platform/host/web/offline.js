// The page's side of the installable, offline site: registers the service worker, looks
// for a new version now and then, and says once that a new version is ready, which the
// next load of the page starts (the worker keeps serving this page the build it started
// with). Runs inside the program's module.

var MirvoOffline = {
  registration: null,
  noticeShown: false,
  lastCheck: 0,
  checkEveryMs: 60 * 60 * 1000, // a page left open looks for a new version once an hour
  notice: 'A new version of Mirvo is ready. It starts the next time you open or reload this page.',

  begin: function() {
    var sw = navigator.serviceWorker;
    sw.addEventListener('message', function(e) {
      if (e.data && e.data.type === 'mirvo-new-version') MirvoOffline.showNotice();
    });
    // The worker that serves this page, and each that takes over from it, is asked whether
    // this page runs the newest build.
    var hello = function() {
      if (sw.controller) sw.controller.postMessage({type: 'mirvo-hello'});
    };
    sw.addEventListener('controllerchange', hello);
    hello();
    // The worker is registered once the desktop is up: its first install fetches the
    // site's files, which would otherwise slow down the first visit's start.
    var body = document.body;
    if (body && body.dataset.state === 'loading') {
      var watch = new MutationObserver(function() {
        if (body.dataset.state === 'loading') return;
        watch.disconnect();
        MirvoOffline.register();
      });
      watch.observe(body, {attributes: true, attributeFilter: ['data-state']});
    } else {
      MirvoOffline.register();
    }
  },

  register: function() {
    navigator.serviceWorker.register('service-worker.js').then(function(reg) {
      MirvoOffline.registration = reg;
      MirvoOffline.lastCheck = Date.now();
      setInterval(MirvoOffline.check, MirvoOffline.checkEveryMs);
      document.addEventListener('visibilitychange', function() {
        if (document.visibilityState === 'visible' && Date.now() - MirvoOffline.lastCheck > 10 * 60 * 1000)
          MirvoOffline.check();
      });
    }, function(e) {
      console.warn('Mirvo works only online here: the service worker was refused (' + e + ')');
    });
  },

  // Looks for a new version on the server; without a network nothing happens.
  check: function() {
    var reg = MirvoOffline.registration;
    MirvoOffline.lastCheck = Date.now();
    return reg ? reg.update().then(function() {}, function() {}) : Promise.resolve();
  },

  showNotice: function() {
    if (MirvoOffline.noticeShown) return;
    MirvoOffline.noticeShown = true;
    var style = document.createElement('style');
    // Over the page, as a GEM alert box is: it moves nothing under the pointer.
    style.textContent = '#update { position: fixed; left: 50%; bottom: 12px; transform: translateX(-50%);' +
                        ' display: flex; gap: 12px; align-items: center; padding: 6px 10px; z-index: 10;' +
                        ' background: #fff; color: #000; border: 2px solid #000; box-shadow: 4px 4px 0 #000; }' +
                        ' #update[hidden] { display: none; }';
    document.head.appendChild(style);
    var box = document.createElement('div');
    box.id = 'update';
    box.setAttribute('role', 'status');
    var text = document.createElement('span');
    text.textContent = MirvoOffline.notice;
    var ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'OK';
    ok.addEventListener('click', function() {
      box.hidden = true;
      var screen = document.getElementById('screen');
      if (screen) screen.focus();
    });
    box.appendChild(text);
    box.appendChild(ok);
    document.body.appendChild(box);
  },
};

// Service workers need a secure context (HTTPS or this machine); elsewhere the page runs as
// before, online only.
if (navigator.serviceWorker && window.isSecureContext) {
  try {
    MirvoOffline.begin();
  } catch (e) {
    console.warn('Mirvo: no offline version: ' + e);
  }
}
