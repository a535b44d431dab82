#!/usr/bin/env bash
# Runs two builds of the program on every route and recording of a data
# folder, in the ways a user runs it, and compares what each writes: the
# screen, the error stream, the exit status and every file left in the
# folder. Prints one line per run that differs and a count at the end;
# exits 1 when any run differs.
#
# Usage: tools/compare_runs.sh BEFORE_PROGRAM AFTER_PROGRAM DATA_FOLDER [MODE...]
# Modes (default: all): dialogue, power, json, chart, plan, reference.
# A run's folder is kept under $KEEP (when set) for a closer look.
set -uo pipefail
before=$(realpath "$1") after=$(realpath "$2") data=$(realpath "$3")
shift 3
modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(dialogue power json chart plan reference)
repo=$(cd "$(dirname "$0")/.." && pwd)
example=$repo/examples/parcours.gpx
work=${KEEP:-$(mktemp -d)}
[ -z "${KEEP:-}" ] && trap 'rm -rf "$work"' EXIT
mkdir -p "$work"

# Runs program $1 in folder $2 for mode $3 on file $4 (copied in), with a
# time limit; leaves screen, err and status beside the files.
run_one() {
  local program=$1 dir=$2 mode=$3 file=$4 name
  name=$(basename "$file")
  rm -rf "$dir" && mkdir -p "$dir/run"
  cp "$file" "$dir/run/$name"
  local status=0
  (
    cd "$dir/run" || exit 99
    case $mode in
      dialogue) printf '%s\n200\nq\n' "${name%.*}" | timeout 120 "$program" ;;
      power) timeout 120 "$program" -p 200 "$name" </dev/null ;;
      json) timeout 120 "$program" -p 200 --json "$name" </dev/null ;;
      chart) timeout 120 "$program" -p 200 --chart "$name" </dev/null ;;
      plan) timeout 120 "$program" -p 200 --plan --depart 7:00 "$name" </dev/null ;;
      reference) cp "$example" parcours.gpx && timeout 120 "$program" --reference "$name" parcours.gpx </dev/null ;;
    esac
  ) >"$dir/screen" 2>"$dir/err" || status=$?
  echo "$status" >"$dir/status"
}

differ=0 total=0
while IFS= read -r -d '' file; do
  for mode in "${modes[@]}"; do
    # The dialogue names a .gpx file only.
    [ "$mode" = dialogue ] && [[ ! "$file" =~ \.gpx$ ]] && continue
    total=$((total + 1))
    id=$(echo "$file $mode" | md5sum | cut -c1-12)
    run_one "$before" "$work/$id/before" "$mode" "$file"
    run_one "$after" "$work/$id/after" "$mode" "$file"
    if ! diff -r "$work/$id/before" "$work/$id/after" >/dev/null; then
      differ=$((differ + 1))
      echo "DIFFERE: $mode ${file#"$data"/} ($work/$id)"
    elif [ -z "${KEEP:-}" ]; then
      rm -rf "${work:?}/$id"
    fi
  done
done < <(find "$data" -type f \( -iname '*.gpx' -o -iname '*.fit' -o -iname '*.tcx' \) -print0 | sort -z)
echo "$total executions, $((total - differ)) identiques, $differ differentes"
[ "$differ" -eq 0 ]
