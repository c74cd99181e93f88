# shellcheck shell=bash disable=SC2154 # sourced by build-deps.sh, which sets the folders
# Fetches the source packages with apt-get source through a private sources
# list and private apt state, so the machine's apt configuration is left as
# it is. The deb-src lines name the same mirrors and suites the machine's apt
# uses for its Debian packages.

private_apt() {
  apt-get -q \
    -o Dir::Etc::SourceList="$cache/apt/sources.list" \
    -o Dir::Etc::SourceParts=/dev/null \
    -o Dir::State::Lists="$cache/apt/lists" \
    -o Dir::Cache="$cache/apt/cache" \
    -o APT::Sandbox::User=root \
    "$@"
}

write_private_sources_list() {
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial"
  # apt fills in $(REPO_URI) and the others itself.
  # shellcheck disable=SC2016
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
    awk '$2 ~ /^bookworm/ { print "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] " $1 " " $2 " " $3 }' |
    sort -u >"$cache/apt/sources.list"
  if [ ! -s "$cache/apt/sources.list" ]; then
    echo "No Debian 12 (bookworm) mirror found in the machine's apt sources" >&2
    return 1
  fi
}

# Unpacks one source package and checks its upstream version.
fetch_source() {
  local package=$1 upstream=$2 dir
  (cd "$sources" && private_apt source --only-source "$package")
  dir=$(find "$sources" -maxdepth 1 -type d -name "$package-$upstream*" -print -quit)
  if [ -z "$dir" ]; then
    echo "$package: upstream $upstream not found in $(ls "$sources")" >&2
    return 1
  fi
  ln -sfn "$(basename "$dir")" "$sources/$package"
}

fetch_sources() {
  write_private_sources_list
  echo "  from: $(awk '{ print $3, $4 }' "$cache/apt/sources.list" | paste -sd ' ' -) (log: $logs/sources.log)"
  {
    private_apt update
    rm -rf "${sources:?}"/*
    fetch_source libtommath "$SETGEN_TOMMATH_VERSION"
    fetch_source firebird3.0 "$SETGEN_FIREBIRD_VERSION"
    fetch_source qt6-base "$SETGEN_QT_VERSION"
  } >"$logs/sources.log" 2>&1
  (cd "$sources" && ls ./*.dsc) >"$cache/source-versions.txt"
  sed 's/^/  /' "$cache/source-versions.txt"
}
