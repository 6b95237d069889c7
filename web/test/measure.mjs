// Load marks and frame times of one flight in headless Chromium at phone size, on the real clock,
// for each drawing-buffer pixel ratio named (default: the page's own choice):
//   node measure.mjs http://127.0.0.1:PORT/ [RATIO...]
// Prints one JSON line per ratio: the canvas; on the page's clock (from its navigation start) when
// the runtime started, the first event (start-up done), the game scene, the play screen (the bar
// swings and the strike control takes a tap) and the game clock then; the frame callback time and
// the time between frames (median, p99) from the strike to attempt_end, by the clock at each
// frame's start and by the browser's frame clock.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const base = process.argv[2];
const ratios = process.argv.length > 3 ? process.argv.slice(3) : [null];
const args = ["--headless", "--disable-gpu", "--enable-unsafe-swiftshader", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return s.length ? { n: s.length, median: +q(0.5).toFixed(1), p99: +q(0.99).toFixed(1) } : null;
};
for (const ratio of ratios) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "flingbody-measure-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args, userDataDir: profile,
    defaultViewport: { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
  });
  const page = await browser.newPage();
  // The browser's frame clock, read here rather than from the page's own hooks, so that any build
  // of the page is timed alike.
  await page.evaluateOnNewDocument(() => {
    const raf = window.requestAnimationFrame.bind(window);
    window.__ticks = [];
    window.__measuring = false;
    let last = 0;
    window.requestAnimationFrame = (cb) => raf((t) => {
      if (window.__measuring && last && t !== last) window.__ticks.push(t - last);
      last = t;
      cb(t);
    });
  });
  const params = { seed: "7", net: "online",
    script: "wait-event screen name=play active=true\nwait-bar 0.95\ntap btnStrike\nwait-event attempt_end\nwait 600" };
  if (ratio) params["pixel-ratio"] = ratio;
  const t0 = Date.now();
  await page.goto(base + "?" + new URLSearchParams(params), { waitUntil: "load" });
  const marks = {};
  // The page's own clock (from its navigation start, so the browser's start-up is not in it).
  const find = (pred) => page.evaluate((src) => {
    if (!window.flingbody || !window.FS) return null;
    const f = new Function("e", "return " + src);
    const e = window.flingbody.events().find(f);
    return e ? [e, performance.now()] : null;
  }, pred);
  const until = async (name, pred) => {
    for (;;) {
      const found = await find(pred);
      if (found) { marks[name] = Math.round(found[1]); return found[0]; }
      if (Date.now() - t0 > 120000) throw new Error("timed out waiting for " + name);
      await new Promise((r) => setTimeout(r, Number(process.env.POLL_MS || 10)));
    }
  };
  await page.waitForFunction(() => window.flingbody && window.flingbody.state().started, { timeout: 60000, polling: 10 });
  marks.runtimeMs = Math.round(await page.evaluate(() => performance.now()));
  await until("bootMs", "e.type === 'boot'");
  await until("gameSceneMs", "e.type === 'scene' && e.index === 1");
  const play = await until("playMs", "e.type === 'screen' && e.name === 'play' && e.active === true");
  marks.playGameTime = play.t;
  await until("strikeMs", "e.type === 'strike'");
  await page.evaluate(() => { window.flingbody.measureFrames(true); window.__measuring = true; });
  await until("endMs", "e.type === 'attempt_end'");
  const m = await page.evaluate(() => ({ ...window.flingbody.measureFrames(false), ticks: window.__ticks }));
  const canvas = await page.evaluate(() => window.flingbody.state().canvas);
  // When each file had arrived, from the page's start.
  marks.files = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType("resource")
    .filter((r) => /\.(wasm|data|js)$/.test(r.name)).map((r) => [r.name.split("/").pop(), Math.round(r.responseEnd)])));
  console.log(JSON.stringify({ ratio: ratio || "page", canvas: [canvas.width, canvas.height], marks,
    frameMs: stats(m.frames), intervalMs: stats(m.intervals), frameClockMs: stats(m.ticks),
    // The long gaps (over 20 ms) and the game's own frame time in the frame that ended each.
    longGaps: m.intervals.map((g, i) => [g, m.frames[i]]).filter(([g]) => g > 20).map(([g, f]) => `${g.toFixed(0)}/${(f ?? 0).toFixed(1)}`).join(" ") }));
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
