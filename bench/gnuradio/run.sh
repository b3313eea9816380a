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
if ((SYMBOLS <= 0 || SYMBOLS % 2000 || EVERY < 1 || RUNS < 1)); then
  echo "run.sh: SYMBOLS must be a positive multiple of 2000 (two points of whole passes), EVERY and RUNS positive" >&2
  exit 2
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs a command with its output into file $1 and prints "wall cpu": its
# seconds, and the user and system seconds of it and its children.
timed() {
  local out=$1 TIMEFORMAT='%R %U %S'
  shift
  { time "$@" >"$out" 2>&3; } 3>&2 2>"$scratch/time"
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$scratch/time"
}

# zolsim, M = 2^$1: "wall cpu errors bits", both points' errors and bits
# from the summary table, checked against the errors inserted.
run_zolsim() {
  local bits=$1 trials=1 times
  # A trial block holds at most 2^31 - 1 bits.
  while ((SYMBOLS / 2 * bits / trials > 2147483647 || SYMBOLS / 2 * bits % trials)); do
    ((++trials))
  done
  times=$(timed "$scratch/z.out" taskset -c "$CPUS" "$zolsim" run \
    "$here/ber.yaml" --jobs 2 --set symbols=$((SYMBOLS / 2)) \
    --set m=$((1 << bits)) --set every="$EVERY" --set trials=$trials)
  awk -v want=$((SYMBOLS / 2 / EVERY * bits * 2)) -v times="$times" '
    $1 ~ /^[0-9]+$/ && $7 == "enough" { e += $2; n += $3; p++ }
    END {
      if (p != 2 || e != want) {
        printf "zolsim counted %.0f errors in %d points, %.0f inserted\n", e, p, want > "/dev/stderr"
        exit 1
      }
      printf "%s %.0f %.0f\n", times, e, n
    }' "$scratch/z.out"
}

# GNU Radio, $1 bits a symbol, $2 chains: "wall cpu graph errors bits"
# (graph: the flowgraph's run alone). The script checks its error count.
run_gnuradio() {
  local times
  times=$(timed "$scratch/g.out" taskset -c "$CPUS" "$python" \
    "$here/ber_flowgraph.py" --symbols "$SYMBOLS" --bits-per-symbol "$1" \
    --every "$EVERY" --chains "$2")
  awk -v times="$times" '{
      for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
      printf "%s %s %s %s\n", times, v["seconds"], v["errors"], v["bits"]
    }' "$scratch/g.out"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
row() { printf '%-4s %-20s %8s %8s %8s %12s %12s\n' "$@"; }

echo "zolsim --jobs 2 against GNU Radio $("$python" -c 'from gnuradio import gr; print(gr.version())')"
echo "$SYMBOLS symbols per run, every bit of every ${EVERY}th symbol inverted, cores $CPUS (taskset), $RUNS runs alternating"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

summary=()
for bits in 8 1; do
  rm -f "$scratch"/{z,g1,g2}.{wall,cpu,graph}
  echo
  if ((bits == 8)); then
    echo "== 8-bit symbols: zolsim RND_D M = 256, GNU Radio packed random bytes"
  else
    echo "== 1-bit symbols: zolsim RND_D M = 2, GNU Radio one bit per byte item"
  fi
  row run side wall_s cpu_s graph_s errors bits
  for ((run = 1; run <= RUNS; run++)); do
    # Alternate which side goes first.
    if ((run % 2)); then order="z g1 g2"; else order="g2 g1 z"; fi
    for side in $order; do
      if [ "$side" = z ]; then
        result=$(run_zolsim "$bits")
        read -r wall cpu errors nbits <<<"$result"
        graph=- name="zolsim --jobs 2"
      else
        k=${side#g}
        result=$(run_gnuradio "$bits" "$k")
        read -r wall cpu graph errors nbits <<<"$result"
        name="GNU Radio, $k chain"
        if ((k > 1)); then name+=s; fi
        echo "$graph" >>"$scratch/$side.graph"
      fi
      echo "$wall" >>"$scratch/$side.wall"
      echo "$cpu" >>"$scratch/$side.cpu"
      row "$run" "$name" "$wall" "$cpu" "$graph" "$errors" "$nbits"
    done
  done
  args=()
  for f in z.wall z.cpu g1.wall g1.cpu g1.graph g2.wall g2.cpu g2.graph; do
    args+=(-v "${f/./_}=$(median <"$scratch/$f")")
  done
  summary+=("$(awk -v b="$bits" -v s="$SYMBOLS" "${args[@]}" 'BEGIN {
      one = g1_wall < g2_wall
      gw = one ? g1_wall : g2_wall; gc = one ? g1_cpu : g2_cpu; gg = one ? g1_graph : g2_graph
      printf "%d-bit symbols: zolsim %.3f s (%.3g symbols/s, cpu %.2f s); ", b, z_wall, s / z_wall, z_cpu
      printf "GNU Radio, %s, %.3f s (%.3g symbols/s, cpu %.2f s, flowgraph alone %.3f s)\n", one ? "1 chain" : "2 chains", gw, s / gw, gc, gg
      printf "  zolsim/GNU Radio: %.2f wall, %.2f against the flowgraph alone, %.2f cpu", gw / z_wall, gg / z_wall, gc / z_cpu }')")
done

echo
echo "medians of $RUNS runs (GNU Radio: its faster shape); ratios of speeds, above 1 zolsim is faster"
printf '%s\n' "${summary[@]}"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
