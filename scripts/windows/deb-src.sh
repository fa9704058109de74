# Sourced by the scripts that build a library for Windows from Debian's own source: makes sure
# apt knows the source packages. Debian 12 ships without a deb-src entry; one is made from the
# machine's own entries (the same mirror, suites and keys), in a file of its own.
#   ensure_deb_src NAME    NAME: the calling script, for its messages
ensure_deb_src() {
  local who=$1
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; then
    return 0
  fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo[@]}" tee /etc/apt/sources.list.d/tovrani-deb-src.sources >/dev/null
  elif grep -qs '^deb[[:space:]]' /etc/apt/sources.list; then
    sed -n 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list |
      "${sudo[@]}" tee /etc/apt/sources.list.d/tovrani-deb-src.list >/dev/null
  else
    echo "$who: no Debian entry in /etc/apt to make a deb-src entry from;" >&2
    echo "$who: add one for the source packages and run this again." >&2
    exit 1
  fi
}
