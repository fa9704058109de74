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

# Fetches Debian's source of a package into FOLDER, unpacked with Debian's own patches: the
# newest version whose files can all be fetched (the mirror these machines reach answers 404
# for some versions' .dsc or .debian.tar.xz, for example a security update's). When no version
# fetches whole and the caller allows it (UPSTREAM=upstream-ok: Debian's patches add nothing
# the Windows build needs), the newest upstream tarball (.orig.tar.*) that fetches is unpacked
# instead. Says which it used; returns 1, without ending the caller, when nothing fetches.
#   fetch_deb_source WHO PACKAGE FOLDER [upstream-ok]
fetch_deb_source() {
  local who=$1 package=$2 folder=$3 upstream=${4:-}
  [ -d "$folder" ] && return 0
  local versions=() v
  # Every version apt knows of the source, newest first (dpkg's own ordering).
  while IFS= read -r v; do
    local i=${#versions[@]}
    versions+=("$v")
    while [ "$i" -gt 0 ] && dpkg --compare-versions "${versions[i - 1]}" lt "$v"; do
      versions[i]=${versions[i - 1]}
      i=$((i - 1))
    done
    versions[i]=$v
  done < <(apt-cache showsrc "$package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u)
  if [ ${#versions[@]} -eq 0 ]; then
    echo "$who: apt knows no source of $package" >&2
    return 1
  fi
  local scratch
  scratch=$(mktemp -d "${folder%/}.fetch.XXXXXX")
  for v in "${versions[@]}"; do
    rm -rf "${scratch:?}"/*
    if (cd "$scratch" && apt-get source --only-source "$package=$v" >source.log 2>&1); then
      _deb_source_take "$scratch" "$folder" && {
        echo "$who: using Debian's source of $package $v"
        rm -rf "$scratch"
        return 0
      }
    fi
    echo "$who: Debian's source of $package $v cannot be fetched whole; trying an older one" >&2
  done
  if [ "$upstream" = upstream-ok ]; then
    for v in "${versions[@]}"; do
      rm -rf "${scratch:?}"/*
      local uri name
      while read -r uri name _; do
        uri=${uri//\'/}
        case "$name" in *.orig.tar.*) ;; *) continue ;; esac
        if (cd "$scratch" && /usr/lib/apt/apt-helper download-file "$uri" "$name" >/dev/null 2>&1) &&
            mkdir "$scratch/tree" && tar -xf "$scratch/$name" -C "$scratch/tree" &&
            _deb_source_take "$scratch/tree" "$folder"; then
          echo "$who: using the upstream tarball of $package $v ($name), without Debian's patches"
          rm -rf "$scratch"
          return 0
        fi
      done < <(apt-get source --print-uris --only-source "$package=$v" 2>/dev/null | grep "^'")
    done
  fi
  rm -rf "$scratch"
  echo "$who: no version of $package's source could be fetched (tried ${versions[*]})" >&2
  return 1
}

# Moves the one folder that an unpacked source left in FROM to FOLDER.
_deb_source_take() {
  local from=$1 folder=$2 tree
  tree=$(find "$from" -mindepth 1 -maxdepth 1 -type d ! -name tree)
  [ -n "$tree" ] && [ "$(printf '%s\n' "$tree" | wc -l)" -eq 1 ] || return 1
  mv "$tree" "$folder"
}
