#!/bin/bash
# zolsim --jobs 2 against GNU Radio on the same two cores: random symbols,
# every bit of every 100th symbol inverted, the bit error rate counted, the
# same number of symbols on both sides (ber.yaml, ber_flowgraph.py).
#
#   bench/gnuradio/run.sh [ZOLSIM]     (make bench-gnuradio)
#
# Settings from the environment: SYMBOLS (over both sweep points or both
# chains; default 10^8), RUNS (default 5, the two sides alternating),
# CPUS (the two cores for taskset; default the last two this shell may use),
# EVERY (symbols per inserted error, default 100).
#
# Two workloads, each the same symbols on both sides: 8-bit symbols (RND_D
# M = 256 against packed random bytes, as gr-fec's BER test has them) and
# 1-bit symbols (M = 2 against one bit per byte item). GNU Radio runs as one
# chain and as two chains in one top block; the ratio is taken against the
# faster. Wall times are of the whole process (start-up included); GNU
# Radio's flowgraph alone (after Python's imports) is shown beside.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
zolsim=${1:-$here/../../build/bin/zolsim}
python=/usr/bin/python3 # Debian's, where the gnuradio package installs
SYMBOLS=${SYMBOLS:-100000000}
RUNS=${RUNS:-5}
EVERY=${EVERY:-100}
if [ -z "${CPUS:-}" ]; then
  CPUS=$("$python" -c 'import os; c = sorted(os.sched_getaffinity(0)); print(",".join(map(str, c[-2:])))')
fi

[ -x "$zolsim" ] || { echo "run.sh: no zolsim at $zolsim (make program)" >&2; exit 2; }
"$python" -c 'import gnuradio.fec' 2>/dev/null ||
  { echo "run.sh: no GNU Radio for $python (apt-get install gnuradio)" >&2; exit 2; }
if (( SYMBOLS <= 0 || SYMBOLS % 2000 )); then
  echo "run.sh: SYMBOLS must be a positive multiple of 2000 (two points of whole passes)" >&2
  exit 2
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
now() { date +%s.%N; }

# zolsim M: both points' errors and samples (bits) from the summary table,
# checked against the errors inserted.
run_zolsim() {
  local m=$1 bits=$2 t0 t1 trials=1
  # A trial block holds at most 2^31 - 1 bits.
  while ((SYMBOLS / 2 * bits / trials > 2147483647 || SYMBOLS / 2 * bits % trials)); do
    ((++trials))
  done
  t0=$(now)
  taskset -c "$CPUS" "$zolsim" run "$here/ber.yaml" --jobs 2 \
    --set symbols=$((SYMBOLS / 2)) --set m="$m" --set every="$EVERY" \
    --set trials=$trials >"$scratch/z.out"
  t1=$(now)
  awk -v want=$((SYMBOLS / 2 / EVERY * bits * 2)) -v t0="$t0" -v t1="$t1" '
    $1 ~ /^[0-9]+$/ && $7 == "enough" { e += $2; n += $3; p++ }
    END {
      if (p != 2 || e != want) {
        printf "zolsim counted %.0f errors in %d points, %.0f inserted\n", e, p, want > "/dev/stderr"
        exit 1
      }
      printf "%.3f %.0f %.0f\n", t1 - t0, e, n
    }' "$scratch/z.out"
}

# GNU Radio with K chains: wall, flowgraph seconds, errors, bits.
run_gnuradio() {
  local bits=$1 chains=$2 t0 t1 line
  t0=$(now)
  line=$(taskset -c "$CPUS" "$python" "$here/ber_flowgraph.py" \
    --symbols "$SYMBOLS" --bits-per-symbol "$bits" --every "$EVERY" \
    --chains "$chains")
  t1=$(now)
  awk -v t0="$t0" -v t1="$t1" '{
      for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
      printf "%.3f %s %s %s\n", t1 - t0, v["seconds"], v["errors"], v["bits"]
    }' <<<"$line"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

echo "zolsim --jobs 2 against GNU Radio $("$python" -c 'from gnuradio import gr; print(gr.version())')"
echo "$SYMBOLS symbols per run, every bit of every ${EVERY}th symbol inverted, cores $CPUS (taskset), $RUNS runs alternating"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

summary=()
for bits in 8 1; do
  m=$((1 << bits))
  : >"$scratch/z" && : >"$scratch/g1" && : >"$scratch/g2" && : >"$scratch/f1" && : >"$scratch/f2"
  echo
  echo "== $bits-bit symbols: zolsim RND_D M = $m, GNU Radio $( ((bits == 8)) && echo "packed random bytes" || echo "one bit per byte item")"
  printf '%-4s %-22s %8s %10s %12s %12s\n' run side wall_s graph_s errors bits
  for ((run = 1; run <= RUNS; run++)); do
    # Alternate which side goes first.
    if ((run % 2)); then order="z g1 g2"; else order="g2 g1 z"; fi
    for side in $order; do
      case $side in
        z)
          read -r wall errors nbits < <(run_zolsim "$m" "$bits")
          echo "$wall" >>"$scratch/z"
          printf '%-4s %-22s %8s %10s %12s %12s\n' "$run" "zolsim --jobs 2" "$wall" - "$errors" "$nbits"
          ;;
        g1 | g2)
          k=${side#g}
          read -r wall graph errors nbits < <(run_gnuradio "$bits" "$k")
          echo "$wall" >>"$scratch/$side"
          echo "$graph" >>"$scratch/f$k"
          printf '%-4s %-22s %8s %10s %12s %12s\n' "$run" "GNU Radio, $k chain$( ((k > 1)) && echo s)" "$wall" "$graph" "$errors" "$nbits"
          ;;
      esac
    done
  done
  z=$(median <"$scratch/z")
  g1=$(median <"$scratch/g1") g2=$(median <"$scratch/g2")
  f1=$(median <"$scratch/f1") f2=$(median <"$scratch/f2")
  summary+=("$(awk -v b="$bits" -v s="$SYMBOLS" -v z="$z" -v g1="$g1" -v g2="$g2" -v f1="$f1" -v f2="$f2" 'BEGIN {
      g = g1 < g2 ? g1 : g2; k = g1 < g2 ? "1 chain" : "2 chains"; f = f1 < f2 ? f1 : f2
      printf "%d-bit symbols  zolsim %.3f s (%.3g symbols/s)  GNU Radio %.3f s, %s (%.3g symbols/s; flowgraph alone %.3f s)  zolsim/GNU Radio %.2f (flowgraph alone %.2f)",
        b, z, s / z, g, k, s / g, f, g / z, f / z }')")
done

echo
echo "medians of $RUNS runs, whole processes; the ratio is speed over speed"
printf '%s\n' "${summary[@]}"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
