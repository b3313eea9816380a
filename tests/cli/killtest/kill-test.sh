#!/bin/bash
# Kills `zolsim run` at random moments of a multi-point sweep and checks
# that every file in its --out folder is absent or complete, parses, and
# agrees with a clean run for the points it holds; that a run ended by
# SIGINT or SIGTERM leaves no temporary, and one killed outright leaves
# none past the next run into the folder; and that two runs into one
# folder at once both succeed. The diagram's meter must be BER1 with
# TXTOUT 1 (one text line per point it finished).
#
#   kill-test.sh ZOLSIM RESULTS_CHECK DIAGRAM [TRIALS] [SECONDS] [RUN OPTION...]
#
# Stops after TRIALS trials (300) or SECONDS seconds (60), whichever is
# first, and prints what it did. The RUN OPTIONs (--jobs 1) go to every
# run but the reference run.
set -u
zolsim=$1 check=$2 diagram=$3 trials=${4:-300} budget=${5:-60}
shift $(($# < 5 ? $# : 5))
options=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "kill test: $*" >&2
  exit 1
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
sleep_ms() { sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"; }

"$zolsim" run "$diagram" --out "$work/ref" >/dev/null 2>&1 ||
  fail "the clean run failed"
t0=$(now_ms)
"$zolsim" run "$diagram" "${options[@]}" --out "$work/timing" >/dev/null 2>&1
span=$(($(now_ms) - t0 + 20))  # kill moments: 0 ... a whole run

out=$work/out
dead=()  # killed runs whose temporaries may still be there
declare -A count=([KILL]=0 [INT]=0 [TERM]=0 [INT2]=0 [TWO]=0)
files=0 temporaries=0 done=0 late=0
start=$(now_ms)
for ((trial = 1; trial <= trials; ++trial)); do
  (($(now_ms) - start > budget * 1000)) && break
  pick=$((RANDOM % 20))
  if ((pick < 13)); then how=KILL
  elif ((pick < 16)); then how=INT
  elif ((pick < 18)); then how=TERM
  elif ((pick < 19)); then how=INT2
  else how=TWO
  fi
  count[$how]=$((count[$how] + 1))
  if [[ $how == TWO ]]; then
    # Two runs into one folder at once: both succeed, whole and equal.
    "$zolsim" run "$diagram" "${options[@]}" --out "$out" >/dev/null 2>"$work/err1" &
    a=$!
    "$zolsim" run "$diagram" "${options[@]}" --out "$out" >/dev/null 2>"$work/err2" &
    b=$!
    wait $a || fail "trial $trial: the first of two runs failed: $(cat "$work/err1")"
    wait $b || fail "trial $trial: the second of two runs failed: $(cat "$work/err2")"
    dead=()
    for f in "$work"/ref/*; do
      cmp -s "$f" "$out/${f##*/}" || fail "trial $trial: ${f##*/} differs after two runs"
    done
  else
    # Every other run starts in an empty folder: one killed outright must
    # have kept the points it finished (the text window names them).
    fresh=$((RANDOM % 2))
    if ((fresh)); then
      rm -rf "$out"
      dead=()
    fi
    "$zolsim" run "$diagram" "${options[@]}" --out "$out" >"$work/text" 2>"$work/err" &
    pid=$!
    sleep_ms $((RANDOM % span))
    case $how in
      KILL) kill -KILL $pid 2>/dev/null ;;
      INT) kill -INT $pid 2>/dev/null ;;
      TERM) kill -TERM $pid 2>/dev/null ;;
      INT2) kill -INT $pid 2>/dev/null && sleep_ms $((RANDOM % 10)) &&
        kill -INT $pid 2>/dev/null ;;
    esac
    { wait $pid; } 2>/dev/null  # no "Killed" notice
    rc=$?
    handled=0
    grep -q "zolsim: interrupted by" "$work/err" && handled=1
    case "$how:$rc" in
      *:0) dead=() ;;  # ended before the signal came
      KILL:137) dead+=($pid) ;;
      INT:130 | TERM:143)
        # Handled: the run opened the folder (removing what killed runs
        # left) and leaves nothing of its own. Not handled: it died
        # before it set up its handler, as a killed run.
        if ((handled)); then dead=(); else dead+=($pid); fi ;;
      INT2:130) dead+=($pid) ;;
      *) fail "trial $trial ($how): exit status $rc: $(cat "$work/err")" \
        "$(tail -3 "$work/text")" ;;
    esac
  fi
  if [[ ($how == INT || $how == TERM) && $handled == 1 ]]; then
    # Handled: every point it says it finished is in the table (with
    # workers, beside the points each worker was in, marked).
    finished=$(sed -n 's/.*interrupted by SIG[A-Z]* after \([0-9]*\) of.*/\1/p' "$work/err")
    kept=0
    [[ -f $out/BER1.csv ]] && kept=$(($(wc -l <"$out/BER1.csv") - 1))
    ((kept >= finished)) ||
      fail "trial $trial ($how): $finished points finished, only $kept kept"
  fi
  if [[ $how == KILL && $fresh == 1 ]]; then
    counted=$(grep -c $'^[0-9][^\t]*\t' "$work/text")
    kept=0
    [[ -f $out/BER1.csv ]] && kept=$(($(wc -l <"$out/BER1.csv") - 1))
    ((kept >= counted - 1)) ||
      fail "trial $trial: $counted points counted, only $kept kept"
    late=$((late + (kept > 0)))
  fi
  [[ -d $out ]] || continue
  args=()
  for p in "${dead[@]}"; do args+=(--dead "$p"); done
  result=$("$check" "${args[@]}" "$work/ref" "$out") ||
    fail "trial $trial ($how, after ${#dead[@]} killed runs): see above"
  read -r n _ t _ <<<"$result"
  files=$((files + n))
  temporaries=$((temporaries + t))
  done=$trial
done

# A last clean run removes every leftover and writes what the reference has.
"$zolsim" run "$diagram" "${options[@]}" --out "$out" >/dev/null 2>&1 || fail "the last run failed"
"$check" "$work/ref" "$out" >/dev/null || fail "leftovers after the last run"
for f in "$work"/ref/*; do
  cmp -s "$f" "$out/${f##*/}" || fail "${f##*/} differs after the last run"
done
echo "kill test: $done trials in $((($(now_ms) - start) / 1000)) s" \
  "(${count[KILL]} SIGKILL, ${count[INT]} SIGINT, ${count[TERM]} SIGTERM," \
  "${count[INT2]} double SIGINT, ${count[TWO]} two runs at once);" \
  "$files files checked, $temporaries temporaries of killed runs seen," \
  "none left after the next run; $late runs killed in an empty folder kept" \
  "the points they finished"
