// The browser side of the web backend (platform/web): storage, vibration, links, the network,
// the back button, the sound's unlock and pause, and what the page is told.
// Linked with --js-library; the C++ declarations are in web_browser.h.

mergeInto(LibraryManager.library, {
  $RingshotWeb: {
    backArmed: false,   // our extra history entry is in place
    backEnabled: false, // the game is running and wants the back button
    backCallback: 0,
    paused: false,      // the tab is hidden: sound stays off
    unlocked: false,    // a gesture has let the sound start
    shareId: 0,         // the last share asked for
    shareAnswer: -1,    // its outcome once the device answers
    // Every Web Audio context OpenAL made (usually one).
    audioContexts: function() {
      var out = [];
      if (typeof AL !== 'undefined' && AL.contexts) {
        for (var id in AL.contexts) {
          var c = AL.contexts[id];
          if (c && c.audioCtx) out.push(c.audioCtx);
        }
      }
      return out;
    },
    // Browsers count only some events as a user's gesture: touchend, mouseup, keydown...
    onGesture: function() {
      if (!RingshotWeb.paused) {
        RingshotWeb.audioContexts().forEach(function(ctx) {
          if (ctx.state === 'suspended') ctx.resume();
        });
        RingshotWeb.unlocked = true;
      }
      // History entries pushed without a gesture are skipped by Chrome's back button, so the
      // trap is (re)armed here rather than at start or right after a back press.
      if (RingshotWeb.backEnabled && !RingshotWeb.backArmed) {
        history.pushState({ringshot: 1}, '');
        RingshotWeb.backArmed = true;
      }
    },
    notify: function(what, detail) {
      if (typeof Module['onGameEvent'] === 'function') Module['onGameEvent'](what, detail);
    },
  },

  ringshot_web_languages__deps: ['$stringToNewUTF8'],
  ringshot_web_languages: function() {
    var list = [];
    try {
      var asked = new URLSearchParams(location.search).get('lang');
      if (asked) list.push(asked);
    } catch (e) {
      // No query to read: the browser's languages alone.
    }
    var browser = navigator.languages && navigator.languages.length ? navigator.languages
                                                                   : [navigator.language || ''];
    for (var i = 0; i < browser.length; i++) list.push(String(browser[i]).replace(/,/g, ''));
    return stringToNewUTF8(list.join(','));
  },

  ringshot_web_storage_read__deps: ['$stringToNewUTF8'],
  ringshot_web_storage_read: function(key) {
    try {
      var value = window.localStorage.getItem(UTF8ToString(key));
      return value === null ? 0 : stringToNewUTF8(value);
    } catch (e) {
      return 0;  // storage turned off: as if empty
    }
  },

  ringshot_web_storage_write: function(key, value) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  // The storage event comes only from other pages of the site, never from our own writes.
  ringshot_web_storage_watch: function(key, changed, context) {
    var name = UTF8ToString(key);
    window.addEventListener('storage', function(e) {
      try {
        if (e.storageArea !== window.localStorage) return;
      } catch (err) {
        return;  // storage turned off
      }
      if (e.key !== null && e.key !== name) return;
      {{{ makeDynCall('vp', 'changed') }}}(context);
    });
  },

  ringshot_web_vibrate: function(pattern, count) {
    if (!navigator.vibrate) return;
    var list = [];
    for (var i = 0; i < count; i++) list.push(HEAP32[(pattern >> 2) + i]);
    try {
      navigator.vibrate(list);
    } catch (e) {
      // Refused before the first gesture: nothing to do.
    }
  },

  ringshot_web_open_url: function(url) {
    // noopener: the new page gets no handle on the game's window (window.open then returns
    // null, so a blocked pop-up cannot be told from an opened one).
    try {
      window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
      return 1;
    } catch (e) {
      return 0;
    }
  },

  // The Web Share API where the browser has it, else the clipboard. Both answer later (4: wait
  // for ringshot_web_share_answer); 0 when neither is there. The answer: 1 shared, 2 copied,
  // 3 the player closed the share sheet, 0 failed. A refused share sheet falls back to the
  // clipboard.
  ringshot_web_share__deps: ['$RingshotWeb'],
  ringshot_web_share: function(text, url) {
    var t = UTF8ToString(text), u = UTF8ToString(url);
    var id = ++RingshotWeb.shareId;
    RingshotWeb.shareAnswer = -1;
    var answer = function(code) {
      if (id === RingshotWeb.shareId) RingshotWeb.shareAnswer = code;
    };
    var copy = function() {
      if (!navigator.clipboard || !navigator.clipboard.writeText) return false;
      try {
        navigator.clipboard.writeText(u ? t + ' ' + u : t).then(
          function() { answer(2); }, function() { answer(0); });
      } catch (e) {
        return false;
      }
      return true;
    };
    if (navigator.share) {
      var data = {text: t};
      if (u) data.url = u;
      var sheet;
      try {
        sheet = navigator.share(data);
      } catch (e) {
        sheet = Promise.reject(e);
      }
      Promise.resolve(sheet).then(function() { answer(1); }, function(e) {
        if (e && e.name === 'AbortError') answer(3);
        else if (!copy()) answer(0);
      });
      return 4;
    }
    return copy() ? 4 : 0;
  },

  ringshot_web_share_answer__deps: ['$RingshotWeb'],
  ringshot_web_share_answer: function() {
    var code = RingshotWeb.shareAnswer;
    RingshotWeb.shareAnswer = -1;
    return code;
  },

  // The page's address without its query (malloc'd), and one value of its query (or null).
  ringshot_web_page_address__deps: ['$stringToNewUTF8'],
  ringshot_web_page_address: function() {
    return stringToNewUTF8(location.origin + location.pathname);
  },
  ringshot_web_page_query__deps: ['$stringToNewUTF8'],
  ringshot_web_page_query: function(key) {
    var v = new URLSearchParams(location.search).get(UTF8ToString(key));
    // A C string ends at a NUL: one inside (%00) becomes a character no value may hold, so the
    // game refuses what it was given, not what came before the NUL.
    return v === null ? 0 : stringToNewUTF8(v.replace(/\0/g, '\uFFFD'));
  },
  ringshot_web_drop_page_query: function(key) {
    try {
      var params = new URLSearchParams(location.search);
      params.delete(UTF8ToString(key));
      var query = params.toString();
      history.replaceState(history.state, '',
        location.pathname + (query ? '?' + query : '') + location.hash);
    } catch (e) {
      // A page that cannot rewrite its address says the notice again on a reload.
    }
  },

  // 0: offline, 1: on a local network (or unknown), 2: on mobile data.
  ringshot_web_network: function() {
    if (navigator.onLine === false) return 0;
    var c = navigator.connection;
    return c && c.type === 'cellular' ? 2 : 1;
  },

  ringshot_web_install__deps: ['$RingshotWeb'],
  ringshot_web_install: function(backCallback) {
    RingshotWeb.backCallback = backCallback;
    RingshotWeb.backEnabled = true;
    ['touchend', 'mouseup', 'keydown', 'pointerup'].forEach(function(type) {
      document.addEventListener(type, RingshotWeb.onGesture, true);
    });
    window.addEventListener('popstate', function() {
      if (!RingshotWeb.backArmed) return;  // our own history.back() after quitting
      RingshotWeb.backArmed = false;
      if (RingshotWeb.backEnabled) {{{ makeDynCall('v', 'RingshotWeb.backCallback') }}}();
    });
    // Long presses must not open the page's menu over the game.
    document.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    // Safari's pinch zoom ignores the viewport's user-scalable=no.
    document.addEventListener('gesturestart', function(e) { e.preventDefault(); });
    // For the page and its tests: "none", "suspended" (before the first touch, or hidden) or
    // "running".
    Module['soundState'] = function() {
      var list = RingshotWeb.audioContexts();
      return list.length ? list[0].state : 'none';
    };
  },

  ringshot_web_pause_sound__deps: ['$RingshotWeb'],
  ringshot_web_pause_sound: function(pause) {
    RingshotWeb.paused = !!pause;
    RingshotWeb.audioContexts().forEach(function(ctx) {
      if (pause && ctx.state === 'running') ctx.suspend();
      else if (!pause && RingshotWeb.unlocked && ctx.state === 'suspended') ctx.resume();
    });
  },

  // A lost WebGL context took every object with it: forget their names, so the renderer's
  // deletes before it builds again are quiet no-ops instead of warnings about a stale context.
  ringshot_web_forget_gl__deps: ['$GL'],
  ringshot_web_forget_gl: function() {
    // Named one by one, not by strings: the minifier renames GL's tables.
    GL.buffers = [];
    GL.programs = [];
    GL.framebuffers = [];
    GL.renderbuffers = [];
    GL.textures = [];
    GL.shaders = [];
  },

  ringshot_web_quit__deps: ['$RingshotWeb'],
  ringshot_web_quit: function() {
    RingshotWeb.backEnabled = false;
    RingshotWeb.paused = true;
    RingshotWeb.audioContexts().forEach(function(ctx) { ctx.suspend(); });
    // Give the back button back to the browser: drop our entry.
    if (RingshotWeb.backArmed) {
      RingshotWeb.backArmed = false;
      history.back();
    }
    RingshotWeb.notify('quit');
  },

  ringshot_web_notify__deps: ['$RingshotWeb'],
  ringshot_web_notify: function(what, detail) {
    RingshotWeb.notify(UTF8ToString(what), detail ? UTF8ToString(detail) : '');
  },

  // The board's requests: fetch, its answer kept until the game takes it between frames.
  ringshot_web_http_start__deps: ['$RingshotWeb'],
  ringshot_web_http_start: function(id, method, url, body) {
    var m = UTF8ToString(method), u = UTF8ToString(url), b = UTF8ToString(body);
    var init = {method: m, cache: 'no-store', credentials: 'omit'};
    if (m !== 'GET' && m !== 'HEAD') {
      init.body = b;
      init.headers = {'Content-Type': 'application/json'};
    }
    var answers = RingshotWeb.httpAnswers || (RingshotWeb.httpAnswers = {});
    fetch(u, init).then(function(res) {
      return res.text().then(function(text) {
        var after = res.headers.get('Retry-After');
        answers[id] = {status: res.status, body: text,
                       retryAfter: after && /^\d+$/.test(after) ? Number(after) : -1};
      });
    }).catch(function(e) {
      answers[id] = {status: 0, body: String((e && e.message) || e || 'network error'),
                     retryAfter: -1};
    });
  },
  ringshot_web_http_take__deps: ['$RingshotWeb', '$stringToNewUTF8'],
  ringshot_web_http_take: function(id, status, retryAfter) {
    var answers = RingshotWeb.httpAnswers;
    var a = answers && answers[id];
    if (!a) return 0;
    delete answers[id];
    HEAP32[status >> 2] = a.status;
    HEAP32[retryAfter >> 2] = a.retryAfter;
    return stringToNewUTF8(a.body);
  },
  ringshot_web_online_again__deps: ['$RingshotWeb'],
  ringshot_web_online_again: function() {
    if (!RingshotWeb.onlineWatched) {
      RingshotWeb.onlineWatched = true;
      window.addEventListener('online', function() { RingshotWeb.onlineAgain = true; });
    }
    var again = !!RingshotWeb.onlineAgain;
    RingshotWeb.onlineAgain = false;
    return again ? 1 : 0;
  },
  // main.js reads the page's config.json before the game starts: {"board": "self"} is the
  // page's own server, else an origin.
  ringshot_web_board_address__deps: ['$stringToNewUTF8'],
  ringshot_web_board_address: function() {
    var board = (Module['config'] && Module['config']['board']) || '';
    if (board === 'self') board = location.origin;
    return stringToNewUTF8(typeof board === 'string' ? board : '');
  },
  ringshot_web_ask_name__deps: ['$RingshotWeb'],
  ringshot_web_ask_name: function(prompt, current, problem, ok, cancel) {
    var form = document.getElementById('name-ask');
    if (!form) return;
    if (!prompt) {
      form.hidden = true;
      return;
    }
    var input = document.getElementById('name-ask-input');
    document.getElementById('name-ask-prompt').textContent = UTF8ToString(prompt);
    document.getElementById('name-ask-problem').textContent = UTF8ToString(problem);
    document.getElementById('name-ask-ok').textContent = UTF8ToString(ok);
    var no = document.getElementById('name-ask-cancel');
    no.textContent = UTF8ToString(cancel);
    input.value = UTF8ToString(current);
    form.onsubmit = function(e) {
      e.preventDefault();
      RingshotWeb.nameAnswer = {name: input.value};
    };
    no.onclick = function() { RingshotWeb.nameAnswer = {cancelled: true}; };
    form.hidden = false;
    input.focus();
  },
  ringshot_web_name_answer__deps: ['$RingshotWeb', '$stringToNewUTF8'],
  ringshot_web_name_answer: function(cancelled) {
    var a = RingshotWeb.nameAnswer;
    if (!a) return 0;
    RingshotWeb.nameAnswer = null;
    HEAP32[cancelled >> 2] = a.cancelled ? 1 : 0;
    return a.cancelled ? 0 : stringToNewUTF8(a.name);
  },
});
