// The site's service worker: keeps the files of one build of the site so that the page
// starts without a network, and hands a new build over as a whole. The build writes
// service-worker.js from this file with the site's files and their SHA-256.
//
// A new build's worker fetches all of its files and checks each against its hash before it
// is installed; one that is missing or differs (a server half-way through an update) leaves
// the installed version as it is. Installed, it takes over at once, but every page goes on
// with the build it started with: the worker notes which build each page was opened with
// and answers that page's requests from that build's files, and tells it that a new
// version is ready. Only a new load of the page starts the new build.
// Only the site's own files are answered from the cache; everything else, the data the
// page downloads included, goes to the network and is never kept.

const kVersion = '@MIRVO_SITE_VERSION@';
const kFiles = [
@MIRVO_SITE_FILES@];

const kBase = new URL('./', self.location);
// Sites on other paths of the same origin keep caches of their own.
const kPrefix = 'mirvo-site ' + kBase.pathname + ' ';
const kCache = kPrefix + kVersion;
const kPagesCache = kPrefix + 'pages'; // the build each open page started with
const kNames = new Set(kFiles.map(f => f[0]));
// The addresses that open the page: the folder itself, index.html and mirvo.html.
const kPages = new Set(['', 'index.html', 'mirvo.html']);

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), b => b.toString(16).padStart(2, '0')).join('');
}

async function fetchChecked(url, sha256, cacheMode) {
  const response = await fetch(url, {cache: cacheMode});
  if (!response.ok) return null;
  const bytes = await response.clone().arrayBuffer();
  return hex(await crypto.subtle.digest('SHA-256', bytes)) === sha256 ? response : null;
}

async function keep(cache, name, sha256) {
  const url = new URL(name, kBase);
  // What the page has just loaded is usually in the browser's HTTP cache; a file there that
  // is not this build's (an older one) is fetched again past it.
  const response = (await fetchChecked(url, sha256, 'default')) || (await fetchChecked(url, sha256, 'no-store'));
  if (!response) throw new Error(`${name}: not the file of this build`);
  await cache.put(url, response);
}

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    try {
      await Promise.all(kFiles.map(([name, sha256]) => keep(cache, name, sha256)));
    } catch (e) {
      await caches.delete(kCache);
      throw e;
    }
    await self.skipWaiting();
  })());
});

// [SECTION] The build of each page, kept in a cache of its own: the worker may be stopped
// and started again while a page lives.

const pageBuilds = new Map();
const pageKey = id => new URL('page/' + encodeURIComponent(id), kBase);

// The build a page was opened with, or null when no worker served its opening.
async function noteOf(clientId) {
  if (!clientId) return null;
  if (!pageBuilds.has(clientId)) {
    const kept = await caches.match(pageKey(clientId), {cacheName: kPagesCache});
    if (!kept) return null;
    pageBuilds.set(clientId, await kept.text());
  }
  return pageBuilds.get(clientId);
}

async function buildOf(clientId) {
  return (await noteOf(clientId)) || kVersion;
}

async function noteBuild(clientId, version) {
  pageBuilds.set(clientId, version);
  await (await caches.open(kPagesCache)).put(pageKey(clientId), new Response(version));
}

// The caches of builds that no open page uses any more, and the notes of closed pages,
// are removed.
async function tidy() {
  const open = new Set((await self.clients.matchAll({type: 'all', includeUncontrolled: true})).map(c => c.id));
  const pages = await caches.open(kPagesCache);
  const used = new Set([kVersion]);
  for (const request of await pages.keys()) {
    const id = decodeURIComponent(new URL(request.url).pathname.split('/').pop());
    if (open.has(id)) {
      used.add(await buildOf(id));
    } else {
      pageBuilds.delete(id);
      await pages.delete(request);
    }
  }
  for (const name of await caches.keys())
    if (name.startsWith(kPrefix) && name !== kPagesCache && !used.has(name.substring(kPrefix.length)))
      await caches.delete(name);
}

// Tells a page that runs an older build that a new one is ready.
async function tell(client) {
  if (client.type === 'window' && (await buildOf(client.id)) !== kVersion)
    client.postMessage({type: 'mirvo-new-version'});
}

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    // Pages that came from the server before there was a worker (the first visit) are
    // taken to run this build.
    for (const client of await self.clients.matchAll({type: 'window', includeUncontrolled: true}))
      if (!(await noteOf(client.id))) await noteBuild(client.id, kVersion);
    await self.clients.claim();
    for (const client of await self.clients.matchAll({type: 'window'})) await tell(client);
    await tidy();
  })());
});

// A page that starts asks whether it runs the newest build.
self.addEventListener('message', event => {
  if (!event.data || event.data.type !== 'mirvo-hello' || !event.source) return;
  event.waitUntil((async () => {
    await tell(event.source);
    await tidy();
  })());
});

// [SECTION] Requests

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== kBase.origin || !url.pathname.startsWith(kBase.pathname)) return;
  const rest = url.pathname.substring(kBase.pathname.length);
  const navigation = request.mode === 'navigate' && kPages.has(rest);
  if (!navigation && !kNames.has(rest)) return;
  event.respondWith((async () => {
    let version = kVersion;
    if (navigation) {
      // A new page: the newest build, from now on for all its requests.
      if (event.resultingClientId) await noteBuild(event.resultingClientId, kVersion);
    } else {
      version = await buildOf(event.clientId);
    }
    const name = navigation ? (kNames.has('index.html') ? 'index.html' : 'mirvo.html') : rest;
    const file = new URL(name, kBase);
    // (caches.match with a cache's name opens no cache that is not there)
    const kept = (await caches.match(file, {cacheName: kPrefix + version})) ||
                 (await caches.match(file, {cacheName: kCache}));
    return kept || fetch(request);
  })());
});
