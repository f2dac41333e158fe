// What the browser tests share: serving a built page, asking the running game, and keeping
// the score of checks.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
               ".data": "application/octet-stream"};

// The files under `dir` on a free loopback port; anything outside it is 404.
function serve(dir) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(dir, path.normalize(name));
    if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const counts = {passed: 0, failed: 0};
function check(ok, what, detail) {
  if (ok) {
    counts.passed++;
    console.log("ok    " + what);
  } else {
    counts.failed++;
    console.log("FAIL  " + what + (detail ? ": " + detail : ""));
  }
  return ok;
}

// The game's answer to sc_web_query (WebMain.cpp); "" before it has started.
const query = (page, what) =>
  page.evaluate((w) => (window.Module && Module.scGame ? Module.ccall("sc_web_query", "string",
    ["number", "string"], [Module.scGame, w]) : ""), what);

async function waitFor(page, what, test, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const v = await query(page, what);
    if (test(v)) return v;
    if (Date.now() > end) return null;
    await new Promise((r) => setTimeout(r, 100));
  }
}

function rectOf(text) {
  const [x, y, w, h] = text.split(" ").map(Number);
  return {x, y, w, h};
}

module.exports = {serve, counts, check, query, waitFor, rectOf};
