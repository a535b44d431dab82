#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks what a user gets
# from it: the control fields, the files, the unpacked program riding a small
# route exactly as the built one does, and a manual page that renders
# without warnings and lists every option of --help.
# Usage: package_test.sh CPACK BUILD_DIR BUILT_PROGRAM VERSION
set -euo pipefail
cpack=$1 build=$2 built=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! (cd "$build" && "$cpack" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  fail "cpack"
fi
arch=$(dpkg --print-architecture)
deb=$work/pkg/ride-estimate_${version}_${arch}.deb
[ -f "$deb" ] || fail "no package $(basename "$deb"): $(ls "$work/pkg")"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ride-estimate ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
# Depends computed from the shared libraries, with their versions.
[[ "$(field Depends)" =~ (^|, )libc6\ \(\>=\ [0-9.]+\) ]] || fail "Depends: $(field Depends)"
[[ "$(field Depends)" =~ (^|, )libstdc\+\+6\ \(\>=\ [0-9.]+\) ]] || fail "Depends: $(field Depends)"
[[ "$(field Depends)" =~ (^|, )libexpat1\ \(\>=\ [0-9.]+\) ]] || fail "Depends: $(field Depends)"
# A short description, then a long one.
description=$(field Description)
[ "$(sed -n 1p <<<"$description" | wc -w)" -ge 3 ] || fail "short description: $description"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "long description: $description"

# The files: the program, its manual page and its documentation (the
# README's pictures among them), nothing else.
dpkg-deb -x "$deb" "$work/root"
files=$(cd "$work/root" && find . -type f | sort)
expected="./usr/bin/ride_estimate
./usr/share/doc/ride-estimate/README.md
./usr/share/doc/ride-estimate/changelog.gz
./usr/share/doc/ride-estimate/copyright
./usr/share/doc/ride-estimate/docs/gallery/col_du_pre_gele.png
./usr/share/doc/ride-estimate/docs/gallery/cote_du_calvaire.png
./usr/share/doc/ride-estimate/docs/gallery/tour_trois_vallees.png
./usr/share/doc/ride-estimate/docs/gallery/veloroute_deux_rives.png
./usr/share/doc/ride-estimate/docs/parcours.png
./usr/share/doc/ride-estimate/examples/parcours.gpx
./usr/share/man/man1/ride_estimate.1.gz"
[ "$files" = "$expected" ] || fail "files in the package:
$files"
# Every picture the installed README links to is installed beside it.
doc=$work/root/usr/share/doc/ride-estimate
pictures=$(grep -oE '\]\([^)]+\.png\)' "$doc/README.md" | sed -E 's/^\]\((.*)\)$/\1/')
[ -n "$pictures" ] || fail "no picture in the installed README"
while read -r picture; do
  [ -f "$doc/$picture" ] || fail "the installed README links to a missing $picture"
done <<<"$pictures"
# The copyright file in the machine-readable format, naming who holds it.
[ "$(sed -n 1p "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright: $(sed -n 1p "$doc/copyright")"
grep -q '^Copyright: ride_estimate developers$' "$doc/copyright" || fail "copyright: no holder"
grep -q '^License: ' "$doc/copyright" || fail "copyright: no License field"
# The changelog's newest entry is this version's.
[ "$(gzip -dc "$doc/changelog.gz" | sed -n 1p)" = "ride-estimate ($version) unstable; urgency=medium" ] ||
  fail "changelog: $(gzip -dc "$doc/changelog.gz" | sed -n 1p)"
# Debian's own checker finds no error (a warning, such as the copyright
# file's missing notice until a licence is granted, is allowed).
if command -v lintian >/dev/null; then
  lintian --allow-root "$deb" >"$work/lintian.log" 2>&1 || true
  ! grep -q '^E: ' "$work/lintian.log" || fail "lintian: $(grep '^E: ' "$work/lintian.log")"
fi
program=$work/root/usr/bin/ride_estimate
[ "$("$program" --version)" = "ride_estimate $version" ] || fail "--version: $("$program" --version)"

# The same route and dialogue through both programs: same screen, same
# exit status, same files. The route climbs steeply enough to walk.
for who in built unpacked; do
  mkdir "$work/$who"
  cat >"$work/$who/mur.gpx" <<'GPX'
<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="ride_estimate tests">
  <trk>
    <name>Mur</name>
    <trkseg>
      <trkpt lat="0.000000" lon="0.000000">
        <ele>0.0</ele>
      </trkpt>
      <trkpt lat="0.000900" lon="0.000000">
        <ele>25.0</ele>
      </trkpt>
      <trkpt lat="0.001800" lon="0.000000">
        <ele>50.0</ele>
      </trkpt>
      <trkpt lat="0.004500" lon="0.000000">
        <ele>50.0</ele>
      </trkpt>
    </trkseg>
  </trk>
</gpx>
GPX
done
run() {
  local status=0
  (cd "$work/$2" && printf 'mur\n100\nq\n' | "$1" >"../$2.screen" 2>"../$2.err") || status=$?
  echo "$status" >"$work/$2.status"
}
run "$built" built
run "$program" unpacked
[ "$(cat "$work/built.status")" = 0 ] || fail "built program: status $(cat "$work/built.status"): $(cat "$work/built.err")"
grep -q "Pied a terre" "$work/built.screen" || fail "the route is not walked: $(cat "$work/built.screen")"
for f in screen err status; do
  cmp "$work/built.$f" "$work/unpacked.$f" || fail "the unpacked program's $f differs"
done
diff -r "$work/built" "$work/unpacked" || fail "the unpacked program's files differ"

# The manual page renders without warnings and lists every option of --help.
man_page=$work/root/usr/share/man/man1/ride_estimate.1.gz
gzip -dc "$man_page" | groff -ww -man -Tutf8 2>"$work/groff.err" | col -b >"$work/man.txt"
[ ! -s "$work/groff.err" ] || fail "groff: $(cat "$work/groff.err")"
grep -q "^CODE DE RETOUR" "$work/man.txt" || fail "the manual page did not render"
# Every option line of the help, with or without a short form.
options=$("$program" --help | grep -oE '^ +(-[A-Za-z], )?--[a-z-]+' | sed 's/^ *//')
[ -n "$options" ] || fail "no options in --help"
while read -r option; do
  grep -qF -- "$option" "$work/man.txt" || fail "the manual page lacks $option"
done <<<"$options"
echo "package $(basename "$deb") checked"
