// Figures of the web version beside the web floor (a plain SDL2 page built the same way,
// drawing N textured quads a frame), in headless Chromium, both served by the real server
// on the loopback with the same headers: first frame after load, main-thread CPU per busy
// frame (the floor drawing as many quads a frame as the game's busy frames make draw
// calls, counted in a first run of the game), the bytes sent over the network for the
// page (gzip-encoded), memory (the C heap in use, and the WebAssembly memory reserved).
// Runs in pairs with the order swapped; prints the raw pairs and the ratios. Started by
// `bash tools/web.sh figures` (BLOCKPUZZLE_WEB, BLOCKPUZZLE_FLOOR, BLOCKPUZZLE_SERVER;
// PAIRS; QUADS to fix the floor's quads instead; SCALE: device pixels per CSS pixel of
// the 360x640 viewport).
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const pairs = Number(process.env.PAIRS || 3);
let quads = Number(process.env.QUADS || 0);
const scale = Number(process.env.SCALE || 3);
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "blockpuzzle-figures-"));

function browserPath() {
  if (process.env.BLOCKPUZZLE_BROWSER) return process.env.BLOCKPUZZLE_BROWSER;
  for (const name of ["chromium-headless-shell", "chromium"])
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  throw new Error("no browser");
}

function server(root, name) {
  const dir = path.join(tmp, name);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, "token"), "figures1\n");
  const p = spawn(process.env.BLOCKPUZZLE_SERVER, ["--port", "0", "--data-dir", dir, "--token-file", path.join(dir, "token"),
                                                   "--web-root", root], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let out = "";
    p.stdout.on("data", (d) => {
      out += d;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(out);
      if (m) resolve({ proc: p, base: `http://127.0.0.1:${m[1]}` });
    });
    p.on("exit", () => reject(new Error("server ended: " + out)));
  });
}

async function metric(cdp, name) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return metrics.find((m) => m.name === name).value;
}

// Opens `url` in a fresh context; returns the page, its CDP session and the bytes received.
async function open(browser, url) {
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  await page.setViewport({ width: 360, height: 640, deviceScaleFactor: scale, hasTouch: true, isMobile: true });
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  await cdp.send("Network.enable");
  const bytes = { n: 0 };
  cdp.on("Network.loadingFinished", (e) => { bytes.n += e.encodedDataLength; });
  await page.goto(url, { waitUntil: "load" });
  return { ctx, page, cdp, bytes };
}

// Memory in bytes: `heap` the C heap in use (malloc's bytes handed out) plus the
// JavaScript heap in use; `reserved` the WebAssembly memory's size, most of which the
// build reserves up front whether used or not.
async function memory(page, cdp, heapFn) {
  const wasm = await page.evaluate((f) => ({ used: Module[f](), size: Module.HEAP8.buffer.byteLength }), heapFn);
  const js = await metric(cdp, "JSHeapUsedSize");
  return { heap: wasm.used + js, cHeap: wasm.used, jsHeap: js, reserved: wasm.size };
}

async function game(browser, base) {
  const { ctx, page, cdp, bytes } = await open(browser, `${base}/?seed=7&data=fresh`);
  await page.waitForFunction(() => window.blockpuzzle, { timeout: 120000 });
  await page.evaluate(() => window.blockpuzzle.ready);
  await page.waitForFunction(() => window.blockpuzzle.frames().drawn > 0, { timeout: 60000 });
  const first = (await page.evaluate(() => window.blockpuzzle.frames())).first;
  // Busy play: past the tutorial's board, a shape held and moved every frame.
  await page.evaluate(() => window.blockpuzzle.script("wait 1\ntap btn-classic\nwait 2\ndrop 0 3 3\nwait 3\n"));
  const s = JSON.parse(await page.evaluate(() => window.blockpuzzle.dumpState()));
  const t = s.tray.find((x) => x);
  let lines = `down ${t.x} ${t.y}\n`;
  for (let i = 0; i < 300; ++i) lines += `drag ${t.x + (i % 2 ? 120 : -120)} ${t.y - 500 - (i % 7) * 20}\n`;
  lines += "up\n";
  const f0 = await page.evaluate(() => window.blockpuzzle.frames());
  const c0 = await metric(cdp, "TaskDuration");
  await page.evaluate((l) => window.blockpuzzle.script(l), lines);
  const c1 = await metric(cdp, "TaskDuration");
  const f1 = await page.evaluate(() => window.blockpuzzle.frames());
  const mem = await memory(page, cdp, "_blockpuzzle_heap_used");
  await ctx.close();
  const n = Math.max(1, f1.drawn - f0.drawn);
  return { first, cpu: ((c1 - c0) * 1000) / n, frames: f1.drawn - f0.drawn, draws: (f1.draws - f0.draws) / n,
           bytes: bytes.n, ...mem };
}

async function floor(browser, base) {
  const { ctx, page, cdp, bytes } = await open(browser, `${base}/?quads=${quads}&frames=400`);
  await page.waitForFunction(() => window.floorFirstFrame !== undefined, { timeout: 120000 });
  const first = await page.evaluate(() => window.floorFirstFrame);
  const c0 = await metric(cdp, "TaskDuration");
  const f0 = await page.evaluate(() => window.floorCount || 1);
  await page.waitForFunction(() => window.floorDone, { timeout: 120000, polling: 50 });
  const c1 = await metric(cdp, "TaskDuration");
  const done = await page.evaluate(() => window.floorDone);
  const mem = await memory(page, cdp, "_floor_heap_used");
  await ctx.close();
  return { first, cpu: ((c1 - c0) * 1000) / Math.max(1, done.drawn - f0), frames: done.drawn, quads,
           bytes: bytes.n, ...mem };
}

const g = await server(process.env.BLOCKPUZZLE_WEB, "game");
const f = await server(process.env.BLOCKPUZZLE_FLOOR, "floor");
const args = ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
              "--disable-gpu", "--disable-quic"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: browserPath(), headless: "shell", args, protocolTimeout: 300000,
                                         userDataDir: fs.mkdtempSync(path.join(tmp, "profile-")) });
const rows = [];
try {
  // The draw calls of the game's busy frames, for the floor's quads.
  const calibration = await game(browser, g.base);
  console.log(`calibration: game ${JSON.stringify(calibration)}`);
  if (!quads) quads = Math.max(1, Math.round(calibration.draws));
  for (let i = 0; i < pairs; ++i) {
    const order = i % 2 ? ["floor", "game"] : ["game", "floor"];
    const r = {};
    for (const which of order) r[which] = which === "game" ? await game(browser, g.base) : await floor(browser, f.base);
    rows.push(r);
    console.log(`pair ${i + 1}: game ${JSON.stringify(r.game)} floor ${JSON.stringify(r.floor)}`);
  }
} finally {
  await browser.close();
  g.proc.kill("SIGTERM");
  f.proc.kill("SIGTERM");
}
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };
const ratio = (k) => rows.map((r) => r.game[k] / r.floor[k]);
for (const [k, label] of [["first", "first frame after load"], ["cpu", "main-thread CPU per busy frame"],
                          ["bytes", "bytes over the network (gzip)"], ["heap", "memory in use (C heap + JS heap)"],
                          ["reserved", "WebAssembly memory reserved"]]) {
  const rs = ratio(k);
  const raw = rows.map((r) => `${r.game[k].toFixed(1)}/${r.floor[k].toFixed(1)}`).join(" ");
  console.log(`${label}: ratio median ${median(rs).toFixed(2)} (${Math.min(...rs).toFixed(2)} to ${Math.max(...rs).toFixed(2)}); game/floor ${raw}`);
}
console.log(`device pixels ${360 * scale}x${640 * scale}, floor quads ${quads}, ${pairs} pairs`);
fs.rmSync(tmp, { recursive: true, force: true });
