#!/usr/bin/env bash
# Runs a command under Wine 10 in a Debian trixie root kept in the build tree
# (build/trixie/root, made once with debootstrap and reused), with an Xvfb
# and a wineserver of its own. The source tree is seen read-only at /halcyra
# inside the root, and the command runs there.
#
# usage: tests/wine10/wine10-session.sh COMMAND [ARGS...]
#   e.g. tests/wine10/wine10-session.sh wine build/windows/testbin/x.exe
#
# Bookworm's Wine 8 cannot compile the compositor; trixie's Wine 10 can, but
# needs trixie's C library, hence a root of its own.
#
# Every mount lives in a private mount namespace and every process in a PID
# namespace of this run: when the run ends, however it ends (a failure, ^C,
# even SIGKILL), the kernel removes both, so no bind mount can survive under
# build/ for a later `rm -rf build` to walk into. A trap unmounts and stops
# everything in order as well, and a start looks for mounts left under
# build/ by any other means and refuses to go on while they remain.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build="$repo/build"
state="$build/trixie"
root="$state/root"
mirror=${HALCYRA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
packages=(wine64 xvfb xauth libgl1 libegl1 libgl1-mesa-dri libvulkan1 mesa-vulkan-drivers
  libxrandr2 libxrender1 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxxf86vm1 libxfixes3)

die() {
  echo "wine10-session.sh: $*" >&2
  exit 1
}

# Mount points at or below a directory, deepest first.
mounts_under() {
  awk -v d="$1" '{ p = $5; gsub(/\\040/, " ", p); if (p == d || index(p, d "/") == 1) print p }' \
    /proc/self/mountinfo | sort -r
}

# ---- inside the namespaces ---------------------------------------------------

# Bind mounts the root needs for package installation and for Wine.
mount_system() {
  mount --make-rprivate /
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --make-rslave "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
}

unmount_all() {
  local m
  for m in $(mounts_under "$root"); do umount -l "$m" 2>/dev/null || true; done
}

# Builds the root into root.partial; renamed into place only when complete.
inner_build() {
  root="$state/root.partial"
  trap unmount_all EXIT
  debootstrap --variant=minbase trixie "$root" "$mirror" >"$state/debootstrap.log" 2>&1 ||
    die "debootstrap of trixie from $mirror failed (see $state/debootstrap.log)"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount_system
  local in=(chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive)
  {
    "${in[@]}" apt-get update -q &&
      "${in[@]}" apt-get install -y -q --no-install-recommends "${packages[@]}" &&
      "${in[@]}" apt-get clean
  } >"$state/packages.log" 2>&1 || die "installing Wine 10 in the trixie root failed (see $state/packages.log)"
  unmount_all
  trap - EXIT
}

inner_run() {
  local xvfb_pid="" rc
  stop_all() {
    if [ -x "$root/usr/lib/wine/wineserver" ]; then
      chroot "$root" env WINEPREFIX=/root/wineprefix /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    unmount_all
  }
  trap stop_all EXIT
  mount_system
  mkdir -p "$root/halcyra"
  mount --bind "$repo" "$root/halcyra"
  mount -o remount,bind,ro "$root/halcyra"

  # A display of our own: this network namespace has its own abstract
  # sockets, so the first free number cannot clash with the host's X.
  rm -f "$state/xvfb.display"
  chroot "$root" Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$state/xvfb.display" \
    >"$state/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -s "$state/xvfb.display" ] && break
    sleep 0.1
  done
  [ -s "$state/xvfb.display" ] || die "Xvfb did not start in the trixie root (see $state/xvfb.log)"

  local env=(env -i PATH=/usr/lib/wine:/usr/bin:/bin HOME=/root "DISPLAY=:$(tr -d '\n' <"$state/xvfb.display")"
    WINEPREFIX=/root/wineprefix WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" WINEARCH=win64
    "LP_NUM_THREADS=${LP_NUM_THREADS:-4}")
  [ -n "${WINE_D3D_CONFIG:-}" ] && env+=("WINE_D3D_CONFIG=$WINE_D3D_CONFIG")
  if [ ! -f "$root/root/wineprefix/.halcyra-ready" ]; then
    echo "wine10-session.sh: creating the Wine 10 prefix"
    rm -rf "$root/root/wineprefix"
    chroot "$root" "${env[@]}" sh -c '
      wine64 wineboot -i &&
      wine64 reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /t REG_SZ /d N /f &&
      wineserver -w' >"$state/wineboot.log" 2>&1 || die "creating the Wine 10 prefix failed (see $state/wineboot.log)"
    touch "$root/root/wineprefix/.halcyra-ready"
  fi
  # A persistent, warmed server: each later start then costs little.
  chroot "$root" "${env[@]}" wineserver -p
  chroot "$root" "${env[@]}" wine64 cmd /c exit >"$state/wine-warm.log" 2>&1 || true

  set +e
  chroot "$root" "${env[@]}" sh -c 'cd /halcyra && exec "$@"' sh "$@"
  rc=$?
  set -e
  exit "$rc"
}

case "${1:-}" in
  --inner-build) shift; inner_build; exit 0 ;;
  --inner-run) shift; inner_run "$@" ;;
esac

# ---- on the host ---------------------------------------------------------------

[ $# -gt 0 ] || die "usage: wine10-session.sh COMMAND [ARGS...]"
[ "$(id -u)" -eq 0 ] || die "must run as root: debootstrap, chroot and the bind mounts of the trixie root need it"
for tool in debootstrap unshare chroot mount umount flock awk; do
  command -v "$tool" >/dev/null || die "missing tool '$tool'; install debootstrap (scripts/install-deps.sh)"
done
mkdir -p "$state"

# One run at a time per build tree: a second waits for the first.
exec 8>"$state/lock"
flock 8

leftover=$(mounts_under "$build")
if [ -n "$leftover" ]; then
  echo "wine10-session.sh: unmounting what an earlier run left under $build:" >&2
  echo "$leftover" >&2
  for m in $leftover; do umount -l "$m" 2>/dev/null || true; done
  [ -z "$(mounts_under "$build")" ] || die "mounts remain under $build; unmount them before going on"
fi
trap 'for m in $(mounts_under "$build"); do umount -l "$m" 2>/dev/null || true; done' EXIT

namespaces=(unshare --mount --propagation private --pid --fork --kill-child)
"${namespaces[@]}" true 2>/dev/null ||
  die "cannot create mount and PID namespaces (unshare); the run needs CAP_SYS_ADMIN"

if [ ! -f "$root/.halcyra-ready" ]; then
  echo "wine10-session.sh: building the trixie root with Wine 10 in $root (a few minutes, once)"
  rm -rf "$root" "$state/root.partial"
  "${namespaces[@]}" bash "$0" --inner-build
  mv "$state/root.partial" "$root"
  touch "$root/.halcyra-ready"
fi

"${namespaces[@]}" --net bash "$0" --inner-run "$@"
