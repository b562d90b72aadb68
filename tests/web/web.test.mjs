// The web version in a real headless browser (Debian's Chromium through puppeteer-core),
// served by the real leaderboard server (--web-root) on the loopback. Run by
// `bash tools/web.sh test`, which builds the page, the server and the desktop game first.
// BLOCKPUZZLE_WEB: the built page's folder; BLOCKPUZZLE_SERVER, BLOCKPUZZLE_GAME: the
// server and the desktop game; BLOCKPUZZLE_BROWSER: the browser (default: on PATH).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const webRoot = process.env.BLOCKPUZZLE_WEB;
const serverBin = process.env.BLOCKPUZZLE_SERVER;
const gameBin = process.env.BLOCKPUZZLE_GAME;
const SEED = 7;
const TOKEN = "webTest123";

function findBrowser() {
  if (process.env.BLOCKPUZZLE_BROWSER) return process.env.BLOCKPUZZLE_BROWSER;
  for (const name of ["chromium-headless-shell", "chromium"]) {
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
      const p = path.join(dir, name);
      try {
        fs.accessSync(p, fs.constants.X_OK);
        return p;
      } catch {}
    }
  }
  throw new Error("no browser: install chromium-headless-shell or set BLOCKPUZZLE_BROWSER");
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "blockpuzzle-web-"));
let server, base, browser;

function startServer() {
  const dir = path.join(tmp, "server");
  fs.mkdirSync(dir, { recursive: true });
  const tokenFile = path.join(dir, "token");
  fs.writeFileSync(tokenFile, TOKEN + "\n", { mode: 0o600 });
  const p = spawn(serverBin, ["--port", "0", "--data-dir", dir, "--token-file", tokenFile, "--web-root", webRoot],
                  { stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("the server did not start: " + out)), 30000);
    p.stdout.on("data", (d) => {
      out += d;
      const m = /listening on 127\.0\.0\.1:(\d+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ proc: p, base: `http://127.0.0.1:${m[1]}` });
      }
    });
    p.stderr.on("data", (d) => { out += d; });
    p.on("exit", (code) => { clearTimeout(timer); reject(new Error(`the server ended (${code}): ${out}`)); });
  });
}

before(async () => {
  assert.ok(webRoot && serverBin && gameBin, "BLOCKPUZZLE_WEB, BLOCKPUZZLE_SERVER and BLOCKPUZZLE_GAME are needed");
  const s = await startServer();
  server = s.proc;
  base = s.base;
  const args = ["--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
                "--disable-gpu", "--disable-quic", "--autoplay-policy=user-gesture-required"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({
    executablePath: findBrowser(),
    headless: "shell",
    userDataDir: fs.mkdtempSync(path.join(tmp, "profile-")),
    args,
    protocolTimeout: 120000,
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) {
    server.kill("SIGTERM");
    await new Promise((r) => (server.exitCode !== null ? r() : server.on("exit", r)));
  }
  fs.rmSync(tmp, { recursive: true, force: true });
});

// A page of its own storage (a new browser context), the console's errors collected.
async function openGame({ width = 360, height = 640, scale = 1, query = `seed=${SEED}&data=fresh`, context } = {}) {
  const ctx = context || (await browser.createBrowserContext());
  const page = await ctx.newPage();
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: true, isMobile: true });
  await page.goto(`${base}/?${query}`, { waitUntil: "load" });
  await page.waitForFunction(() => window.blockpuzzle, { timeout: 60000 });
  await page.evaluate(() => window.blockpuzzle.ready);
  // The sound device opens with the first frame.
  await page.waitForFunction(() => window.blockpuzzle.frames().drawn > 0, { timeout: 60000 });
  return { ctx, page, errors };
}

const dump = async (page) => JSON.parse(await page.evaluate(() => window.blockpuzzle.dumpState()));
const run = (page, lines) => page.evaluate((l) => window.blockpuzzle.script(l), lines);
const frames = (page, n = 2) =>
  page.evaluate((k) => new Promise((r) => { const f = () => (--k <= 0 ? r() : requestAnimationFrame(f)); requestAnimationFrame(f); }), n);

// The desktop game, headless, on the same seed and script: its --dump-state.
function desktop(script, extra = []) {
  const dir = fs.mkdtempSync(path.join(tmp, "desktop-"));
  fs.writeFileSync(path.join(dir, "s.txt"), script);
  const r = spawnSync(gameBin, ["--headless", "--seed", String(SEED), "--data-dir", path.join(dir, "data"),
                                "--script", path.join(dir, "s.txt"), "--dump-state", path.join(dir, "state.json"), ...extra],
                      { encoding: "utf8", timeout: 120000 });
  assert.equal(r.status, 0, r.stderr);
  return { state: JSON.parse(fs.readFileSync(path.join(dir, "state.json"), "utf8")), dir };
}

// Canvas pixels (1080x1920, y down) to the page's CSS pixels, as the renderer fits it.
async function toPage(page, x, y) {
  const v = await page.evaluate(() => ({ w: innerWidth, h: innerHeight, r: devicePixelRatio }));
  const W = Math.round(v.w * v.r), H = Math.round(v.h * v.r);
  const s = Math.min(W / 1080, H / 1920);
  return { x: ((W - 1080 * s) / 2 + x * s) / v.r, y: ((H - 1920 * s) / 2 + y * s) / v.r };
}
// CSS pixels back to canvas pixels, as the game reads a touch.
async function toCanvas(page, x, y) {
  const v = await page.evaluate(() => ({ w: innerWidth, h: innerHeight, r: devicePixelRatio }));
  const W = Math.round(v.w * v.r), H = Math.round(v.h * v.r);
  const s = Math.min(W / 1080, H / 1920);
  return { x: (x * v.r - (W - 1080 * s) / 2) / s, y: (y * v.r - (H - 1920 * s) / 2) / s };
}

const boardOf = (state) => state.board.cells.map((c) => `${c.row},${c.column}:${c.kind}`);
const filled = (state) => state.board.cells.filter((c) => c.isFilled).length;

// --- PNG (8-bit RGB or RGBA, as the browser and the game write them) ---------------
function decodePng(buf) {
  let pos = 8, w = 0, h = 0, type = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), kind = buf.toString("ascii", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === "IHDR") { w = data.readUInt32BE(0); h = data.readUInt32BE(4); type = data[9]; assert.equal(data[8], 8); }
    if (kind === "IDAT") idat.push(data);
    pos += 12 + len;
  }
  const bpp = type === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const out = Buffer.alloc(w * h * 4);
  const stride = w * bpp;
  let prev = Buffer.alloc(stride), p = 0;
  for (let y = 0; y < h; ++y) {
    const f = raw[p++];
    const line = Buffer.from(raw.subarray(p, p + stride));
    p += stride;
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let v = line[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      line[i] = v & 255;
    }
    for (let x = 0; x < w; ++x) {
      out[(y * w + x) * 4] = line[x * bpp];
      out[(y * w + x) * 4 + 1] = line[x * bpp + 1];
      out[(y * w + x) * 4 + 2] = line[x * bpp + 2];
      out[(y * w + x) * 4 + 3] = bpp === 4 ? line[x * bpp + 3] : 255;
    }
    prev = line;
  }
  return { w, h, px: out };
}

// The share of pixels whose channels all lie within `tol` of the other picture's.
function sameShare(a, b, tol = 24) {
  assert.equal(a.w, b.w);
  assert.equal(a.h, b.h);
  let same = 0;
  for (let i = 0; i < a.w * a.h; ++i) {
    const o = i * 4;
    if (Math.abs(a.px[o] - b.px[o]) <= tol && Math.abs(a.px[o + 1] - b.px[o + 1]) <= tol &&
        Math.abs(a.px[o + 2] - b.px[o + 2]) <= tol) ++same;
  }
  return same / (a.w * a.h);
}
// Distinct colours (to 4 bits a channel): a blank or single-colour picture has few.
function colours(img) {
  const seen = new Set();
  for (let i = 0; i < img.w * img.h; i += 7) {
    const o = i * 4;
    seen.add(((img.px[o] >> 4) << 8) | ((img.px[o + 1] >> 4) << 4) | (img.px[o + 2] >> 4));
  }
  return seen.size;
}
// The share of 3x3 blocks that are not one flat colour: a picture drawn at a third of
// the size and stretched has next to none outside smooth gradients' steps.
function detailedBlocks(img) {
  let detailed = 0, n = 0;
  for (let y = 0; y + 3 <= img.h; y += 3)
    for (let x = 0; x + 3 <= img.w; x += 3) {
      ++n;
      const o0 = (y * img.w + x) * 4;
      let flat = true;
      for (let dy = 0; dy < 3 && flat; ++dy)
        for (let dx = 0; dx < 3 && flat; ++dx) {
          const o = ((y + dy) * img.w + x + dx) * 4;
          if (Math.abs(img.px[o] - img.px[o0]) + Math.abs(img.px[o + 1] - img.px[o0 + 1]) + Math.abs(img.px[o + 2] - img.px[o0 + 2]) > 30) flat = false;
        }
      if (!flat) ++detailed;
    }
  return detailed / n;
}

const START = "wait 1\ntap btn-classic\nwait 2\n";
// A new player's first Level game is the tutorial's board: its shape fills the gap.
const PAST_TUTORIAL = START + "drop 0 3 3\nwait 2\n";

test("the page loads on the selection screen with no error in the console", async () => {
  const { ctx, page, errors } = await openGame();
  await run(page, "wait 0.5\n");
  const s = await dump(page);
  assert.ok(s.screens.includes("SelectMode"), JSON.stringify(s.screens));
  assert.equal(s.frame > 0, true);
  const t = await page.evaluate(() => window.blockpuzzle.trace());
  assert.ok(t.some((l) => / screen /.test(l) || /open/.test(l)), t.slice(0, 5).join("\n"));
  assert.deepEqual(errors, []);
  await ctx.close();
});

for (const [label, scale] of [["360x640", 1], ["1080x1920", 3]]) {
  test(`screenshots at ${label} device pixels show the selection screen and play, drawn at that size`, async () => {
    const size = `${360 * scale}x${640 * scale}`;
    const { ctx, page, errors } = await openGame({ scale });
    const px = await page.evaluate(() => { const c = document.getElementById("canvas"); return [c.width, c.height]; });
    assert.deepEqual(px, [360 * scale, 640 * scale]);
    await run(page, "wait 1\n");
    await frames(page);
    const sel = decodePng(await page.screenshot({ type: "png" }));
    assert.equal(sel.w, 360 * scale);
    assert.equal(sel.h, 640 * scale);
    assert.ok(colours(sel) > 40, "the selection screen is not drawn");
    // The desktop game draws the same screen at the same size.
    const d = desktop("wait 1\n", ["--screenshot", path.join(tmp, `sel-${label}.png`), "--size", size]);
    const want = decodePng(fs.readFileSync(path.join(tmp, `sel-${label}.png`)));
    const share = sameShare(sel, want);
    assert.ok(share > 0.9, `selection screen: only ${(share * 100).toFixed(1)}% of the pixels match the desktop's`);
    assert.ok(d.state.screens.includes("SelectMode"));

    await run(page, START);
    await frames(page);
    const play = decodePng(await page.screenshot({ type: "png" }));
    desktop(START, ["--screenshot", path.join(tmp, `play-${label}.png`), "--size", size]);
    const wantPlay = decodePng(fs.readFileSync(path.join(tmp, `play-${label}.png`)));
    const playShare = sameShare(play, wantPlay);
    assert.ok(playShare > 0.85, `play: only ${(playShare * 100).toFixed(1)}% of the pixels match the desktop's`);
    assert.ok(sameShare(play, sel) < 0.9, "the play screen looks like the selection screen");
    if (scale === 3) assert.ok(detailedBlocks(play) > 0.01, "the high-density picture is a stretched small one");
    assert.deepEqual(errors, []);
    await ctx.close();
  });
}

test("a shape dragged by touch lands where the same drag lands on the desktop", async () => {
  const { ctx, page, errors } = await openGame();
  await run(page, PAST_TUTORIAL);
  const s0 = await dump(page);
  assert.ok(s0.screens.includes("GamePlay"), JSON.stringify(s0.screens));
  const shape = s0.tray.find((t) => t && t.touchable);
  assert.ok(shape, "no shape in the tray");
  // The lifted shape rides above the finger: a finger on row 7 puts it some rows higher.
  const target = s0.board.cells.find((c) => c.row === 7 && c.column === 3);
  // The touch, in the page's pixels; the desktop script gets the canvas pixels the game read.
  const from = await toPage(page, shape.x, shape.y), to = await toPage(page, target.x, target.y);
  const steps = 8;
  const path_ = [];
  for (let i = 0; i <= steps; ++i) path_.push({ x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps });
  await page.touchscreen.touchStart(path_[0].x, path_[0].y);
  await frames(page, 3);
  for (const p of path_.slice(1)) {
    await page.touchscreen.touchMove(p.x, p.y);
    await frames(page, 2);
  }
  await page.touchscreen.touchEnd();
  await run(page, "wait 1\n");
  const web = await dump(page);

  let script = PAST_TUTORIAL;
  const c0 = await toCanvas(page, path_[0].x, path_[0].y);
  script += `down ${c0.x} ${c0.y}\nwait 0.05\n`;
  for (const p of path_.slice(1)) {
    const c = await toCanvas(page, p.x, p.y);
    script += `drag ${c.x} ${c.y}\nwait 0.03\n`;
  }
  script += "up\nwait 1\n";
  const { state } = desktop(script);
  assert.ok(filled(state) > filled(s0), "the desktop drag did not land");
  assert.deepEqual(boardOf(web), boardOf(state));
  assert.deepEqual(errors, []);
  await ctx.close();
});

test("a game left mid-play resumes its board after a reload, and the profile survives", async () => {
  const { ctx, page, errors } = await openGame();
  await run(page, PAST_TUTORIAL + "drop 0 7 0\nwait 1\n");
  const before = await dump(page);
  assert.ok(filled(before) > 0);
  const prefsBefore = await page.evaluate(() => window.blockpuzzle.prefs());
  // The page goes away as a phone's tab does: hidden first, then reloaded.
  await page.evaluate(() => { Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true }); document.dispatchEvent(new Event("visibilitychange")); });
  await page.evaluate(() => window.blockpuzzle.saved());
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.blockpuzzle, { timeout: 60000 });
  await page.evaluate(() => window.blockpuzzle.ready);
  const url = page.url();
  assert.ok(!/data=fresh/.test(url), url);
  const fresh = await dump(page);
  assert.ok(fresh.savedGames.level.cells > 0, JSON.stringify(fresh.savedGames));
  await run(page, START);
  const after = await dump(page);
  assert.deepEqual(boardOf(after), boardOf(before));
  const prefsAfter = await page.evaluate(() => window.blockpuzzle.prefs());
  for (const line of prefsBefore.split("\n").filter((l) => /^_(Star|txtlevel|Coin)\b/.test(l)))
    assert.ok(prefsAfter.includes(line), `lost: ${line}`);
  assert.deepEqual(errors, []);
  await ctx.close();
});

test("a first login reaches the server and the ranks screen shows the player's row", async () => {
  const { ctx, page, errors } = await openGame();
  await run(page, "wait 1\ntap BtnRanks\nwait 2\n");
  await page.waitForFunction(() => JSON.parse(window.blockpuzzle.dumpState()).ranks?.mine, { timeout: 30000 });
  const s = await dump(page);
  const t = await page.evaluate(() => window.blockpuzzle.trace());
  assert.ok(t.some((l) => /http POST .*brindle_login.* 200$/.test(l)), t.filter((l) => /http/.test(l)).join("\n"));
  assert.ok(!t.some((l) => l.includes(TOKEN)), "the token is in the trace");
  const mine = s.ranks.mine;
  assert.ok(mine.position >= 1);
  assert.ok(s.ranks.rows.some((r) => r.name === mine.name), JSON.stringify(s.ranks.rows));
  // The same player, asked of the server directly.
  const r = await fetch(`${base}/index.php/Velmont/brindle_get_top/level_level_mode/100/-1/${TOKEN}`);
  const list = (await r.json()).list;
  assert.ok(list.some((p) => p.uname === mine.name), JSON.stringify(list));
  assert.deepEqual(errors, []);
  await ctx.close();
});

test("the back key pauses, and sound starts only after the first touch", async () => {
  const { ctx, page, errors } = await openGame();
  assert.equal(await page.evaluate(() => window.blockpuzzle.audioState()), "suspended");
  await run(page, PAST_TUTORIAL);
  assert.equal(await page.evaluate(() => window.blockpuzzle.audioState()), "suspended");
  // Escape is the back key: the game pauses.
  await page.keyboard.press("Escape");
  await run(page, "wait 0.5\n");
  let s = await dump(page);
  assert.ok(s.screens.includes("Paused") || s.popups.includes("Paused"), JSON.stringify([s.screens, s.popups]));
  // That key was a gesture: the sound runs now.
  await page.waitForFunction(() => window.blockpuzzle.audioState() === "running", { timeout: 10000 });
  // The browser's back button is the back key too: it closes the pause screen.
  await page.goBack({ timeout: 5000 }).catch(() => {});
  await run(page, "wait 0.5\n");
  s = await dump(page);
  assert.ok(!s.screens.includes("Paused") && !s.popups.includes("Paused"), JSON.stringify([s.screens, s.popups]));
  assert.ok(page.url().startsWith(base), "the back button left the page");
  assert.deepEqual(errors, []);
  await ctx.close();
});

test("a touch is a first gesture too: the sound starts with it", async () => {
  const { ctx, page } = await openGame();
  await run(page, "wait 0.5\n");
  assert.equal(await page.evaluate(() => window.blockpuzzle.audioState()), "suspended");
  await page.touchscreen.tap(5, 5);
  await page.waitForFunction(() => window.blockpuzzle.audioState() === "running", { timeout: 10000 });
  await ctx.close();
});

// The browser's key presses reach the game's keyboard play as the desktop's do: the
// same keys after the same start leave the same board.
test("keys play: a number lifts a shape, the arrows move it, Enter drops it as on the desktop", async () => {
  const { ctx, page, errors } = await openGame();
  await run(page, PAST_TUTORIAL);
  const s0 = await dump(page);
  const shape = s0.tray.find((t) => t && t.touchable);
  assert.ok(shape, "no shape in the tray");
  const digit = String(shape.slot + 1);
  await page.keyboard.press(digit);
  await run(page, "wait 0.2\n");
  const held = await dump(page);
  assert.equal(held.keyboard.heldSlot, shape.slot, JSON.stringify(held.keyboard));
  const [r0, c0] = held.keyboard.cursor;
  // Pressed in one burst: keys that come between two ticks are not lost.
  for (const k of ["ArrowLeft", "ArrowUp", "ArrowUp", "ArrowLeft", "ArrowDown"]) await page.keyboard.press(k);
  await run(page, "wait 0.2\n");
  const moved = await dump(page);
  assert.ok(r0 >= 2 && c0 >= 2, "the cursor starts away from the edges: " + JSON.stringify(held.keyboard));
  assert.deepEqual(moved.keyboard.cursor, [r0 - 1, c0 - 2]);
  // Back to where it was lifted, a place where it fits.
  for (const k of ["ArrowRight", "ArrowDown", "ArrowRight"]) await page.keyboard.press(k);
  await run(page, "wait 0.2\n");
  assert.deepEqual((await dump(page)).keyboard.cursor, [r0, c0]);
  await page.keyboard.press("Enter");
  await run(page, "wait 1\n");
  const web = await dump(page);
  assert.equal(web.keyboard.heldSlot, -1);
  assert.equal(web.moveCount, s0.moveCount + 1);
  assert.notDeepEqual(boardOf(web), boardOf(s0));

  const { state } = desktop(PAST_TUTORIAL + `key ${digit}\nwait 0.2\nkey Left\nkey Up\nkey Up\nkey Left\nkey Down\n` +
                            "wait 0.2\nkey Right\nkey Down\nkey Right\nwait 0.2\nkey Return\nwait 1\n");
  assert.equal(state.moveCount, web.moveCount);
  assert.deepEqual(boardOf(web), boardOf(state));
  assert.deepEqual(errors, []);
  await ctx.close();
});

test("keys move the focus: Tab reaches a button on the selection screen and Enter presses it", async () => {
  const { ctx, page, errors } = await openGame();
  await run(page, "wait 1\n");
  let s = await dump(page);
  for (let i = 0; i < 40 && s.keyboard.focus !== "btn-classic"; ++i) {
    await page.keyboard.press("Tab");
    await run(page, "wait 0.05\n");
    s = await dump(page);
  }
  assert.equal(s.keyboard.focus, "btn-classic");
  assert.equal(s.keyboard.focusShown, true);
  await page.keyboard.press("Enter");
  await run(page, "wait 2\n");
  s = await dump(page);
  assert.ok(s.screens.includes("GamePlay"), JSON.stringify(s.screens));
  assert.deepEqual(errors, []);
  await ctx.close();
});

// Seeds take 32 unsigned bits in the browser's build too (its `long` has 32).
test("?seed= takes seeds past 2^31 as the desktop does, and one past 2^32 stops the page with why", async () => {
  for (const seed of ["2147483648", "4294967295"]) {
    const { ctx, page, errors } = await openGame({ query: `seed=${seed}&data=fresh` });
    await run(page, PAST_TUTORIAL);
    const web = await dump(page);
    const { state } = desktop(PAST_TUTORIAL, ["--seed", seed]);
    const shapes = (s) => s.tray.map((t) => t && [t.id, t.colour]);
    assert.deepEqual(shapes(web), shapes(state), `seed ${seed}`);
    assert.deepEqual(errors, []);
    await ctx.close();
  }
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  await page.goto(`${base}/?seed=4294967296&data=fresh`, { waitUntil: "load" });
  await page.waitForFunction(() => window.blockpuzzle, { timeout: 60000 });
  const refused = await page.evaluate(() => window.blockpuzzle.ready.then(() => "", (e) => e.message));
  assert.match(refused, /--seed/);
  assert.match(await page.$eval("#status", (e) => e.textContent), /cannot start.*--seed/);
  await ctx.close();
});
