#!/usr/bin/env bash
# Installs what is needed, builds, makes the starter database if there is none, starts KestaSMS.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
build/bin/kesta-makedb build/bin/vndlsms.dll
exec build/bin/kestasms
