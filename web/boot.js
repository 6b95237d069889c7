// The page's side of the game: the arguments (and the automation script) from the address, the
// saved game on the browser's storage, full screen and sound on the first tap, silence while the
// tab is hidden, and a small interface for tests (window.flingbody).
//
// Address parameters (all optional):
//   seed=N            the game's random seed
//   frame-time=S      every frame advances the clock by S seconds (deterministic runs)
//   script=TEXT       an automation script (the desktop's --script, one command per line)
//   events=1          keep the event log (always on with a script): flingbody.events()
//   net=MODE          writes net.json in the save folder: real, offline or online
//   pixel-ratio=R     the canvas's drawing buffer is its page size times R (default: the screen's
//                     pixel ratio, capped at the 1920x1080 of the game's canvas)
(function () {
  "use strict";
  var params = new URLSearchParams(location.search);
  var SAVE = "/save", PAGE = "/page";
  var note = document.getElementById("note");
  var canvas = document.getElementById("canvas");
  var args = ["--save-dir", SAVE];
  if (params.has("seed")) args.push("--seed", params.get("seed"));
  if (params.has("frame-time")) args.push("--frame-time", params.get("frame-time"));
  if (params.has("script")) args.push("--script", PAGE + "/play.script");
  var logEvents = params.has("script") || params.get("events") === "1";
  if (logEvents) args.push("--events", PAGE + "/events.jsonl");

  // The drawing buffer's pixels per page pixel. The screen's ratio gives sharp pictures, but never
  // more pixels than the game's 1920x1080 reference canvas: its art has no finer detail, and every
  // pixel costs fill rate every frame (a phone with a ratio of 3 would draw 2.5 times as many).
  // Where frames still come slowly (a weak or software-rendered GPU), the page draws fewer
  // pixels: see adaptResolution.
  var fixedRatio = params.has("pixel-ratio") ? Math.min(4, Math.max(0.25, Number(params.get("pixel-ratio")) || 1)) : 0;
  function pixelRatio() {
    if (fixedRatio) return fixedRatio;
    var ratio = window.devicePixelRatio || 1;
    var w = canvas.getBoundingClientRect().width;
    return (w > 0 ? Math.min(ratio, 1920 / w) : ratio) * resolution.scale;
  }

  // Frames are timed by the browser's frame clock (see requestAnimationFrame below). The canvas
  // draws with 0.8 times the pixel ratio, down to 0.75 pixels per page pixel (blurrier is not
  // worth the smoothness), when frames come slowly: the median of 30 frames over 20 ms (under 50
  // a second), or, over 120 frames, two or more dropped ones (longer than 1.5 times the shortest
  // frame there, the screen's own period), so that hardly one frame in a hundred is late. It never
  // goes back up, so it cannot swing. The first 60 frames (start-up) and the 10 after a change are
  // not counted.
  var resolution = {scale: 1, recent: [], window: [], settle: 60};
  function adaptResolution(interval) {
    if (fixedRatio) return;
    if (resolution.settle > 0) { resolution.settle--; return; }
    if (document.hidden || interval > 250) return;  // a hidden tab, or the frame after one
    resolution.recent.push(interval);
    resolution.window.push(interval);
    var slow = false;
    if (resolution.recent.length >= 30) {
      var sorted = resolution.recent.sort(function (a, b) { return a - b; });
      slow = sorted[sorted.length >> 1] > 20;
      resolution.recent = [];
    }
    if (resolution.window.length >= 120) {
      var period = Math.min.apply(null, resolution.window), dropped = 0;
      for (var i = 0; i < resolution.window.length; i++) if (resolution.window[i] > 1.5 * period) dropped++;
      slow = slow || dropped >= 2;
      resolution.window = [];
    }
    if (!slow || pixelRatio() * 0.8 < 0.75) return;
    resolution.scale *= 0.8;
    resolution.recent = [];
    resolution.window = [];
    resolution.settle = 10;
    // SDL re-reads the pixel ratio on a resize and gives the canvas its new drawing buffer.
    window.dispatchEvent(new Event("resize"));
  }

  var state = {
    started: false, exited: null, persisted: 0, persisting: false, again: false, lastError: null,
    frames: [], intervals: [], ticks: [], frameStart: 0, lastFrame: 0, tick: 0, lastTick: 0, measure: false
  };

  // Copies the save folder to IndexedDB, one copy at a time; writes made during a copy are taken
  // by the one after it.
  function persist() {
    if (state.persisting) { state.again = true; return; }
    state.persisting = true;
    FS.syncfs(false, function (err) {
      state.persisting = false;
      if (err) state.lastError = String(err); else state.persisted++;
      if (state.again) { state.again = false; persist(); }
    });
  }

  // The browser's frame clock: the time each animation frame is for (its callback's argument). The
  // time between two of them is a frame's length as the screen shows it (a dropped frame doubles
  // it), whereas the clock at the callback's start (state.lastFrame) also carries the jitter of
  // when the page's thread gets to run.
  var raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (cb) {
    return raf(function (t) { state.tick = t; cb(t); });
  };

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (t) { console.log(t); },
    printErr: function (t) { console.warn(t); },
    preRun: [function () {
      FS.mkdir(SAVE);
      FS.mount(IDBFS, {}, SAVE);
      FS.mkdir(PAGE);
      if (params.has("script")) FS.writeFile(PAGE + "/play.script", params.get("script"));
      addRunDependency("savegame");
      FS.syncfs(true, function (err) {
        if (err) console.warn("flingbody: the saved game could not be read: " + err);
        if (params.has("net")) FS.writeFile(SAVE + "/net.json", JSON.stringify({mode: params.get("net")}));
        removeRunDependency("savegame");
      });
    }],
    onRuntimeInitialized: function () { state.started = true; note.hidden = true; },
    fbPersist: persist,
    fbPixelRatio: pixelRatio,
    fbExited: function (code) { state.exited = code; },
    // Frame timing: the time the game's frame takes, and the time between frames.
    preMainLoop: function () {
      var now = performance.now();
      if (state.lastTick) adaptResolution(state.tick - state.lastTick);
      if (state.measure && state.lastFrame) state.intervals.push(now - state.lastFrame);
      if (state.measure && state.lastTick) state.ticks.push(state.tick - state.lastTick);
      state.lastFrame = now;
      state.lastTick = state.tick;
      state.frameStart = now;
    },
    postMainLoop: function () {
      if (state.measure) state.frames.push(performance.now() - state.frameStart);
    },
    setStatus: function (t) { if (t && !state.started) note.textContent = t; },
    monitorRunDependencies: function () {}
  };
  window.addEventListener("error", function (e) { state.lastError = String(e.message || e); });

  // The first tap: full screen (landscape where the browser allows locking it) and sound, which
  // browsers keep silent until the player touches the page.
  function firstTap() {
    var el = document.documentElement;
    if (!document.fullscreenElement && el.requestFullscreen && matchMedia("(pointer: coarse)").matches) {
      el.requestFullscreen({navigationUI: "hide"}).then(function () {
        if (screen.orientation && screen.orientation.lock) return screen.orientation.lock("landscape");
      }).catch(function () {});
    }
    resumeSound();
  }
  function resumeSound() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === "suspended" && !document.hidden) ctx.resume();
  }
  ["pointerdown", "touchend", "keydown"].forEach(function (t) {
    window.addEventListener(t, firstTap, {capture: true, passive: true});
  });
  // Hidden tab: the browser stops the animation frames (the game waits), and the sound stops too.
  document.addEventListener("visibilitychange", function () {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (!ctx) return;
    if (document.hidden) ctx.suspend(); else if (state.started) resumeSound();
  });

  // The event log as it grows: each read parses only the lines written since the one before, so
  // that a test polling it costs the page next to nothing however long the run.
  var log = {pos: 0, rest: "", list: [], decoder: new TextDecoder()};
  function readEvents() {
    var path = PAGE + "/events.jsonl", size;
    try { size = FS.stat(path).size; } catch (e) { return log.list; }
    if (size < log.pos) log = {pos: 0, rest: "", list: [], decoder: new TextDecoder()};  // written anew
    if (size === log.pos) return log.list;
    var buf = new Uint8Array(size - log.pos), stream = FS.open(path, "r");
    try { FS.read(stream, buf, 0, buf.length, log.pos); } finally { FS.close(stream); }
    log.pos = size;
    var lines = (log.rest + log.decoder.decode(buf, {stream: true})).split("\n");
    log.rest = lines.pop();
    for (var i = 0; i < lines.length; i++) if (lines[i]) log.list.push(JSON.parse(lines[i]));
    return log.list;
  }
  // For tests and the curious: what the game logged, and how it is doing.
  window.flingbody = {
    // The events logged so far, or those from the index `from` on.
    events: function (from) { return readEvents().slice(from || 0); },
    eventCount: function () { return readEvents().length; },
    state: function () {
      return {started: state.started, exited: state.exited, persisted: state.persisted,
              persisting: state.persisting, lastError: state.lastError,
              canvas: {width: canvas.width, height: canvas.height, pixelRatio: pixelRatio(),
                       pageWidth: canvas.getBoundingClientRect().width, pageHeight: canvas.getBoundingClientRect().height},
              audio: Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none"};
    },
    measureFrames: function (on) {
      state.measure = on;
      if (on) { state.frames = []; state.intervals = []; state.ticks = []; state.lastFrame = 0; state.lastTick = 0; }
      return {frames: state.frames.slice(), intervals: state.intervals.slice(), ticks: state.ticks.slice()};
    }
  };
})();
