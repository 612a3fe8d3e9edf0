#!/bin/sh
# check-help.sh SOURCE_DIR
# `make help` has a line for every target the Makefile declares phony, so a
# new target cannot go unlisted.
set -eu
src=$1
help=$(make -s -C "$src" help)
echo "$help"
# Targets are words on the .PHONY lines.
# shellcheck disable=SC2013
for target in $(sed -n 's/^\.PHONY://p' "$src/Makefile"); do
    case $target in
    all) line="make, make all " ;;
    *) line="make $target " ;;
    esac
    echo "$help" | grep -qF -- "$line" || { echo "FAIL: make help has no line for $target"; exit 1; }
done
