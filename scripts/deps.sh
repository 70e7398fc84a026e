#!/usr/bin/env bash
# Makes sure the build's packages are present: installs them through apt-get
# when run as root, otherwise says what to install. Usage: deps.sh PACKAGE...
missing=()
for pkg in "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null || exit 1
else
  echo "Please install these packages first: sudo apt-get install ${missing[*]}"
  exit 1
fi
