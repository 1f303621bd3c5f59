#!/usr/bin/env bash
# Writes docs/performance.md from the figures the bench scripts leave in bench/results/*.tsv and
# the text around them in bench/report/*.md (see bench/README.md for both formats). The page is
# never edited by hand: change its sources and run this again.
#   bench/report.sh           writes docs/performance.md
#   bench/report.sh --check   fails (status 1) when docs/performance.md is not what it would write
set -euo pipefail
cd "$(dirname "$0")/.."

# The sections in the page's order: each is bench/report/NAME.md (the text above its table, if
# any), bench/results/NAME.tsv (its table, if any) and bench/report/NAME-after.md (below it).
sections=(intro compare memory how-the-time-is-spent spine-growth web-module web-page web-memory)

# A results file as Markdown: "Figures of RUN:", the table, then each note as a paragraph.
table() {
  awk -F'\t' '
    /^# run: / { runs[++r] = substr($0, 8); next }
    /^# note: / { notes[++n] = substr($0, 9); next }
    /^# / { next }
    {
      line = "|"
      for (i = 1; i <= NF; i++) line = line " " $i " |"
      rows[++k] = line
      if (k == 1) {
        line = "|"
        for (i = 1; i <= NF; i++) line = line "---|"
        rows[++k] = line
      }
    }
    END {
      for (i = 1; i <= r; i++) printf "Figures of %s:\n\n", runs[i]
      for (i = 1; i <= k; i++) print rows[i]
      for (i = 1; i <= n; i++) printf "\n%s\n", notes[i]
    }' "$1"
}

page() {
  echo "<!-- Written by bench/report.sh from bench/report/*.md and bench/results/*.tsv; do not edit. -->"
  echo
  local name first=1 part
  for name in "${sections[@]}"; do
    for part in "bench/report/$name.md" "bench/results/$name.tsv" "bench/report/$name-after.md"; do
      [ -f "$part" ] || continue
      [ "$first" -eq 1 ] || echo
      first=0
      case "$part" in
        *.tsv) table "$part" ;;
        *) cat "$part" ;;
      esac
    done
  done
}

case "${1:-}" in
  "") page >docs/performance.md ;;
  --check)
    if ! page | cmp -s - docs/performance.md; then
      echo "bench/report.sh: docs/performance.md is not what bench/report.sh writes; run bench/report.sh" >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: bench/report.sh [--check]" >&2
    exit 2
    ;;
esac
