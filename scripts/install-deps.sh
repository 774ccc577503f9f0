#!/usr/bin/env bash
# Installs the Debian packages the build, the local database and the tests need, when missing.
set -euo pipefail

# Each package is here for something the repository runs; the comment says what.
packages=(
  cmake g++ ninja-build      # the build
  pkg-config                 # Qt's CMake packages find their optional dependencies through it
  clang-format               # .ci/run's formatting check (.clang-format)
  qt6-base-dev qt6-base-dev-tools  # Qt Core, Gui, Widgets, PrintSupport, Test; moc, uic, rcc
  libgl-dev                  # Qt Gui's CMake package requires the OpenGL headers
  qt6-multimedia-dev         # the message dialog's error sound (QSoundEffect)
  libqt6multimedia6          # Qt Multimedia at run time, with its media back-end plug-ins
  libqt6sql6-psql            # QtSql's PostgreSQL driver: the peer of bench_data, nothing else
  libpq-dev                  # the data layer (libpq)
  libcups2-dev               # the print layer's CUPS queues
  postgresql-15              # scripts/pg-cluster.sh: initdb, pg_ctl and the server
  postgresql-client-15       # scripts/pg-cluster.sh: psql loads db/
  cups                       # the socket backend of the print tests' queues
  cups-daemon                # cupsd, which the print tests start on a socket of their own
  cups-client                # lpadmin, with which they make their queues
  cups-filters               # the print tests' queue with a driver (generic text-only printer)
  locales                    # pt_BR.UTF-8 (below), the session's numbers and dates
  fonts-liberation           # the windows' fonts (platform/ui/Fonts.cpp)
  fonts-dejavu-core          # the default sans-serif of text no window font names
  xvfb                       # tst_desktop's display
  clang libclang-rt-14-dev   # scripts/fuzz.sh: libFuzzer, ASan and UBSan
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
