#!/usr/bin/env bash
# Installs what the console needs on Debian 12, then chooses the Node that every interface step
# runs on; safe to run again.
#   setup.sh run  [BUILD]   what building and running needs
#   setup.sh test [BUILD]   that and what the tests need
#   setup.sh node [BUILD]   only the choice of Node
# The chosen node is linked as BUILD/node-bin/node (BUILD defaults to build).
set -euo pipefail
mode=${1:-test}
build=$(realpath -m "${2:-build}")
cd "$(dirname "$0")/.."

run_pkgs=(cmake g++ pkg-config nlohmann-json3-dev zlib1g-dev libbrotli-dev libicu-dev
  libsodium-dev libcurl4-openssl-dev libgtk-3-dev libwebkit2gtk-4.1-dev nodejs python3)
# clang links libFuzzer from libclang-rt-14-dev, only recommended by clang on Debian 12.
test_pkgs=(clang libclang-rt-14-dev clang-format clang-tidy libgtest-dev libgmock-dev libbenchmark-dev
  iproute2 socat ola tshark minisign openssl xvfb xauth xdotool x11-utils imagemagick
  chromium)
# Brought in when no node on PATH is one the interface's tools accept.
node_package=node@22

install_packages() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # npm may come from Node's own installer rather than Debian
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "setup: installing ${missing[*]}"
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  echo "wireshark-common wireshark-common/install-setuid boolean false" | $sudo debconf-set-selections || true
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The Node ranges that vite, vitest and playwright-core declare, one per line, from the lock.
node_ranges() {
  awk '
    /^    "node_modules\/(vite|vitest|playwright-core)": \{$/ { pkg = 1; next }
    /^    }/ { pkg = 0 }
    pkg && /^      "engines": \{/ { engines = 1; next }
    engines && /^      }/ { engines = 0 }
    engines && /^        "node": / { sub(/^ *"node": "/, ""); sub(/",?$/, ""); print }
  ' ui/package-lock.json
}

# A version as "A B C N" (N: how many parts it gives; x, X and * count as not given).
parse_version() {
  local v=${1#v} a b c p n=0
  v=${v%%[-+]*}
  IFS=. read -r a b c _ <<<"$v"
  for p in "$a" "$b" "$c"; do
    case $p in
      '' | x | X | '*') break ;;
      *[!0-9]*) return 1 ;;
      *) n=$((n + 1)) ;;
    esac
  done
  [ $n -ge 1 ] || a=0
  [ $n -ge 2 ] || b=0
  [ $n -ge 3 ] || c=0
  echo "$((10#$a)) $((10#$b)) $((10#$c)) $n"
}

key() { echo $(($1 * 1000000 + $2 * 1000 + $3)); }

# Whether VERSION lies in one comparator (>=, >, <=, <, =, ^, ~ or a bare, maybe partial, version).
satisfies_one() {
  local v=$1 c=$2 op a b c3 n lo hi
  op=${c%%[0-9xX*]*}
  read -r a b c3 n < <(parse_version "${c#"$op"}") || return 2
  lo=$(key "$a" "$b" "$c3")
  # The first version past the parts given.
  case $n in
    0) hi=$((1 << 62)) ;;
    1) hi=$(key $((a + 1)) 0 0) ;;
    2) hi=$(key "$a" $((b + 1)) 0) ;;
    3) hi=$(key "$a" "$b" $((c3 + 1))) ;;
  esac
  case $op in
    '>=') [ "$v" -ge "$lo" ] ;;
    '>') [ "$v" -ge "$hi" ] ;;
    '<=') [ "$v" -lt "$hi" ] ;;
    '<') [ "$v" -lt "$lo" ] ;;
    '' | '=') [ "$v" -ge "$lo" ] && [ "$v" -lt "$hi" ] ;;
    '~')
      [ "$n" -lt 2 ] || hi=$(key "$a" $((b + 1)) 0)
      [ "$v" -ge "$lo" ] && [ "$v" -lt "$hi" ] ;;
    '^')
      if [ "$a" -gt 0 ] || [ "$n" -le 1 ]; then hi=$(key $((a + 1)) 0 0)
      elif [ "$b" -gt 0 ] || [ "$n" -le 2 ]; then hi=$(key 0 $((b + 1)) 0); fi
      [ "$v" -ge "$lo" ] && [ "$v" -lt "$hi" ] ;;
    *) return 2 ;;
  esac
}

# Whether VERSION lies in RANGE: alternatives split by ||, each a set of comparators.
satisfies() {
  local a b c n v alt comp ok rc range
  read -r a b c n < <(parse_version "$1") || return 1
  v=$(key "$a" "$b" "$c")
  # An operator may stand apart from its version (">= 20").
  range=$(sed -E 's/(>=|<=|>|<|=|\^|~) +/\1/g' <<<"$2")
  local - IFS='|'
  set -f
  for alt in ${range//||/|}; do
    ok=1
    IFS=' '
    for comp in $alt; do
      rc=0
      satisfies_one "$v" "$comp" || rc=$?
      if [ $rc -eq 2 ]; then
        echo "setup: cannot read the Node range '$2'" >&2
        exit 1
      fi
      [ $rc -eq 0 ] || ok=0
    done
    IFS='|'
    [ $ok -eq 0 ] || return 0
  done
  return 1
}

# Whether the node at PATH runs and its version is in every range.
acceptable() {
  local version range
  version=$("$1" --version 2>/dev/null) || return 1
  while read -r range; do
    satisfies "$version" "$range" || return 1
  done <<<"$ranges"
}

choose_node() {
  local system downloaded=$build/node/node_modules/node/bin/node chosen
  ranges=$(node_ranges)
  if [ -z "$ranges" ]; then
    echo "setup: found no Node range for vite, vitest or playwright-core in ui/package-lock.json" >&2
    exit 1
  fi
  system=$(command -v node || true)
  if [ -n "$system" ] && acceptable "$system"; then
    chosen=$system
  elif acceptable "$downloaded"; then
    chosen=$downloaded
  else
    echo "setup: ${system:-no node} is not one the interface's tools accept (${ranges//$'\n'/; }); installing $node_package into $build/node"
    if ! command -v npm >/dev/null 2>&1; then
      echo "setup: npm is missing; run scripts/setup.sh run" >&2
      exit 1
    fi
    npm install --prefix "$build/node" --no-audit --no-fund --loglevel=error "$node_package"
    if ! acceptable "$downloaded"; then
      echo "setup: $node_package does not meet ${ranges//$'\n'/; }; choose another in scripts/setup.sh" >&2
      exit 1
    fi
    chosen=$downloaded
  fi
  mkdir -p "$build/node-bin"
  ln -sfn "$chosen" "$build/node-bin/node"
  echo "setup: node $("$chosen" --version) at $chosen"
}

case $mode in
  run) install_packages "${run_pkgs[@]}" ;;
  test) install_packages "${run_pkgs[@]}" "${test_pkgs[@]}" ;;
  node) ;;
  *)
    echo "usage: setup.sh run|test|node [BUILD]" >&2
    exit 2
    ;;
esac
choose_node

if [ "$mode" != node ] && [ -f ui/package-lock.json ] && [ ! -d ui/node_modules ]; then
  (cd ui && PATH="$build/node-bin:$PATH" npm ci --no-audit --no-fund)
fi

# The fixture library: qlcplus-data converted into the library folder the console reads. The
# console runs without one, so nothing here stops the set-up.
install_library_source() {
  local sudo=""
  dpkg-query -W -f='${Status}' qlcplus-data 2>/dev/null | grep -q "install ok installed" && return
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "setup: no apt-get to install qlcplus-data"
    return
  fi
  echo "setup: installing qlcplus-data"
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    $sudo apt-get install -y -qq --no-install-recommends qlcplus-data; } ||
    echo "setup: qlcplus-data could not be installed"
}
if [ "$mode" != node ]; then
  install_library_source
  python3 tools/library_from_qlc.py setup ||
    echo "setup: fixture library: the conversion failed; going on without a fixture library"
fi
