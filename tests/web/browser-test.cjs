// The web client in headless Chromium (SwiftShader), as a person on a phone meets it: the
// menu drawn, a finger on "Single Player" and "Start Mission", the mission drawn, and what
// the game stored still there after the page is reloaded.
//
//   node tests/web/browser-test.cjs BUILD_DIR   (NODE_PATH: puppeteer-core's node_modules)
//
// Prints "N passed, N failed" last; exits non-zero on any failure.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const {serve, counts, check, query, waitFor, rectOf} = require("./page-kit.cjs");

const dir = path.resolve(process.argv[2] || "build-web/client");
const chromium = process.env.SC_CHROMIUM || "/usr/bin/chromium";
const shots = process.env.SC_WEB_SHOTS || "";  // a folder to keep the screenshots in
const W = 1280, H = 720;
const DPR = 1.5;  // a phone's screen has several pixels to a CSS pixel

// Statistics of a screenshot's region (CSS pixels), read by the page's own 2D canvas (no
// image library).
async function regionStats(page, png, region, background) {
  return page.evaluate(async (b64, r, bg) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    // The region is in CSS pixels; the screenshot has the device's.
    const k = img.width / window.innerWidth;
    const d = g.getImageData(Math.round(r.x * k), Math.round(r.y * k), Math.max(1, Math.round(r.w * k)),
                             Math.max(1, Math.round(r.h * k))).data;
    const counts = new Map();
    let unlike = 0;
    for (let i = 0; i < d.length; i += 4) {
      const key = (d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | (d[i + 2] >> 4);
      counts.set(key, (counts.get(key) || 0) + 1);
      if (bg && Math.abs(d[i] - bg[0]) + Math.abs(d[i + 1] - bg[1]) + Math.abs(d[i + 2] - bg[2]) > 48) unlike++;
    }
    const n = d.length / 4;
    const top = Math.max(...counts.values());
    return {tones: counts.size, commonest: top / n, unlike: unlike / n,
            first: [d[0], d[1], d[2]]};
  }, png, region, background || null);
}

// The share of a region's pixels (CSS pixels) that differ between two screenshots.
async function regionDiff(page, pngA, pngB, r) {
  return page.evaluate(async (a, b, r) => {
    const read = async (b64) => {
      const img = new Image();
      img.src = "data:image/png;base64," + b64;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext("2d");
      g.drawImage(img, 0, 0);
      const k = img.width / window.innerWidth;
      return g.getImageData(Math.round(r.x * k), Math.round(r.y * k), Math.max(1, Math.round(r.w * k)),
                            Math.max(1, Math.round(r.h * k))).data;
    };
    const da = await read(a), db = await read(b);
    let differ = 0;
    for (let i = 0; i < da.length; i += 4)
      if (Math.abs(da[i] - db[i]) + Math.abs(da[i + 1] - db[i + 1]) + Math.abs(da[i + 2] - db[i + 2]) > 48) differ++;
    return differ / (da.length / 4);
  }, pngA, pngB, r);
}

async function screenshot(page, name) {
  const png = await page.screenshot({encoding: "base64"});
  if (shots) fs.writeFileSync(path.join(shots, name + ".png"), Buffer.from(png, "base64"));
  return png;
}

async function main() {
  const server = await serve(dir);
  const url = "http://127.0.0.1:" + server.address().port + "/index.html";
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "strikecell-web-"));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ["--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--autoplay-policy=no-user-gesture-required", "--window-size=" + W + "," + H],
  });
  const page = await browser.newPage();
  const log = [];
  page.on("console", (m) => log.push(m.type() + ": " + m.text()));
  page.on("pageerror", (e) => log.push("pageerror: " + e.message));
  try {
    // A phone's browser: a touch screen, so the game comes up with its on-screen controls.
    await page.setViewport({width: W, height: H, deviceScaleFactor: DPR, hasTouch: true, isMobile: false});
    await page.goto(url, {waitUntil: "load"});

    // ---- the menu ----
    const menu = await waitFor(page, "scene", (s) => s === "MenuScene", 60);
    if (!check(menu, "the menu comes up in the page", log.slice(-5).join(" | "))) return;
    await page.waitForFunction(() => true);
    await new Promise((r) => setTimeout(r, 1000));  // a few frames drawn
    const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    check(canvas[0] === W * DPR && canvas[1] === H * DPR, "the canvas has a pixel for each of the screen's",
          canvas.join(" x "));
    const menuPng = await screenshot(page, "menu");
    const corner = await regionStats(page, menuPng, {x: 2, y: H - 6, w: 4, h: 4});
    const buttons = ["Quick Play", "Single Player", "Multiplayer", "Loadout", "Settings"];
    for (const name of buttons) {
      const r = await query(page, "rect " + name);
      if (!check(r, "the layout places \"" + name + "\"")) continue;
      const b = rectOf(r);
      // The text's middle band, clear of the button's border.
      const text = {x: b.x + b.w * 0.2, y: b.y + b.h * 0.3, w: b.w * 0.6, h: b.h * 0.4};
      const s = await regionStats(page, menuPng, text, corner.first);
      check(s.unlike > 0.3 && s.tones >= 2, "\"" + name + "\" is drawn where the layout puts it",
            JSON.stringify(s) + " at " + r);
    }

    // ---- a tap stores the region; a reload right after it finds it there ----
    const tap = async (name) => {
      const r = await query(page, "rect " + name);
      if (!r) return false;
      const b = rectOf(r);
      await page.touchscreen.tap(b.x + b.w / 2, b.y + b.h / 2);
      return true;
    };
    const server = () => query(page, "prefs").then((t) => (JSON.parse(t || "{}").Server || {}).value);
    const was = await server();
    check(await tap("Server Down"), "a tap on the region's \"<\"");
    const stored = await waitFor(page, "prefs", (t) => (JSON.parse(t || "{}").Server || {}).value !== was, 10);
    if (!check(stored, "the tap stores the region before", "was " + was)) return;
    const chosen = JSON.parse(stored).Server.value;
    // At once: the page is left before the write-through has had its moment.
    await page.reload({waitUntil: "load"});
    await waitFor(page, "scene", (s) => s === "MenuScene", 60);
    check(await server() === chosen, "the region stored just before a reload is there after it",
          "now " + (await server()));
    const saves = () => page.evaluate(() => Module.scStore.saves);
    const savedBefore = await saves();
    await tap("Server Up");
    await waitFor(page, "prefs", (t) => (JSON.parse(t || "{}").Server || {}).value !== chosen, 10);
    const end = Date.now() + 3000;
    while (await saves() === savedBefore && Date.now() < end) await new Promise((r) => setTimeout(r, 50));
    check(await saves() > savedBefore, "a write reaches the browser's storage by itself within a moment");

    // ---- a finger on "Single Player", then on "Start Mission" ----
    check(await tap("Single Player"), "a tap on \"Single Player\"");
    const start = await waitFor(page, "rect Start Mission", (s) => s !== "", 10);
    if (!check(start, "the tap opens the mission start", log.slice(-5).join(" | "))) return;
    await tap("Start Mission");
    const mission = await waitFor(page, "scene", (s) => s === "MissionScene", 120);
    if (!check(mission, "a tap on \"Start Mission\" starts the mission")) return;
    await new Promise((r) => setTimeout(r, 4000));
    const missionPng = await screenshot(page, "mission");
    const centre = await regionStats(page, missionPng, {x: W * 0.35, y: H * 0.35, w: W * 0.3, h: H * 0.3});
    check(centre.commonest < 0.9 && centre.tones >= 8, "the mission's centre shows the map, not a cleared frame",
          JSON.stringify(centre));

    // ---- the on-screen controls come with the touch screen: a mouse's page has none ----
    const fire = await query(page, "rect Attack");
    if (check(fire, "the mission places the fire button")) {
      const desk = await browser.newPage();
      desk.on("pageerror", (e) => log.push("pageerror: " + e.message));
      await desk.setViewport({width: W, height: H, deviceScaleFactor: DPR, hasTouch: false, isMobile: false});
      await desk.goto(url, {waitUntil: "load"});
      await waitFor(desk, "scene", (s) => s === "MenuScene", 60);
      const click = async (name) => {
        const r = await waitFor(desk, "rect " + name, (t) => t !== "", 10);
        if (!r) return;
        const b = rectOf(r);
        await desk.mouse.click(b.x + b.w / 2, b.y + b.h / 2);
      };
      await click("Single Player");
      await click("Start Mission");
      const deskMission = await waitFor(desk, "scene", (s) => s === "MissionScene", 120);
      if (check(deskMission, "a mouse's page starts the mission too")) {
        await new Promise((r) => setTimeout(r, 4000));
        const deskPng = await screenshot(desk, "mission-mouse");
        const b = rectOf(fire);
        const ring = {x: b.x, y: b.y, w: b.w, h: b.h};
        const differ = await regionDiff(page, missionPng, deskPng, ring);
        check(differ > 0.2, "the touch screen's page draws the fire button, the mouse's does not",
              "a share of " + differ.toFixed(3) + " of its pixels differ");
      }
      await desk.close();
    }

  } finally {
    const errors = log.filter((l) => l.startsWith("pageerror"));
    check(errors.length === 0, "no script error in the page", errors.join(" | "));
    if (counts.failed) console.log("page log:\n  " + log.slice(-30).join("\n  "));
    await browser.close();
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
    console.log(counts.passed + " passed, " + counts.failed + " failed");
    process.exitCode = counts.failed ? 1 : 0;
  }
}

main().catch((e) => {
  console.log("FAIL  " + (e && e.stack || e));
  console.log(counts.passed + " passed, " + (counts.failed + 1) + " failed");
  process.exitCode = 1;
});
