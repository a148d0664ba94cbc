#!/usr/bin/env bash
# The browser tests: builds the page if needed, then drives Debian's Chromium through
# playwright-core (installed from npm, with no browser download) against a local server.
#   test.sh [OUT]   (OUT defaults to build-web)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build-web}
bash "$root/tools/web/build.sh" "$out"
cd "$root/tests/web"
if [[ ! -d node_modules/playwright-core ]]; then
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
node run.js "$out"
