#!/usr/bin/env bash
# Installs the Debian packages the build, the local database and the tests need, when missing.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev
  libqt6multimedia6          # Qt Multimedia at run time, with its media back-end plug-ins
  libqt6sql6-psql            # QtSql's PostgreSQL driver: the peer of bench_data, nothing else
  libpq-dev libcups2-dev
  postgresql-15 postgresql-client-15 postgresql-15-pgtap
  cups cups-daemon cups-client
  cups-filters               # the print tests' queue with a driver (generic text-only printer)
  locales fonts-dejavu-core fonts-liberation
  xvfb
  clang libclang-rt-14-dev  # scripts/fuzz.sh: libFuzzer, ASan and UBSan
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The database speaks Portuguese to the plant where the server has translations.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
  if [[ $(id -u) -eq 0 ]]; then
    sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
  else
    echo "warning: locale pt_BR.UTF-8 is not installed; server messages stay in English" >&2
  fi
fi
