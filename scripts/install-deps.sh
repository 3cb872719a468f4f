#!/usr/bin/env bash
# Installs the Debian packages Lumaro needs to build, run and test. Safe to run again.
set -euo pipefail

pacotes=(
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6svg6 libsqlite3-dev libicu-dev
  qt6-translations-l10n adwaita-icon-theme fonts-dejavu-core fonts-liberation2 tzdata cmake ninja-build g++ make
  dpkg-dev file appstream desktop-file-utils lintian
  libpq-dev libqt6sql6-psql
  # Calendars in iCalendar.
  libical-dev libical3
  # WebP pictures that imported cards carry are decoded by these plugins at run time.
  qt6-image-formats-plugins
  # The tests of the server engine start a throw-away cluster with a self-signed certificate.
  postgresql-15 postgresql-client-15 openssl
  # The server's password in the desktop keyring; the tests run a keyring of their own on a private bus.
  qtkeychain-qt6-dev gnome-keyring libsecret-1-0 dbus-daemon libglib2.0-bin
)
# "fuzz": clang with libFuzzer and AddressSanitizer, for `make fuzz` only.
[ "${1:-}" = "fuzz" ] && pacotes+=(clang libclang-rt-14-dev)

faltando=()
for p in "${pacotes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltando+=("$p")
done
[ ${#faltando[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${faltando[@]}"
