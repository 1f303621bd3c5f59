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
sections=(intro compare memory how-the-time-is-spent spine-growth web-module web-page web-memory
  lighthouse)

# A results file as Markdown: "Figures of ...:", the table, then each note as a paragraph. The
# table of compare.tsv is made from its plain numbers (its format is in bench/compare.sh's
# header); every other file's fields are shown as they stand.
table() {
  awk -F'\t' -v compare="$([ "$(basename "$1")" = compare.tsv ] && echo 1 || echo 0)" '
    function ms(v) { return sprintf(v < 100 ? "%.1f ms" : "%.0f ms", v) }
    function mb(kb) { return sprintf("%.1f MB", kb * 1024 / 1e6) }
    function row(cells,    line, i) {
      line = "|"
      for (i = 1; i <= cells[0]; i++) line = line " " cells[i] " |"
      rows[++k] = line
    }
    /^# / {
      key = substr($1, 3)
      if (key == "note") notes[++n] = $2
      else about[key] = $2
      next
    }
    !header { header = 1; for (i = 1; i <= NF; i++) column[$i] = i; columns = NF
      if (compare) {
        title[0] = 7; title[1] = "#"; title[2] = "case"; title[3] = "wakegen-cli"
        title[4] = "baseline"; title[5] = "ratio (min–max)"; title[6] = "peak memory (both)"
        title[7] = "target"
      } else {
        title[0] = NF
        for (i = 1; i <= NF; i++) title[i] = $i
      }
      row(title)
      line = "|"
      for (i = 1; i <= title[0]; i++) line = line "---|"
      rows[++k] = line
      next
    }
    compare {
      delete cells
      cells[0] = 7
      cells[1] = $column["row"]
      cells[2] = $column["case"]
      ratio = sprintf("%.2f", $column["ratio"])
      if ($column["ratio_min"] != "")
        ratio = ratio sprintf(" (%.2f–%.2f)", $column["ratio_min"], $column["ratio_max"])
      cells[5] = ratio
      if ($column["a_ms"] == "") {  # a memory row: the peak against the document
        cells[3] = mb($column["a_peak_kb"])
        cells[4] = $column["baseline"]
        cells[6] = ""
      } else {
        cells[3] = ms($column["a_ms"])
        cells[4] = $column["baseline"] " " ms($column["b_ms"])
        cells[6] = ($column["a_peak_kb"] == "" ? "" : mb($column["a_peak_kb"]) " / " mb($column["b_peak_kb"]))
      }
      cells[7] = $column["target"]
      row(cells)
      next
    }
    {
      delete cells
      cells[0] = columns
      for (i = 1; i <= columns; i++) cells[i] = $i
      row(cells)
    }
    END {
      if ("run" in about) printf "Figures of %s:\n\n", about["run"]
      else if ("commit" in about) {
        printf "Figures of `bench/compare.sh %s` at commit %s on %s cores", about["runs"], about["commit"], about["cores"]
        if (about["big_runs"] != "") printf " (BIG_RUNS=%s for the ~1 GB wake)", about["big_runs"]
        if ("date" in about) printf ", %s", about["date"]
        printf ":\n\n"
      }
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
