#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12; safe to run again.
set -euo pipefail

build_pkgs=(cmake g++ clang pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev zlib1g-dev libbrotli-dev libicu-dev libsodium-dev
  libcurl4-openssl-dev libgtk-3-dev libwebkit2gtk-4.1-dev nodejs)
test_pkgs=(python3 iproute2 socat ola tshark minisign openssl xvfb xauth xdotool
  x11-utils imagemagick chromium)

missing=()
for p in "${build_pkgs[@]}" "${test_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come from Node's own installer rather than Debian
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  echo "wireshark-common wireshark-common/install-setuid boolean false" | $sudo debconf-set-selections || true
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f ui/package-lock.json ] && [ ! -d ui/node_modules ]; then
  (cd ui && npm ci --no-audit --no-fund)
fi
