#!/usr/bin/env bash
# The host's frame on the heaviest map, web build under node against the native build, in
# one run: builds bench_web_frame natively (build-bench/, Release) and web_frame for the web
# (build-web/, scripts/setup-web's libraries), runs each once and prints both lines, their
# ratio and the load average beside each run.
#   bench/web_frame.sh [map] [frames]      (default map 7, 1200 frames; SC_WEB_JOBS caps jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
map="${1:-7}"
frames="${2:-1200}"
jobs="${SC_WEB_JOBS:-3}"
prefix="$(bash scripts/setup-web | tail -n1)"
export NODE_PATH=/usr/share/nodejs
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSC_SANITIZE=OFF -DSC_BUILD_BENCH=ON \
  -DSC_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$jobs" --target bench_web_frame >/dev/null
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DSC_WEB=ON -DSC_WEB_PREFIX="$prefix" >/dev/null
cmake --build build-web -j "$jobs" --target web_frame >/dev/null

echo "native: $(build-bench/bench/bench_web_frame "$map" "$frames")   load $(cut -d' ' -f1-3 /proc/loadavg)" | tee /tmp/web_frame.$$
echo "web:    $(node --no-experimental-fetch build-web/client/web_frame.js "$map" "$frames")   load $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a /tmp/web_frame.$$
awk '/^native/ {for (i = 1; i < NF; i++) n[$i] = $(i + 1)} /^web/ {for (i = 1; i < NF; i++) w[$i] = $(i + 1)}
     END {printf "web / native: mean %.2fx  p50 %.2fx  p99 %.2fx\n", w["mean_us"] / n["mean_us"],
          w["p50_us"] / n["p50_us"], w["p99_us"] / n["p99_us"]}' /tmp/web_frame.$$
rm -f /tmp/web_frame.$$
