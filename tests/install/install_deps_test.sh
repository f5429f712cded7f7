#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# scripts/install-deps against a fake dpkg-query (the status of each package from a table) and a
# fake apt-get and sudo that only write down how they were called: apt runs for exactly the
# packages that are not installed, and not at all when every one is.
# usage: install_deps_test.sh SOURCE_DIR
set -uo pipefail

SOURCE=$(realpath "$1")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$WORK/bin"
# dpkg-query -W -f=FORMAT PACKAGE...: "STATUS PACKAGE" for each, the status from $FAKE_STATUS
# ("package abbrev" lines; unlisted packages are installed), as dpkg's three-letter abbreviation.
cat > "$WORK/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
for package in "$@"; do
  case "$package" in -*) continue ;; esac
  status=$(awk -v p="$package" '$1 == p {print $2}' "$FAKE_STATUS")
  status=${status:-ii}
  printf '%-3s %s\n' "$status" "$package"
done
FAKE
cat > "$WORK/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >> "$FAKE_CALLS"
FAKE
printf '#!/usr/bin/env bash\n"$@"\n' > "$WORK/bin/sudo"
chmod +x "$WORK/bin/"*

# status of libsdl2-dev | packages apt must install ("" for none)
CASES=(
  "ii|"
  "hi|"          # held and installed: installed
  "un|libsdl2-dev"
  "hn|libsdl2-dev"   # held but never installed: missing
  "iU|libsdl2-dev"   # unpacked, not configured
  "iF|libsdl2-dev"   # half-configured
  "iiR|libsdl2-dev"  # installed but needing reinstallation
)
for case in "${CASES[@]}"; do
  status=${case%%|*} expected=${case#*|}
  echo "libsdl2-dev $status" > "$WORK/status"
  : > "$WORK/calls"
  output=$(FAKE_STATUS="$WORK/status" FAKE_CALLS="$WORK/calls" PATH="$WORK/bin:$PATH" \
           bash "$SOURCE/scripts/install-deps" play 2>&1)
  code=$?
  [ "$code" -eq 0 ] || fail "status $status: exit code $code: $output"
  if [ -z "$expected" ]; then
    [ ! -s "$WORK/calls" ] || fail "status $status: apt ran: $(cat "$WORK/calls")"
  else
    grep -qx "apt-get install -y -qq --no-install-recommends $expected" "$WORK/calls" \
      || fail "status $status: apt was not asked for exactly $expected: $(cat "$WORK/calls")"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "ok: install-deps asks apt only for what is missing"
