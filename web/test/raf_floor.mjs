// The floor of frame pacing in this headless Chromium on this machine: the time between animation
// frames of a page that draws nothing, and of one that fills a WebGL canvas of the given size
// once a frame (SwiftShader). node raf_floor.mjs [WIDTHxHEIGHT...]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const sizes = process.argv.length > 2 ? process.argv.slice(2) : ["0x0", "1386x780", "567x319"];
const args = ["--headless", "--disable-gpu", "--enable-unsafe-swiftshader", "--no-first-run"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "flingbody-raf-"));
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args,
  userDataDir: profile, defaultViewport: { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true } });
const page = await browser.newPage();
for (const size of sizes) {
  const [w, h] = size.split("x").map(Number);
  await page.goto("about:blank");
  const gaps = await page.evaluate((w, h) => new Promise((done) => {
    let gl = null;
    if (w > 0) {
      const c = document.createElement("canvas");
      c.width = w; c.height = h; c.style.width = "693px"; c.style.height = "390px";
      document.body.appendChild(c);
      gl = c.getContext("webgl");
    }
    const gaps = []; let last = 0, n = 0;
    // Measured as the game's page measures them: the clock when each callback starts.
    const frame = () => {
      const t = performance.now();
      if (gl) { gl.clearColor(n % 2, 0.5, 0.5, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
      if (last && n > 30) gaps.push(t - last);
      last = t;
      if (++n < 630) requestAnimationFrame(frame); else done(gaps);
    };
    requestAnimationFrame(frame);
  }), w, h);
  const s = [...gaps].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))].toFixed(1);
  console.log(JSON.stringify({ size, n: s.length, median: +q(0.5), p99: +q(0.99), max: +s[s.length - 1].toFixed(1) }));
}
await browser.close();
fs.rmSync(profile, { recursive: true, force: true });
