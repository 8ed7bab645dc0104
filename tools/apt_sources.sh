# Sourced by tools/setup.sh: reading the machine's apt configuration.
# shellcheck shell=bash

# True when the apt configuration in folder $1 has an enabled source entry.
has_deb_src() {
  grep -rqsE '^(deb-src[[:space:]]|Types:.*[[:space:]]deb-src([[:space:]]|$)|Types:[[:space:]]*deb-src)' \
    "$1/sources.list" "$1/sources.list.d/"
}

# The deb entries of the apt configuration in folder $1 as deb-src entries, in
# the deb822 form: the same URIs, suites, components and keys. One-line entries
# ("deb [options] URI suite components") and deb822 stanzas ("Types: deb") are
# both read; disabled stanzas and comments are left out.
deb_src_entries() {
  local f
  for f in "$1/sources.list" "$1"/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" {
      i = 2; signed = ""
      if ($2 ~ /^\[/) {  # options up to the closing bracket
        for (; i <= NF; i++) {
          o = $i; gsub(/[\[\]]/, "", o)
          if (o ~ /^signed-by=/) { signed = o; sub(/^signed-by=/, "", signed) }
          if ($i ~ /\]$/) { i++; break }
        }
      }
      if (i + 1 > NF) next
      printf "Types: deb-src\nURIs: %s\nSuites: %s\n", $i, $(i + 1)
      comps = ""; for (j = i + 2; j <= NF; j++) comps = comps (comps == "" ? "" : " ") $j
      if (comps != "") printf "Components: %s\n", comps
      if (signed != "") printf "Signed-By: %s\n", signed
      printf "\n"
    }' "$f"
  done
  for f in "$1"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in */lumaris-deb-src.sources) continue ;; esac
    awk 'BEGIN { RS = ""; FS = "\n" }
    {
      deb = 0; enabled = 1; body = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^#/) continue
        if ($i ~ /^Types:/) { if ($i ~ /[: \t]deb([ \t]|$)/) deb = 1; continue }
        if ($i ~ /^Enabled:[ \t]*(no|false)/) enabled = 0
        body = body $i "\n"
      }
      if (deb && enabled) printf "Types: deb-src\n%s\n", body
    }' "$f"
  done
}
