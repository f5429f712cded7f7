#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# The installed game as a player and a packager meet it.
# usage: install_test.sh CASE BUILD_DIR VERSION APP_ID [SOURCE_DIR]
#   layout             the install tree holds every file in its place, and nothing else
#   desktop_files      desktop-file-validate and appstreamcli accept the desktop entry and metainfo
#   man_pages          groff renders both pages without a warning; every option is documented
#   installed_prefix   the game installed under a prefix plays from an empty folder, leaves it
#                      empty, reads the installed data and writes its files where it was started
#   destdir            DESTDIR stages the install; the staged game finds its staged data
#   debian_package     the .deb: fields, contents, lintian, and the unpacked game plays
#   debian_source_package  debian/ built by dpkg-buildpackage (here, not in a clean root: that is
#                      scripts/build-deb) installs the same files as the .deb, with the same fields
#   configure_without_tests  OFF, and AUTO (the default), configure with no test library at all;
#                      ON without them fails
set -uo pipefail

CASE=$1
BUILD=$(realpath "$2")
VERSION=$3
APP_ID=$4
SOURCE=${5:-}

WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { local what=$1; shift; "$@" || fail "$what"; }

install_into() {  # PREFIX: the build installed under PREFIX (quietly)
  cmake --install "$BUILD" --prefix "$1" > "$WORK/install.log" 2>&1 || {
    cat "$WORK/install.log"; fail "cmake --install --prefix $1"; exit 1; }
}

# Runs GAME headless for 600 passes from a fresh empty folder with an empty HOME; the folder
# must stay empty and stderr must be silent (no "biom file not load": the level was found).
plays_from_empty_folder() {  # NAME GAME [EXTRA OPTIONS...]
  local name=$1 game=$2; shift 2
  local folder="$WORK/empty_$name" home="$WORK/home_$name"
  mkdir -p "$folder" "$home"
  (cd "$folder" && HOME="$home" "$game" --headless --frames 600 --seed 5 --mute "$@" \
     > "$WORK/$name.out" 2> "$WORK/$name.err")
  local code=$?
  [ "$code" -eq 0 ] || fail "$name: exit code $code"
  [ ! -s "$WORK/$name.err" ] || fail "$name: stderr: $(cat "$WORK/$name.err")"
  [ -z "$(ls -A "$folder")" ] || fail "$name: files left in the start folder: $(ls -A "$folder")"
  [ -z "$(ls -A "$home")" ] || fail "$name: files left in HOME: $(ls -A "$home")"
}

tree_of() { (cd "$1" && find . \( -type f -o -type l \) | LC_ALL=C sort); }

expected_tree() {  # the files of an install, prefix-relative, sorted
  {
    echo ./games/torvane
    echo ./games/torvane-level
    (cd "$BUILD/game" && find data img sound -type f \
       \( -name mapa.px -o -name '*.png' -o -name '*.ogg' -o -name '*.it' \) \
       | sed 's#^#./share/games/torvane/#')
    echo "./share/applications/$APP_ID.desktop"
    echo "./share/metainfo/$APP_ID.metainfo.xml"
    for size in 32 64 128 256; do echo "./share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"; done
    echo ./share/man/man6/torvane.6
    echo ./share/man/man6/torvane-level.6
    echo ./share/doc/torvane/copyright
    echo ./share/doc/torvane/changelog
  } | LC_ALL=C sort
}

case_layout() {
  install_into "$WORK/p"
  diff <(expected_tree) <(tree_of "$WORK/p") || fail "the install tree differs (< expected, > installed)"
  for file in games/torvane games/torvane-level; do
    check "$file is executable" test -x "$WORK/p/$file"
  done
  check "the level is the built one" cmp "$BUILD/game/data/mapa.px" "$WORK/p/share/games/torvane/data/mapa.px"
  # Icons: PNG of the stated size with a transparent corner (file(1) is not needed for this).
  for size in 32 64 128 256; do
    local icon="$WORK/p/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
    local dims
    dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4, $7*256+$8}')
    [ "$dims" = "$size $size" ] || fail "icon $size: size is $dims"
  done
  check "the man page names this prefix's data folder" \
    grep -q "$WORK/p/share/games/torvane" "$WORK/p/share/man/man6/torvane.6"
}

case_desktop_files() {
  install_into "$WORK/p"
  local desktop="$WORK/p/share/applications/$APP_ID.desktop"
  local metainfo="$WORK/p/share/metainfo/$APP_ID.metainfo.xml"
  local out
  out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate said: $out"
  out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli: $out"
  echo "$out"
  check "metainfo release is $VERSION" grep -q "<release version=\"$VERSION\"" "$metainfo"
  for category in Game ActionGame ArcadeGame; do
    check "desktop category $category" grep -q "^Categories=.*\b$category;" "$desktop"
    check "metainfo category $category" grep -q "<category>$category</category>" "$metainfo"
  done
  check "desktop icon is the app id" grep -qx "Icon=$APP_ID" "$desktop"
  check "metainfo names the licences of the code and the content" \
    grep -qx '  <project_license>MIT AND CC-BY-4.0</project_license>' "$metainfo"
}

case_man_pages() {
  install_into "$WORK/p"
  for page in torvane torvane-level; do
    local file="$WORK/p/share/man/man6/$page.6" warnings
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$file" 2>&1)
    [ -z "$warnings" ] || fail "groff warns on $page.6: $warnings"
    check "$page.6 carries version $VERSION" grep -q "Torvane 2022 $VERSION" "$file"
  done
  # Every long option either program offers is in its page.
  local game="$WORK/p/games/torvane" tool="$WORK/p/games/torvane-level" option
  for option in $("$game" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "^\.B.*${option//-/\\\\-}" "$WORK/p/share/man/man6/torvane.6" \
      || fail "torvane.6 does not document $option"
  done
  for option in $( ("$tool" --help; for c in compile decompile check; do "$tool" $c --help; done) \
                   | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "${option//-/\\\\-}" "$WORK/p/share/man/man6/torvane-level.6" \
      || fail "torvane-level.6 does not document $option"
  done
  for section in SYNOPSIS OPTIONS FILES "EXIT STATUS" EXAMPLES; do
    check "torvane.6 has $section" grep -q "^\.SH \"*$section" "$WORK/p/share/man/man6/torvane.6"
  done
  check "torvane.6 has CONTROLS" grep -q '^\.SH CONTROLS' "$WORK/p/share/man/man6/torvane.6"
}

case_installed_prefix() {
  install_into "$WORK/p"
  local game="$WORK/p/games/torvane"
  chmod -R a-w "$WORK/p"  # a system install is read-only to the player
  plays_from_empty_folder plain "$game"

  local version
  version=$("$game" --version)
  [ "$version" = "Torvane 2022 version $VERSION" ] || fail "--version says '$version'"

  # The files the options name land where the game was started, and the run is the run of
  # the build's own run folder: the same state and the same last picture.
  local here="$WORK/here" reference="$WORK/reference"
  mkdir -p "$here" "$reference"
  printf '10 D\n40 D SPACE\n41 D\n90 E\n200 W SPACE\n' > "$here/keys.txt"
  cp "$here/keys.txt" "$reference/keys.txt"
  local options=(--headless --frames 600 --seed 5 --mute --input keys.txt --record rec.txt
                 --dump-state state.json --trace trace.jsonl --screenshot shot.png)
  (cd "$here" && HOME="$WORK" "$game" "${options[@]}") || fail "installed run with files"
  (cd "$reference" && "$game" --data-dir "$BUILD/game" "${options[@]}") || fail "run with --data-dir"
  (cd "$BUILD/game" && ./torvane --headless --frames 600 --seed 5 --mute \
     --input "$reference/keys.txt" --record "$WORK/rec.txt" --dump-state "$WORK/state.json" \
     --trace "$WORK/trace.jsonl" --screenshot "$WORK/shot.png") || fail "run-folder run"
  [ "$(ls "$here" | tr '\n' ' ')" = "keys.txt rec.txt shot.png state.json trace.jsonl " ] \
    || fail "files in the start folder: $(ls "$here")"
  for file in rec.txt state.json trace.jsonl shot.png; do
    check "installed $file equals the run folder's" cmp -s "$here/$file" "$WORK/$file"
    check "--data-dir $file equals the run folder's" cmp -s "$reference/$file" "$WORK/$file"
  done

  # A run folder in the start folder still wins over the installed data: its empty level
  # spawns nothing, unlike the installed one.
  mkdir -p "$WORK/own/data"
  : > "$WORK/own/data/mapa.px"
  (cd "$WORK/own" && "$game" --headless --frames 600 --seed 5 --mute --dump-state s.json) \
    || fail "run in a folder with its own level"
  check "an own empty level spawns nothing" \
    bash -c "! grep -q '^\[[234],' '$WORK/own/s.json'"
  check "the installed level spawns enemies" grep -q '^\[[234],' "$here/state.json"

  # --data-dir naming no folder is a usage error of one line.
  local err
  err=$(cd "$WORK/here" && "$game" --headless --data-dir "$WORK/missing" 2>&1 >/dev/null)
  local code=$?
  [ "$code" -eq 2 ] || fail "--data-dir missing: exit code $code"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "--data-dir missing: '$err' is not one line"
  case "$err" in *--data-dir*) ;; *) fail "--data-dir missing: '$err' names no option" ;; esac

  check "the level tool reads the installed level" \
    "$WORK/p/games/torvane-level" check "$WORK/p/share/games/torvane/data/mapa.px" > /dev/null
  chmod -R u+w "$WORK/p"
}

case_destdir() {
  DESTDIR="$WORK/stage" cmake --install "$BUILD" --prefix /opt/torvane > "$WORK/install.log" 2>&1 \
    || { cat "$WORK/install.log"; fail "DESTDIR install"; return; }
  check "DESTDIR holds the game" test -x "$WORK/stage/opt/torvane/games/torvane"
  check "nothing outside DESTDIR" test ! -e /opt/torvane/games/torvane-never-installed-here
  plays_from_empty_folder staged "$WORK/stage/opt/torvane/games/torvane"
  # Started through a link elsewhere, it still finds the data beside its real file.
  mkdir -p "$WORK/bin"
  ln -s "$WORK/stage/opt/torvane/games/torvane" "$WORK/bin/torvane"
  plays_from_empty_folder linked "$WORK/bin/torvane"
}

case_debian_package() {
  (cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" \
     > "$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log"; fail "cpack"; return; }
  local deb
  deb=$(ls "$WORK"/pkg/*.deb)
  local info
  info=$(dpkg-deb -I "$deb")
  echo "$info"
  for field in "Package: torvane" "Version: $VERSION" "Section: games" "Priority: optional"; do
    grep -qx " $field" <<< "$info" || fail "control lacks '$field'"
  done
  grep -q '^ Depends:.*libsdl2-2.0-0' <<< "$info" || fail "Depends lacks libsdl2 (dpkg-shlibdeps)"
  grep -q '^ Depends:.*libmodplug' <<< "$info" || fail "Depends lacks libmodplug"
  local contents
  contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for file in ./usr/games/torvane ./usr/games/torvane-level ./usr/share/games/torvane/data/mapa.px \
              "./usr/share/applications/$APP_ID.desktop" "./usr/share/metainfo/$APP_ID.metainfo.xml" \
              "./usr/share/icons/hicolor/256x256/apps/$APP_ID.png" \
              ./usr/share/man/man6/torvane.6.gz ./usr/share/man/man6/torvane-level.6.gz \
              ./usr/share/doc/torvane/copyright ./usr/share/doc/torvane/changelog.gz; do
    grep -qx -- "$file" <<< "$contents" || fail "the package lacks $file"
  done
  dpkg-deb -x "$deb" "$WORK/root" || fail "dpkg-deb -x"
  plays_from_empty_folder unpacked "$WORK/root/usr/games/torvane"
  check "the packaged page names /usr's data folder" \
    bash -c "zcat '$WORK/root/usr/share/man/man6/torvane.6.gz' | grep -q /usr/share/games/torvane"

  # The copyright file in Debian's machine-readable format: the code under Expat (MIT), the
  # content under CC BY 4.0, each licence's full text once.
  local copyright="$WORK/root/usr/share/doc/torvane/copyright"
  check "copyright is machine-readable" grep -qx \
    'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
  local paragraph
  for paragraph in 'Files: *|License: Expat' 'Files: assets/*|License: CC-BY-4.0'; do
    check "copyright has the paragraph ${paragraph//|/ ... }" \
      awk -v files="${paragraph%%|*}" -v licence="${paragraph#*|}" 'BEGIN {RS = ""; FS = "\n"}
        $1 == files { for (i = 2; i <= NF; i++) if ($i == licence) found = 1 }
        END { exit !found }' "$copyright"
  done
  for licence in Expat CC-BY-4.0; do
    check "copyright has the text of $licence" awk -v licence="License: $licence" \
      'BEGIN {RS = ""; FS = "\n"} $1 == licence && NF > 10 {found++} END {exit found != 1}' \
      "$copyright"
  done
  ! grep -qi 'all rights reserved' "$copyright" || fail "copyright still reserves all rights"

  local report
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian reports errors or warnings"
  echo "lintian: ${report:-(nothing)}"
}

# The file list of a .deb: type, mode and path of each entry (owners and times left out; the
# top folder "./", which CPack leaves out of its archive, too).
deb_files() { dpkg-deb -c "$1" | awk '$6 != "./" {print $1, $6}' | LC_ALL=C sort; }

case_debian_source_package() {
  (cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" \
     > "$WORK/cpack.log" 2>&1) || { cat "$WORK/cpack.log"; fail "cpack"; return; }
  local cpack_deb
  cpack_deb=$(ls "$WORK"/pkg/*.deb)
  # The project's own files (what git knows, new files included), unpacked as a source would be.
  mkdir -p "$WORK/src/torvane"
  git -C "$SOURCE" ls-files -z --cached --others --exclude-standard \
    | (cd "$SOURCE" && tar --null -T - -cf -) | tar -C "$WORK/src/torvane" -xf - \
    || { fail "copying the project's files"; return; }
  (cd "$WORK/src/torvane" && DEB_BUILD_OPTIONS=parallel=2 dpkg-buildpackage -b -us -uc \
     > "$WORK/dpkg-buildpackage.log" 2>&1) \
    || { tail -40 "$WORK/dpkg-buildpackage.log"; fail "dpkg-buildpackage"; return; }
  local debian_deb
  debian_deb=$WORK/src/torvane_${VERSION}_$(dpkg --print-architecture).deb
  [ -f "$debian_deb" ] || { fail "no $debian_deb: $(ls "$WORK/src")"; return; }
  echo "$(basename "$cpack_deb") (CPack) and $(basename "$debian_deb") (debian/)"
  [ "$(basename "$cpack_deb")" = "$(basename "$debian_deb")" ] || fail "the two packages' names differ"
  diff <(deb_files "$cpack_deb") <(deb_files "$debian_deb") \
    || fail "the two packages' files differ (< CPack, > debian/)"
  local field
  for field in Package Version Architecture Section Priority Description Depends; do
    [ "$(dpkg-deb -f "$cpack_deb" "$field")" = "$(dpkg-deb -f "$debian_deb" "$field")" ] \
      || fail "field $field differs: '$(dpkg-deb -f "$cpack_deb" "$field")' (CPack)" \
              "against '$(dpkg-deb -f "$debian_deb" "$field")' (debian/)"
  done
  # One changelog: the build's (dist/changelog.in) says what debian/changelog says, maintainer
  # aside (TORVANE_MAINTAINER may name another).
  local changelog
  for changelog in "$cpack_deb" "$debian_deb"; do
    dpkg-deb --fsys-tarfile "$changelog" | tar -xOf - ./usr/share/doc/torvane/changelog.gz \
      | zcat | sed 's/^ -- .*>  / -- /' > "$changelog.changelog"
  done
  diff "$cpack_deb.changelog" "$debian_deb.changelog" \
    || fail "dist/changelog.in and debian/changelog differ (< CPack, > debian/)"
  check "debian/changelog names version $VERSION" \
    test "$(dpkg-parsechangelog -l "$SOURCE/debian/changelog" -S Version)" = "$VERSION"
}

case_configure_without_tests() {
  # The test libraries are made unfindable: a configure that asked for them would fail. The
  # packager says OFF; a player's `make run` leaves both at AUTO on a machine without them.
  local flags
  for flags in "-DTORVANE_TESTS=OFF -DTORVANE_BENCH=OFF" ""; do
    rm -rf "$WORK/b"
    # shellcheck disable=SC2086  # the flags are words
    cmake -S "$SOURCE" -B "$WORK/b" -G Ninja $flags \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
      > "$WORK/configure.log" 2>&1 || { cat "$WORK/configure.log"; fail "configure ($flags)"; continue; }
    local targets
    targets=$(cmake --build "$WORK/b" --target help)
    for target in torvane level_tool level_data sprite_sheets sound_assets music_assets desktop_icons; do
      grep -q "^$target:" <<< "$targets" || fail "no target $target ($flags)"
    done
    for target in test_e2e test_shell bench_; do
      ! grep -q "^$target" <<< "$targets" || fail "target $target is still there ($flags)"
    done
  done
  # Asked for with ON, missing libraries stop the configure with CMake's own message.
  cmake -S "$SOURCE" -B "$WORK/on" -G Ninja -DTORVANE_TESTS=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$WORK/configure_on.log" 2>&1 &&
    fail "TORVANE_TESTS=ON configured without GoogleTest"
  grep -q GTest "$WORK/configure_on.log" || fail "the failed configure does not name GTest"
}

"case_$CASE"
[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "ok: $CASE"
