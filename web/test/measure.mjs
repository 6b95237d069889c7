// Frame times of one flight in headless Chromium at phone size, on the real clock, for each
// drawing-buffer pixel ratio named (default: the page's own choice):
//   node measure.mjs http://127.0.0.1:PORT/ [RATIO...]
// Prints one JSON line per ratio: the canvas, the time from load to the play screen, and the
// frame callback time and the time between frames (median, p99) from the strike to attempt_end.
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
  const params = { seed: "7", net: "online",
    script: "wait-event screen name=play active=true\nwait-bar 0.95\ntap btnStrike\nwait-event attempt_end\nwait 600" };
  if (ratio) params["pixel-ratio"] = ratio;
  const t0 = Date.now();
  await page.goto(base + "?" + new URLSearchParams(params), { waitUntil: "load" });
  const has = (type) => page.evaluate((type) => window.flingbody && window.FS && window.flingbody.events().some((e) => e.type === type), type);
  const until = async (type) => { while (!(await has(type))) await new Promise((r) => setTimeout(r, 25)); };
  await page.waitForFunction(() => window.flingbody && window.FS && window.flingbody.events().some((e) => e.type === "screen" && e.name === "play" && e.active), { timeout: 120000, polling: 25 });
  const play = Date.now() - t0;
  await until("strike");
  await page.evaluate(() => window.flingbody.measureFrames(true));
  await until("attempt_end");
  const m = await page.evaluate(() => window.flingbody.measureFrames(false));
  const canvas = await page.evaluate(() => window.flingbody.state().canvas);
  console.log(JSON.stringify({ ratio: ratio || "page", canvas, loadToPlayMs: play, frameMs: stats(m.frames), intervalMs: stats(m.intervals) }));
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
