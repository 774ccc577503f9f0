#!/usr/bin/env bash
# Fuzz campaigns over the targets of tests/fuzz, one after the other, one worker each.
#   scripts/fuzz.sh [seconds-per-target] [target...]     (default: 60 s, every target)
# Builds them with clang, libFuzzer, ASan and UBSan in build-fuzz/, starts each from the corpus
# kept in tests/fuzz/corpus/<target>/ plus what earlier campaigns found (build-fuzz/corpus/),
# and prints the executions and crashes of each target. A crash leaves its input in
# build-fuzz/crashes/<target>/ (copy it into the kept corpus with the fix). Exit status 1 when
# any target crashed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

seconds=${1:-60}
shift || true
all=(fuzz_conexao fuzz_parametros fuzz_pesquisa fuzz_modelo fuzz_linhas fuzz_porta)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")

build=build-fuzz
if [[ ! -f $build/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORBE_FUZZ=ON -DKORBE_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j 2 --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=0
summary=()
for t in "${targets[@]}"; do
  work=$build/corpus/$t
  crashes=$build/crashes/$t
  mkdir -p "$work" "$crashes"
  log=$build/$t.log
  set +e
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -max_len=4096 \
    -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes/" "$work" "tests/fuzz/corpus/$t" \
    >"$log" 2>&1
  status=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  found=$(find "$crashes" -type f | wc -l)
  if ((status != 0)); then
    failed=1
    [[ -n $execs ]] || execs=$(grep -o '#[0-9]*' "$log" | tail -1 | tr -d '#')
  fi
  summary+=("$(printf '%-16s execs %10s  crashes %d  (exit %d, log %s)' "$t" "${execs:-?}" "$found" "$status" "$log")")
done
printf '%s\n' "${summary[@]}"
exit $failed
