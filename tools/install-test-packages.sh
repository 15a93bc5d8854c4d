#!/usr/bin/env bash
# Installs the Debian packages the test suite needs, only those that are missing; does nothing
# when all are there. Installing needs root (or sudo without a password); reads no input.
set -euo pipefail

# One package per line.
packages=(
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  pybind11-dev
  python3-dev
  python3-numpy
  python3-matplotlib
  python3-pytest
  python3-tqdm
  python3-xarray
  python3-dask
  python3-distributed
  python3-mpmath
  python3-netcdf4
  python3-zarr
  python3-fastapi
  python3-uvicorn
  python3-httpx
  python3-selenium
  chromium
  chromium-driver
  python3-venv
  python3-pip
  python3-setuptools
  python3-wheel
)

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "install-test-packages: not a Debian system; install the equivalents of: ${packages[*]}" >&2
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  if [ "$status" != "installed" ]; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-test-packages: installing ${missing[*]}" >&2
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
  else
    echo "install-test-packages: run as root to install: ${missing[*]}" >&2
    exit 1
  fi
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update </dev/null
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y "${missing[@]}" </dev/null
