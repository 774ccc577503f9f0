#!/usr/bin/env bash
# Checks that the product's includes run downwards through its layers. Every folder of the
# product has a rank; a file may include its own folder and the folders ranked below it, never
# one ranked above it (which is also what keeps folders free of cycles). Reads the #include lines
# of the tracked sources; prints each offending include and fails when there is one.
#   scripts/check-layers.sh [source-root]
set -euo pipefail
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}"

# Lowest first. A file's folder is the longest prefix of its path found here.
layers=(
  platform/data platform/print platform/ui
  session
  framework
  lotdata
  anomalies
  labels
  slaughter/detail slaughter/lots
  module
  host
)
# The platform's three parts: data and print know nothing of each other; ui builds on data.
declare -A rank=(
  [platform/data]=0 [platform/print]=0 [platform/ui]=1
  [session]=2 [framework]=3 [lotdata]=4 [anomalies]=5 [labels]=6
  [slaughter/detail]=7 [slaughter/lots]=8 [module]=9 [host]=10
)

folder_of() {
  local path=$1 best=
  for l in "${layers[@]}"; do
    if [[ $path == "$l"/* && ${#l} -gt ${#best} ]]; then best=$l; fi
  done
  printf '%s' "$best"
}

status=0
checked=0
while IFS= read -r file; do
  from=$(folder_of "$file")
  [[ -n $from ]] || continue
  while IFS=: read -r line inc; do
    to=$(folder_of "$inc")
    [[ -n $to && $to != "$from" ]] || continue
    checked=$((checked + 1))
    if ((rank[$to] >= rank[$from])); then
      echo "$file:$line: $from includes $inc ($to is not below $from)"
      status=1
    fi
  done < <(grep -nE '^\s*#\s*include\s+"' "$file" | sed -E 's/^([0-9]+):\s*#\s*include\s+"([^"]+)".*/\1:\2/')
done < <(git ls-files -- "${layers[@]}" | grep -E '\.(h|cpp)$')

if ((status == 0)); then
  echo "layers: $checked includes between folders, all downwards"
fi
exit $status
