#!/usr/bin/env bash
# Lighthouse (pinned in bench/lighthouse/package-lock.json) on the served page, as a phone sees
# it (Lighthouse's mobile defaults: a mid-range phone, a slow 4G network simulated), against the
# system's Chromium: the performance score, largest contentful paint, layout shift, total
# blocking time and the bytes sent, one line per run and the median of RUNS (3). With RESULTS set,
# the medians also go into that results file (bench/README.md), e.g. bench/results/lighthouse.tsv.
# usage: [RESULTS=FILE] bench/lighthouse.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
[ -f build/web/index.html ] || script/web --build >/dev/null
if [ ! -f bench/lighthouse/node_modules/.package-lock.json ] ||
  [ bench/lighthouse/package-lock.json -nt bench/lighthouse/node_modules/.package-lock.json ]; then
  (cd bench/lighthouse && npm ci --no-audit --no-fund --loglevel=error)
fi
work=$(mktemp -d)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The page as script/web serves it: Python's http.server on 127.0.0.1, an unused port.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd build/web && exec python3 -m http.server --bind 127.0.0.1 "$port" >/dev/null 2>&1) &
server=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
# The browser itself: Debian's launcher script around it trips over a machine with more than
# one /dev/shm. As root it starts only without its sandbox.
chromium_flags="--headless=new --use-angle=swiftshader --enable-unsafe-swiftshader"
[ "$(id -u)" -eq 0 ] && chromium_flags+=" --no-sandbox"
for run in $(seq "$runs"); do
  CHROME_PATH=${WAKEGEN_CHROMIUM:-/usr/lib/chromium/chromium} \
    bench/lighthouse/node_modules/.bin/lighthouse "http://127.0.0.1:$port/" --quiet \
    --only-categories=performance --chrome-flags="$chromium_flags" --output=json \
    --output-path="$work/run-$run.json"
done
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
node - "$work" "$runs" "${RESULTS:-}" "$commit" <<'NODE'
const { readFileSync, writeFileSync } = require('node:fs');
const [work, runs, results, commit] = process.argv.slice(2);
const figures = [];
for (let run = 1; run <= Number(runs); run += 1) {
  const report = JSON.parse(readFileSync(`${work}/run-${run}.json`, 'utf8'));
  const value = (id) => report.audits[id].numericValue;
  figures.push({
    performance: Math.round(report.categories.performance.score * 100),
    lcp: value('largest-contentful-paint') / 1000,
    cls: value('cumulative-layout-shift'),
    tbt: value('total-blocking-time'),
    kb: value('total-byte-weight') / 1000,
  });
  const f = figures.at(-1);
  console.log(`run ${run}: performance ${f.performance}, largest contentful paint ${f.lcp.toFixed(1)} s, `
    + `layout shift ${f.cls.toFixed(3)}, total blocking time ${Math.round(f.tbt)} ms, ${Math.round(f.kb)} KB sent`);
}
const median = (key) => figures.map((f) => f[key]).sort((a, b) => a - b)[Math.floor(figures.length / 2)];
console.log(`median of ${runs}: performance ${median('performance')}, largest contentful paint `
  + `${median('lcp').toFixed(1)} s, layout shift ${median('cls').toFixed(3)}, total blocking time `
  + `${Math.round(median('tbt'))} ms, ${Math.round(median('kb'))} KB sent`);
if (results) {
  const range = (key, show) => {
    const values = figures.map((f) => f[key]);
    return `${show(Math.min(...values))} – ${show(Math.max(...values))}`;
  };
  const rows = [
    ['performance (0–100)', String(median('performance')), range('performance', String), 'at least 90'],
    ['largest contentful paint', `${median('lcp').toFixed(1)} s`, range('lcp', (v) => `${v.toFixed(1)} s`), 'at most 2.5 s'],
    ['cumulative layout shift', median('cls').toFixed(3), range('cls', (v) => v.toFixed(3)), 'at most 0.1'],
    ['total blocking time', `${Math.round(median('tbt'))} ms`, range('tbt', (v) => `${Math.round(v)} ms`), ''],
    ['bytes sent (uncompressed)', `${Math.round(median('kb'))} KB`, range('kb', (v) => `${Math.round(v)} KB`), ''],
  ];
  writeFileSync(results, `# run\t\`bench/lighthouse.sh\` at commit ${commit} on the development machine `
    + `(${runs} runs, the machine shared with other work)\n`
    + 'Lighthouse 13.8 on the served page, mobile\tmedian\tthe runs from – to\ttarget\n'
    + rows.map((row) => row.join('\t')).join('\n') + '\n');
}
NODE
