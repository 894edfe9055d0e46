#!/usr/bin/env bash
# Checks the binaries of a Windows (mingw) build folder:
#   - velmora.dll exports exactly the VLM_ functions that
#     Source/Client/Public/VelmoraExports.h declares, by those names;
#   - velmora.dll and uihost.exe carry no debug sections, and each has its
#     debug file (<file>.debug, with the DWARF sections) beside it.
#
#   cmake/check-windows-binaries.sh BUILD_DIR
#
# OBJDUMP names the objdump to use (default i686-w64-mingw32-objdump).
set -euo pipefail

build="${1:?usage: check-windows-binaries.sh BUILD_DIR}"
objdump="${OBJDUMP:-i686-w64-mingw32-objdump}"
dll="$build/Source/Client/velmora.dll"
exe="$build/Source/UIHost/uihost.exe"

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exports_header="$root/Source/Client/Public/VelmoraExports.h"

failed=0
fail() { printf '[check] %s\n' "$*" >&2; failed=1; }

# The names in the export table of a PE file, one a line. (awk reads to the
# end: leaving early would end objdump with SIGPIPE.)
exported_names() {
  "$objdump" -p "$1" | awk '
    /^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
    on && /^[[:space:]]*$/ { on = 0 }
    on { print $NF }'
}

# How many names the export directory says it holds (0 without one).
export_name_count() {
  local hex
  hex="$("$objdump" -p "$1" | awk '/\[Name Pointer\/Ordinal\] Table/ { print $NF }')"
  echo $(( 16#${hex:-0} ))
}

check_exports() {
  local file="$1" names count listed
  names="$(exported_names "$file")"
  count="$(export_name_count "$file")"
  listed=0
  [[ -n "$names" ]] && listed="$(wc -l <<<"$names")"
  if (( listed != count )); then
    fail "$file: the export directory holds $count names but $listed were read from objdump's listing"
  fi
  local foreign
  foreign="$(grep -v '^VLM_' <<<"$names" || true)"
  if [[ -n "$foreign" ]]; then
    fail "$file exports names that do not begin with VLM_ ($(wc -l <<<"$foreign") in all; the first 20):"
    head -n 20 <<<"$foreign" | sed 's/^/[check]   /' >&2
  fi
  # The declared exports, one a line, against the table.
  local declared missing extra
  declared="$(sed -n 's/^VLM_EXPORT .*[^A-Za-z0-9_]\(VLM_[A-Za-z0-9_]*\)(.*/\1/p' "$exports_header" | sort)"
  [[ -n "$declared" ]] || fail "$exports_header declares no exports"
  missing="$(comm -23 <(echo "$declared") <(sort <<<"$names"))"
  extra="$(comm -13 <(echo "$declared") <(grep '^VLM_' <<<"$names" | sort))"
  [[ -z "$missing" ]] || fail "$file lacks declared exports: $(tr '\n' ' ' <<<"$missing")"
  [[ -z "$extra" ]] || fail "$file exports what $exports_header does not declare: $(tr '\n' ' ' <<<"$extra")"
  if [[ -z "$missing$extra" ]]; then
    printf '[check] %s exports the %s declared functions\n' "$file" "$(wc -l <<<"$declared")" >&2
  fi
}

check_debug_split() {
  local file="$1" sections
  sections="$("$objdump" -h "$file" | awk '$2 ~ /^\.debug/ { print $2 }')"
  if [[ -n "$sections" ]]; then
    fail "$file carries debug sections: $(tr '\n' ' ' <<<"$sections")"
  fi
  if [[ ! -f "$file.debug" ]]; then
    fail "$file.debug is missing"
  elif ! "$objdump" -h "$file.debug" | awk '$2 == ".debug_info" { found = 1 } END { exit !found }'; then
    fail "$file.debug holds no .debug_info"
  fi
}

for file in "$dll" "$exe"; do
  [[ -f "$file" ]] || { fail "$file is missing"; continue; }
  check_debug_split "$file"
done
[[ -f "$dll" ]] && check_exports "$dll"

exit "$failed"
