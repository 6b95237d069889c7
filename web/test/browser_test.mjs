// The browser build in headless Chromium at phone size, landscape, with touch: the play screen
// comes up, a scripted strike at a full bar flies to the same attempt_end score as the desktop
// build with the same script and seed, real touch taps strike and take the coins, the coins and
// the unlocked level survive a reload, and the Space key strikes. Prints figures (page size, load
// time, frame times) and writes phone-size screenshots to $FB_WEB_OUT.
//   node browser_test.mjs http://127.0.0.1:PORT/
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const base = process.argv[2];
const out = process.env.FB_WEB_OUT || "build/web/test-out";
const desktop = process.env.FB_DESKTOP_BIN;
const FRAME = "0.016666666666666666";
const SEED = "7";
fs.mkdirSync(out, { recursive: true });

const results = [];
async function check(name, fn) {
  const t0 = Date.now();
  try {
    await fn();
    results.push({ name, ok: true });
    console.log(`ok   ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (e) {
    results.push({ name, ok: false });
    console.log(`FAIL ${name}: ${e && e.stack ? e.stack : e}`);
  }
}
function assert(cond, msg) {
  if (!cond) throw new Error(msg);
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    const r = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  throw new Error("no chromium on PATH (set CHROMIUM)");
}

const args = ["--headless", "--disable-gpu", "--enable-unsafe-swiftshader", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--disable-quic"];
if (process.getuid?.() === 0) args.push("--no-sandbox");  // Chromium will not start as root without it
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "flingbody-chromium-"));
const browser = await puppeteer.launch({
  executablePath: findChromium(), headless: true, args, userDataDir: profile,
  defaultViewport: { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
});
const page = await browser.newPage();
const consoleLines = [];
page.on("console", (m) => consoleLines.push(m.text()));
page.on("pageerror", (e) => consoleLines.push("pageerror: " + e.message));

const url = (params) => base + "?" + new URLSearchParams(params).toString();
// The page's event log, fetched as it grows (only the new events cross over each time); a new
// page load starts it again.
let seen = [];
async function events() {
  const r = await page.evaluate((n) => (window.flingbody && window.FS
    ? { count: window.flingbody.eventCount(), more: window.flingbody.events(n) } : null), seen.length);
  if (!r || r.count < seen.length) seen = [];
  else seen = seen.concat(r.more);
  return seen;
}
async function load(params) {
  seen = [];
  await page.goto(url(params), { waitUntil: "load" });
}
async function waitEvent(pred, what, timeoutMs = 120000) {
  const t0 = Date.now();
  for (;;) {
    const evs = await events();
    const e = evs.find(pred);
    if (e) return e;
    const st = await page.evaluate(() => (window.flingbody ? window.flingbody.state() : {}));
    if (st.exited !== null && st.exited !== undefined && st.exited !== 0) throw new Error(`the game exited with ${st.exited} waiting for ${what}`);
    if (Date.now() - t0 > timeoutMs) throw new Error(`timed out waiting for ${what}; last events: ${JSON.stringify(evs.slice(-3))}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
async function persisted() {
  // The saved game reaches IndexedDB a moment after the write: wait for the copy to finish.
  await page.waitForFunction(() => !window.flingbody.state().persisting && window.flingbody.state().persisted > 0, { timeout: 10000 });
  await new Promise((r) => setTimeout(r, 300));
  await page.waitForFunction(() => !window.flingbody.state().persisting, { timeout: 10000 });
}
async function readFile(p) {
  return page.evaluate((p) => window.FS.readFile(p, { encoding: "utf8" }), p);
}
const shot = (name) => page.screenshot({ path: path.join(out, name) });

const figures = {};

// What the site weighs as a browser downloads it (gzip, as a static server sends it).
{
  const site = process.env.FB_WEB_SITE;
  if (site) {
    let raw = 0, gz = 0;
    for (const f of fs.readdirSync(site)) {
      const b = fs.readFileSync(path.join(site, f));
      raw += b.length;
      gz += zlib.gzipSync(b, { level: 9 }).length;
    }
    figures.siteBytes = raw;
    figures.siteGzipBytes = gz;
  }
}

const script = [
  "wait-event screen name=play active=true",
  "wait-bar 0.95",
  "tap btnStrike",
  "wait-event result",
  "wait 3",
  "tap btnExit",
  "wait-event coins",
  "wait 1",
  "dump-store /page/store1.json",
  "wait 600",
].join("\n");

let browserEvents = [];
await check("boot, the play screen, a scripted full-bar strike to the result, coins taken", async () => {
  const t0 = Date.now();
  await load({ seed: SEED, "frame-time": FRAME, net: "online", script });
  await page.waitForFunction(() => window.flingbody && window.flingbody.state().started, { timeout: 30000 });
  figures.loadToRuntimeMs = Date.now() - t0;
  await shot("boot.png");
  await waitEvent((e) => e.type === "scene" && e.index === 1, "the game scene");
  figures.loadToGameSceneMs = Date.now() - t0;
  await waitEvent((e) => e.type === "screen" && e.name === "play" && e.active === true, "the play screen");
  figures.loadToPlayScreenMs = Date.now() - t0;
  await shot("play.png");
  await waitEvent((e) => e.type === "strike", "the strike");
  await page.evaluate(() => window.flingbody.measureFrames(true));
  figures.canvas = await page.evaluate(() => window.flingbody.state().canvas);
  await new Promise((r) => setTimeout(r, 700));
  await shot("flight.png");
  await waitEvent((e) => e.type === "attempt_end", "attempt_end");
  const timing = await page.evaluate(() => window.flingbody.measureFrames(false));
  figures.flightFrameMs = stats(timing.frames);
  figures.flightIntervalMs = stats(timing.intervals);
  figures.flightFrameClockMs = stats(timing.ticks);
  await waitEvent((e) => e.type === "result", "the result screen");
  await new Promise((r) => setTimeout(r, 1500));
  await shot("result.png");
  await waitEvent((e) => e.type === "coins", "the coins");
  await page.waitForFunction(() => { try { window.FS.stat("/page/store1.json"); return true; } catch (e) { return false; } }, { timeout: 30000 });
  await persisted();
  browserEvents = await events();
  const strike = browserEvents.find((e) => e.type === "strike");
  assert(strike.ratio === 1, `strike ratio ${strike.ratio}`);
});

function stats(xs) {
  if (!xs.length) return null;
  const s = [...xs].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { n: s.length, median: +q(0.5).toFixed(2), p99: +q(0.99).toFixed(2), max: +s[s.length - 1].toFixed(2) };
}

await check("the same script and seed give the desktop build's attempt_end score", async () => {
  assert(desktop && fs.existsSync(desktop), `no desktop build at ${desktop}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "flingbody-desktop-"));
  fs.writeFileSync(path.join(dir, "play.script"), script.replace("/page/store1.json", path.join(dir, "store1.json")).replace("wait 600", "quit"));
  const t0 = Date.now();
  execFileSync(desktop, ["--headless", "--save-dir", dir, "--script", path.join(dir, "play.script"), "--events",
    path.join(dir, "events.jsonl"), "--seed", SEED, "--frame-time", FRAME], { env: { ...process.env, SDL_VIDEODRIVER: "dummy", SDL_AUDIODRIVER: "dummy" }, stdio: "ignore" });
  figures.desktopHeadlessRunMs = Date.now() - t0;
  const d = fs.readFileSync(path.join(dir, "events.jsonl"), "utf8").split("\n").filter(Boolean).map((l) => JSON.parse(l));
  const de = d.find((e) => e.type === "attempt_end"), be = browserEvents.find((e) => e.type === "attempt_end");
  figures.attemptEnd = { desktop: de, browser: be };
  // Where the two logs part, if they do: the first event of the flight that differs.
  const key = (e) => JSON.stringify({ ...e, t: undefined });
  const flight = (evs) => evs.filter((e) => ["strike", "points", "joint_break", "countdown", "attempt_end", "result", "coins", "level"].includes(e.type));
  const a = flight(d), b = flight(browserEvents);
  let i = 0;
  while (i < a.length && i < b.length && key(a[i]) === key(b[i])) i++;
  figures.flightEventsCompared = Math.min(a.length, b.length);
  if (i < Math.max(a.length, b.length)) figures.firstDifference = { index: i, desktop: a[i], browser: b[i] };
  assert(de && be, "an attempt_end is missing");
  assert(de.score === be.score, `attempt_end score: desktop ${de.score}, browser ${be.score}`);
  assert(i === a.length && a.length === b.length, `the flight logs part at event ${i}: desktop ${key(a[i])}, browser ${key(b[i])}`);
});

let before = null;
await check("coins and the unlocked level survive a reload", async () => {
  before = JSON.parse(await readFile("/page/store1.json"));
  const coins = browserEvents.filter((e) => e.type === "coins").pop();
  const level = browserEvents.filter((e) => e.type === "level").pop();
  assert(coins && before.COIN === coins.balance && coins.balance > 0, `coins before the reload: ${JSON.stringify(coins)} / ${before.COIN}`);
  assert(level && before.CurrentMaxLevelUnlock === level.max_unlocked && level.max_unlocked >= 1, "level before the reload");
  await load({ script: "wait-event screen name=play active=true\ndump-store /page/store2.json\nwait 600" });
  await page.waitForFunction(() => { try { window.FS.stat("/page/store2.json"); return true; } catch (e) { return false; } }, { timeout: 60000 });
  const after = JSON.parse(await readFile("/page/store2.json"));
  assert(after.COIN === before.COIN, `coins after the reload: ${after.COIN}, before ${before.COIN}`);
  assert(after.CurrentMaxLevelUnlock === before.CurrentMaxLevelUnlock, `unlocked level after the reload: ${after.CurrentMaxLevelUnlock}, before ${before.CurrentMaxLevelUnlock}`);
});

await check("keyboard: Space on the play screen strikes once", async () => {
  // The reloaded page is on the play screen (its script waited for it); the key goes to the page
  // as a player's would.
  await waitEvent((e) => e.type === "screen" && e.name === "play" && e.active === true, "the play screen");
  assert(!(await events()).some((e) => e.type === "strike"), "a strike before the key");
  await page.keyboard.press("Space");
  await waitEvent((e) => e.type === "strike", "the strike from the Space key", 10000);
  await new Promise((r) => setTimeout(r, 500));
  const strikes = (await events()).filter((e) => e.type === "strike").length;
  assert(strikes === 1, `strikes after one press of Space: ${strikes}`);
});

await check("touch: a tap on the kick control strikes, a tap takes the coins, sound runs after the first tap", async () => {
  // On the real clock (no fixed frame time), as a player loads the page: where the time goes.
  const t0 = Date.now();
  await load({ events: "1" });
  const real = {};
  await page.waitForFunction(() => window.flingbody && window.flingbody.state().started, { timeout: 30000 });
  real.runtimeStartedMs = Date.now() - t0;
  await waitEvent((e) => e.type === "boot", "the first frame");
  real.firstFrameMs = Date.now() - t0;
  await waitEvent((e) => e.type === "scene" && e.index === 1, "the game scene");
  real.gameSceneMs = Date.now() - t0;
  await waitEvent((e) => e.type === "screen" && e.name === "play" && e.active === true, "the play screen");
  real.playScreenMs = Date.now() - t0;
  real.playScreenGameTime = (await events()).find((e) => e.type === "screen" && e.name === "play" && e.active === true).t;
  figures.realClockLoad = real;
  await new Promise((r) => setTimeout(r, 500));
  const box = await page.evaluate(() => { const r = document.getElementById("canvas").getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
  const at = (fx, fy) => page.touchscreen.tap(box.x + fx * box.w, box.y + fy * box.h);
  // Whether sound may start before a tap is the browser's policy (headless Chromium allows it);
  // what the page must do is have it running after one.
  figures.audioBeforeFirstTap = await page.evaluate(() => window.flingbody.state().audio);
  await at(0.859, 0.761);  // KICK!
  const strike = await waitEvent((e) => e.type === "strike", "the strike from a touch", 10000);
  assert(typeof strike.ratio === "number", "strike without a ratio");
  const audio = await page.evaluate(() => window.flingbody.state().audio);
  figures.audioAfterFirstTap = audio;
  assert(audio === "running", `sound after the first tap: ${audio}`);
  await waitEvent((e) => e.type === "result", "the result after a touch strike", 120000);
  await new Promise((r) => setTimeout(r, 3500));
  const coinsBefore = (await events()).filter((e) => e.type === "coins").length;
  await at(0.5, 0.83);  // Take
  await waitEvent((e, i, all) => all.filter((x) => x.type === "coins").length > coinsBefore, "coins from a touch on Take", 10000);
});

await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
fs.writeFileSync(path.join(out, "figures.json"), JSON.stringify(figures, null, 2));
console.log("figures: " + JSON.stringify(figures));
const failed = results.filter((r) => !r.ok).length;
if (failed) console.log("browser console (last 40 lines):\n" + consoleLines.slice(-40).join("\n"));
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
