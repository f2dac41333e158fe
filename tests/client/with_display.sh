#!/usr/bin/env bash
# Runs a command with a display: the one set, else a private Xvfb. Exit 77 (skipped) only
# when neither exists.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$@"
fi
if command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
fi
echo "no display and no xvfb-run: window test skipped" >&2
exit 77
