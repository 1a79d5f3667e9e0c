#!/bin/sh
# make fresh-check: the README's two commands on a fresh machine. Makes a minimal root of this
# machine's distribution with debootstrap (--variant=minbase: the base system, sh and apt-get, no
# make, compiler, CMake or Python), copies a clean clone of this repository's HEAD into it and
# runs, inside it with chroot: `./run demo` as a user who may not install (it must stop with
# status 2 and print the `sudo apt-get install` line), then `./run demo` and `./run test` as root.
# Needs root and a network path to the distribution's mirror (FRESH_MIRROR); nothing but its
# packages is downloaded. FRESH_KEEP=1 keeps the root (FRESH_ROOT, default a new folder in
# /var/tmp); JOBS is handed to the builds inside.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
say() { printf '== %s\n' "$*"; }
fail() {
  printf 'fresh-check: %s\n' "$*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap and chroot)"
. /etc/os-release
suite=${FRESH_SUITE:-${VERSION_CODENAME:-}}
[ -n "$suite" ] || fail "cannot tell the distribution's release; set FRESH_SUITE"
case ${ID:-debian} in
  ubuntu) mirror=${FRESH_MIRROR:-http://archive.ubuntu.com/ubuntu} ;;
  *) mirror=${FRESH_MIRROR:-http://deb.debian.org/debian} ;;
esac
if ! command -v debootstrap >/dev/null 2>&1; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap \
    </dev/null >/dev/null
fi
command -v git >/dev/null 2>&1 || fail "needs git to clone the repository"

root=${FRESH_ROOT:-$(mktemp -d /var/tmp/tagsift-fresh.XXXXXX)}
chmod 755 "$root"  # a root every user of it may enter
mounted=
cleanup() {
  for point in $mounted; do umount -R "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true; done
  # Never removes through a mount that is still there: the host's /dev would go with it.
  if grep -q " $root/" /proc/mounts; then
    printf 'fresh-check: %s still has mounts; not removed\n' "$root" >&2
  elif [ "${FRESH_KEEP:-0}" != 1 ]; then
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

start=$(date +%s)
say "debootstrap --variant=minbase $suite into $root from $mirror"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -20 "$root.debootstrap.log" >&2; fail "debootstrap failed"; }
rm -f "$root.debootstrap.log"
for program in make cmake c++ g++ python3; do
  if chroot "$root" sh -c "command -v $program" >/dev/null 2>&1; then
    fail "the fresh root already has $program"
  fi
done
say "the fresh root has no make, cmake, c++, g++ or python3 ($(($(date +%s) - start)) s)"

# The clone of what is committed: no build folder, nothing uncommitted.
clone=$root/srv/tagsift
git clone --quiet --no-hardlinks "$repo" "$clone"
git -C "$clone" log -1 --format='== the clone is at %h %s'
chmod -R a+rX "$clone"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# The tests use pseudo-terminals, /dev/full and /proc.
mount -t proc proc "$root/proc" && mounted="$root/proc $mounted"
mount --rbind /dev "$root/dev" && mounted="$root/dev $mounted"
# Unmounting the copy must not unmount the host's own /dev/pts and the rest.
mount --make-rslave "$root/dev"

say "./run demo as nobody: it may not install, so it says how and stops with status 2"
status=0
output=$(chroot --userspec=nobody:nogroup "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/tmp \
  sh -c 'cd /srv/tagsift && ./run demo' </dev/null 2>&1) || status=$?
printf '%s\n' "$output"
[ "$status" -eq 2 ] || fail "./run demo as nobody ended with status $status, not 2"
printf '%s\n' "$output" |
  grep -q '^  sudo apt-get install make cmake g++ ninja-build libxlsxwriter-dev zlib1g-dev dpkg-dev$' ||
  fail "./run demo as nobody did not print the sudo apt-get install line"

for step in demo test; do
  say "./run $step as root"
  begun=$(date +%s)
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    ${JOBS:+JOBS=$JOBS} sh -c "cd /srv/tagsift && ./run $step" </dev/null ||
    fail "./run $step failed in the fresh root"
  say "./run $step passed ($(($(date +%s) - begun)) s)"
done
say "fresh-check passed in $(($(date +%s) - start)) s"
