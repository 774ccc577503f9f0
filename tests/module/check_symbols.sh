#!/usr/bin/env bash
# The module's dynamic symbol table defines exactly its exports (nothing of the static parts).
set -euo pipefail
lib=$1
expected=$'DBSyncXE\nEx_F_ManutencaoBrincos\nKorbeLastError\nLibExit\nSetEmpresa'
# Linker-defined markers (_edata, _end, __bss_start...) are not code.
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtDdBbRrVvWwiu]$/ {print $3}' |
  grep -v -E '^(_edata|_end|__bss_start|_init|_fini)$' | sort)
if [[ $actual != "$expected" ]]; then
  echo "exported symbols differ from the five exports:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "exports: $(echo "$actual" | tr '\n' ' ')"
