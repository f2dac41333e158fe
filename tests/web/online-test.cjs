// A mixed room: the web client in headless Chromium and a headless desktop client meet on
// one strikecell-server process, the browser through the server's WebSocket door and the
// desktop through its ENet door. The browser opens the room by its code (a finger on
// "Multiplayer", "Join Room", the code typed, "Join Game"), the desktop joins the same code
// by script, and both reach the mission with the other in the room. Then both press "Quick
// Play" and the service puts them in one room again.
//
//   node tests/web/online-test.cjs WEB_CLIENT_DIR STRIKECELL STRIKECELL_SERVER
//
// Prints "N passed, N failed" last; exits 1 on a failure, 77 when the server has no
// WebSocket door (--ws-port) to meet at.
"use strict";
const child = require("child_process");
const fs = require("fs");
const net = require("net");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const {serve, query, waitFor, rectOf, check, counts} = require("./page-kit.cjs");

const [dirArg, client, server] = process.argv.slice(2);
const dir = path.resolve(dirArg || "build-web/client");
const chromium = process.env.SC_CHROMIUM || "/usr/bin/chromium";
const W = 960, H = 540;
const CODE = "86420";

const procs = [];
function start(cmd, args, logFile) {
  const out = fs.openSync(logFile, "w");
  const p = child.spawn(cmd, args, {stdio: ["ignore", out, out]});
  p.exited = new Promise((resolve) => p.on("exit", (code, signal) => resolve(code === null ? signal : code)));
  procs.push(p);
  return p;
}

// A port nothing listens on now (TCP; the ENet door's UDP port is the next one up, tried too).
function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const port = s.address().port;
      s.close(() => resolve(port));
    });
  });
}

async function waitForFile(file, text, seconds) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (fs.existsSync(file) && fs.readFileSync(file, "utf8").includes(text)) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}

// A headless desktop client on the configuration's ENet endpoint: `steps` from the menu,
// then it must be one of two in its room.
function startDesktop(work, name, steps, logFile) {
  const script = path.join(work, name + ".txt");
  fs.writeFileSync(script, ["frames 2", ...steps, "wait 4", "expect ConnectionStatus ConnectionStatus.players 2",
                            "log web-online: met", "wait 4", ""].join("\n"));
  return start(client, ["--headless", "--realtime", "--script", script, "--prefs", path.join(work, name + ".db"),
                        "--config", path.join(work, "config.json"), "--seed", "2", "--name", name], logFile);
}

const tail = (file, n) => (fs.existsSync(file) ? fs.readFileSync(file, "utf8").split("\n").slice(-n).join("\n  ") : "");

async function main() {
  const help = child.spawnSync(server, ["--help"], {encoding: "utf8"});
  if (!/--ws-port/.test((help.stdout || "") + (help.stderr || ""))) {
    console.log("SKIP: " + server + " has no --ws-port (no WebSocket door to meet at)");
    process.exitCode = 77;
    return;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "strikecell-web-online-"));
  const udp = await freePort(), wsPort = await freePort();
  const endpoint = {host: "127.0.0.1", port: udp};
  const base = JSON.parse(fs.readFileSync(path.join(__dirname, "../../config/net.json"), "utf8"));
  const config = {net: {applications: base.net.applications, regions: {asia: endpoint, us: endpoint, eu: endpoint},
                        embeddedServer: {enabled: false}}};
  fs.writeFileSync(path.join(work, "config.json"), JSON.stringify(config));
  const serverLog = path.join(work, "server.log"), deskLog = path.join(work, "desk.log");
  // A server that serves the page itself is opened at its own address, where the page looks
  // for the door by default; otherwise the page comes from here and is told the door.
  const servesPage = /--web-root/.test((help.stdout || "") + (help.stderr || ""));
  start(server, ["--port", String(udp), "--ws-port", String(wsPort), "--workers", "1",
                 "--config", path.join(work, "config.json"), ...(servesPage ? ["--web-root", dir] : [])], serverLog);
  const web = servesPage ? null : await serve(dir);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "strikecell-web-"));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ["--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--window-size=" + W + "," + H],
  });
  const page = await browser.newPage();
  const log = [];
  page.on("console", (m) => log.push(m.type() + ": " + m.text()));
  page.on("pageerror", (e) => log.push("pageerror: " + e.message));
  try {
    await page.setViewport({width: W, height: H, deviceScaleFactor: 1, hasTouch: true, isMobile: false});
    const url = servesPage ? "http://127.0.0.1:" + wsPort + "/"
                           : "http://127.0.0.1:" + web.address().port + "/index.html?server=127.0.0.1:" + wsPort;
    // The server may take a moment to open its doors.
    for (let i = 0; i < 50; i++) {
      try {
        await page.goto(url, {waitUntil: "load"});
        break;
      } catch (e) {
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    if (!check(await waitFor(page, "scene", (s) => s === "MenuScene", 60), "the menu comes up")) return;
    const tap = async (name) => {
      const r = await waitFor(page, "rect " + name, (t) => t !== "", 10);
      if (!r) return false;
      const b = rectOf(r);
      await page.touchscreen.tap(b.x + b.w / 2, b.y + b.h / 2);
      await new Promise((res) => setTimeout(res, 150));
      return true;
    };
    check(await tap("Multiplayer") && await tap("Join Room"), "the room-code page opens");
    check(await tap("Code Input"), "a tap on the code's field");
    await page.keyboard.type(CODE, {delay: 30});
    check(await tap("Join Game"), "a tap on \"Join Game\"");
    const inRoom = await waitFor(page, "players", (n) => Number(n) >= 1, 20);
    if (!check(inRoom, "the browser is in a room through the WebSocket door", log.slice(-8).join(" | "))) return;
    check(await waitFor(page, "scene", (s) => s === "MissionScene", 60), "the browser reaches the mission");

    // The desktop joins the same code by the ENet door.
    const joinByCode = ["click Multiplayer", 'click "Join Room"', `type "Code Input" ${CODE}`, 'click "Join Game"'];
    const desk = startDesktop(work, "code", joinByCode, deskLog);
    check(await waitForFile(deskLog, "web-online: met", 30), "the desktop meets the browser in its room",
          tail(deskLog, 15));
    check(await waitFor(page, "players", (n) => Number(n) === 2, 15), "the browser sees the desktop in its room");
    check(await waitFor(page, "scene", (s) => s === "MissionScene", 5), "the browser is still in the mission");
    const code = await desk.exited;
    check(code === 0, "the desktop's script passes", "exit " + code + "\n  " + tail(deskLog, 15));

    // Quick play: the page leaves its room by reloading, and both ask for any room.
    await page.reload({waitUntil: "load"});
    if (!check(await waitFor(page, "scene", (s) => s === "MenuScene", 60), "the reloaded page is at the menu")) return;
    check(await tap("Quick Play"), "a tap on \"Quick Play\"");
    check(await waitFor(page, "players", (n) => Number(n) >= 1, 20), "quick play puts the browser in a room");
    const quickLog = path.join(work, "quick.log");
    const quick = startDesktop(work, "quick", ['click "Quick Play"'], quickLog);
    check(await waitForFile(quickLog, "web-online: met", 30), "the desktop's quick play finds the browser's room",
          tail(quickLog, 15));
    check(await waitFor(page, "players", (n) => Number(n) === 2, 15), "the browser sees the desktop join by quick play");
    check(await waitFor(page, "scene", (s) => s === "MissionScene", 5), "the browser is in the mission");
    const quickCode = await quick.exited;
    check(quickCode === 0, "the desktop's quick-play script passes", "exit " + quickCode + "\n  " + tail(quickLog, 15));
  } finally {
    const errors = log.filter((l) => l.startsWith("pageerror"));
    check(errors.length === 0, "no script error in the page", errors.join(" | "));
    if (counts.failed) {
      console.log("page log:\n  " + log.slice(-30).join("\n  "));
      console.log("server log:\n  " + tail(serverLog, 30));
    }
    await browser.close();
    if (web) web.close();
    for (const p of procs) if (p.exitCode === null) p.kill("SIGTERM");
    await Promise.all(procs.map((p) => p.exited));
    fs.rmSync(profile, {recursive: true, force: true});
    fs.rmSync(work, {recursive: true, force: true});
    console.log(counts.passed + " passed, " + counts.failed + " failed");
    if (process.exitCode !== 77) process.exitCode = counts.failed ? 1 : 0;
  }
}

main().catch((e) => {
  console.log("FAIL  " + (e && e.stack || e));
  for (const p of procs) if (p.exitCode === null) p.kill("SIGKILL");
  process.exitCode = 1;
});
