#!/usr/bin/env bash

# SPDX-FileCopyrightText: The Torvane 2022 developers
# SPDX-License-Identifier: MIT

# The Node.js twin installed as the native game is, its script in PREFIX/bin and its data in
# PREFIX/share/games/torvane, finds that data when started from a folder holding none: it looks
# beside its own script, not beside the node program that runs it.
# usage: twin_data_folder.sh "NODE TWIN.js" RUN_FOLDER WORK_FOLDER
set -euo pipefail

read -r -a twin <<< "$1"
run_folder=$(realpath "$2")
work=$3
node=${twin[0]}
script=${twin[1]}

rm -rf "$work"
mkdir -p "$work/prefix/bin" "$work/prefix/share/games/torvane" "$work/elsewhere"
work=$(realpath "$work")
cp "$script" "$work/prefix/bin/"
for folder in data img sound; do
  ln -s "$run_folder/$folder" "$work/prefix/share/games/torvane/$folder"
done

cd "$work/elsewhere"
"$node" "$work/prefix/bin/$(basename "$script")" --headless --frames 1 2> stderr.txt
if grep -q "not load" stderr.txt; then
  echo "the twin did not find its installed data:"
  cat stderr.txt
  exit 1
fi
echo "the twin read its installed data from $work/prefix/share/games/torvane"
