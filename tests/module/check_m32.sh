#!/usr/bin/env bash
# The exports header compiles for 32-bit x86, and the code generated from its declarations uses
# the described conventions: DBSyncXE and Ex_F_ManutencaoBrincos take their arguments in EAX, EDX
# and ECX (nothing on the stack), SetEmpresa removes its 8 bytes of arguments itself (ret $8).
#   check_m32.sh CXX SOURCE_ROOT m32_conventions.cpp      exit 77 = skipped (no 32-bit support)
set -euo pipefail
cxx=$1 root=$2 probe=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! echo 'int x;' | "$cxx" -m32 -x c++ -fsyntax-only - 2>"$work/probe.err"; then
  echo "SKIPPED: $cxx cannot compile for -m32 on this machine:"
  cat "$work/probe.err"
  exit 77
fi

# The header alone, as C++ and as C, with every warning an error.
"$cxx" -m32 -x c++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -pedantic "$root/module/Exports.h"
"$cxx" -m32 -x c -std=c11 -fsyntax-only -Wall -Wextra -Werror -pedantic "$root/module/Exports.h"
# And for the 64-bit build, where the conventions do not apply and must not warn.
"$cxx" -x c++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -pedantic "$root/module/Exports.h"

"$cxx" -m32 -std=c++20 -O2 -fno-pic -fno-asynchronous-unwind-tables -S -o "$work/c.s" \
  -I "$root" "$probe"

fail=0
# The body of one function in the assembly.
body() { awk -v f="$1" '$0 ~ "^" f ":" {on=1; next} on && /^[A-Za-z_].*:$/ {exit} on {print}' "$work/c.s"; }
expect() { # function, pattern, description
  if body "$1" | grep -qE "$2"; then
    echo "ok: $3"
  else
    echo "FAILED: $3"
    fail=1
  fi
}
expect DBSyncXE 'movl[[:space:]]+%eax, seen1' "DBSyncXE reads its first argument from EAX"
expect DBSyncXE 'movl[[:space:]]+%edx, seen2' "DBSyncXE reads its second argument from EDX"
expect DBSyncXE 'movl[[:space:]]+%ecx, seenText' "DBSyncXE reads its third argument from ECX"
expect Ex_F_ManutencaoBrincos 'movl[[:space:]]+%eax, seen1' "Ex_F_ManutencaoBrincos: first argument in EAX"
expect Ex_F_ManutencaoBrincos 'movb[[:space:]]+%dl, seenModal' "Ex_F_ManutencaoBrincos: modal flag in DL"
expect SetEmpresa 'ret[[:space:]]+\$8' "SetEmpresa removes its 8 bytes (stdcall)"
expect _Z9hostCallsv 'movl[[:space:]]+\$1111, %eax' "the host passes DBSyncXE's first argument in EAX"
expect _Z9hostCallsv 'movl[[:space:]]+\$2222, %edx' "the host passes DBSyncXE's second argument in EDX"
expect _Z9hostCallsv 'movl[[:space:]]+\$3333, %eax' "the host passes Ex_F_ManutencaoBrincos's first argument in EAX"
# (Reserving stack for alignment is fine; storing an argument there is not.)
if body _Z9hostCallsv | grep -qE 'push|, -?[0-9]*\(%esp\)'; then
  echo "FAILED: the host puts arguments of the register exports on the stack"
  body _Z9hostCallsv
  fail=1
else
  echo "ok: nothing goes on the stack for the register exports"
fi
if ((fail)); then
  echo "--- generated code ---"
  cat "$work/c.s"
fi
exit $fail
