#!/usr/bin/env bash
# Installs what is needed, builds the program and its helper tools (not the tests or benchmarks),
# makes the starter database if there is none, starts KestaSMS.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh kestasms kesta-makedb kesta-send kesta-modemsim
build/bin/kesta-makedb build/bin/vndlsms.dll
exec build/bin/kestasms
