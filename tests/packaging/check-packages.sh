#!/bin/sh
# check-packages.sh BUILD_DIR: makes the nodeshift and bksvr packages with CPack, lists their
# contents, checks the files, links, conffiles and library dependencies an installation relies on,
# unpacks both into a temporary root and runs the unpacked bksvr there. The systemd unit is
# verified with systemd-analyze where it is installed.
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v dpkg-shlibdeps >/dev/null \
  || fail "dpkg-shlibdeps is missing (package dpkg-dev; scripts/install-deps installs it)"
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack"; }

for package in nodeshift bksvr; do
  deb=$(ls "$work/out/${package}_"*.deb 2>/dev/null) || fail "no $package package"
  echo "== $(basename "$deb"): $(wc -c <"$deb") bytes"
  dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\|Installed-Size\):/  \1:/p'
  # Paths only, a link as "path -> target".
  dpkg-deb --contents "$deb" | awk '{ print substr($0, index($0, "./") + 1) }' >"$work/$package.list"
  dpkg-deb --contents "$deb" | awk '{ print "  " $1, $2, $3, substr($0, index($0, "./") + 1) }'
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$work/$package.conffiles" 2>/dev/null || true
  dpkg-deb --field "$deb" Depends >"$work/$package.depends"
  dpkg-deb --extract "$deb" "$work/root"
done

has() { # has PACKAGE "PATH" or "PATH -> TARGET"
  grep -qxF "$2" "$work/$1.list" || fail "$1 lacks $2"
}
has nodeshift /usr/lib/nodeshift/nodeshift
has nodeshift /usr/lib/nodeshift/data/ktBusy.ani
has nodeshift "/usr/lib/nodeshift/Movedata.cfg -> /etc/nodeshift/Movedata.cfg"
has nodeshift "/usr/lib/nodeshift/CONFIG.CFG -> /etc/nodeshift/CONFIG.CFG"
has nodeshift "/usr/bin/nodeshift -> ../lib/nodeshift/nodeshift"
has nodeshift /usr/lib/nodeshift/nodeshift-batch
has nodeshift "/usr/bin/nodeshift-batch -> ../lib/nodeshift/nodeshift-batch"
has nodeshift /etc/nodeshift/Movedata.cfg
has nodeshift /etc/nodeshift/CONFIG.CFG
has nodeshift /usr/share/applications/nodeshift.desktop
has nodeshift /usr/share/icons/hicolor/scalable/apps/nodeshift.svg
has bksvr /usr/bin/bksvr
has bksvr /lib/systemd/system/bksvr.service
has bksvr /etc/default/bksvr
for f in /etc/nodeshift/Movedata.cfg /etc/nodeshift/CONFIG.CFG; do
  grep -qx "$f" "$work/nodeshift.conffiles" || fail "$f is not a conffile of nodeshift"
done
grep -qx /etc/default/bksvr "$work/bksvr.conffiles" || fail "/etc/default/bksvr is not a conffile of bksvr"
# Each package carries only its own program, and the dependencies come from the binaries.
! grep -q bksvr "$work/nodeshift.list" || fail "nodeshift holds bksvr files"
! grep -q "nodeshift/nodeshift\|applications" "$work/bksvr.list" || fail "bksvr holds tool files"
depends() { cat "$work/$1.depends"; }
grep -q "libqt6widgets6" "$work/nodeshift.depends" || fail "nodeshift lacks Qt Widgets: $(depends nodeshift)"
grep -q "libsqlite3-0" "$work/bksvr.depends" || fail "bksvr lacks SQLite: $(depends bksvr)"
! grep -q "libqt6widgets6\|libqt6gui6" "$work/bksvr.depends" || fail "bksvr needs Qt GUI: $(depends bksvr)"
# Stripped: no debugging sections in the installed programs.
for program in usr/lib/nodeshift/nodeshift usr/lib/nodeshift/nodeshift-batch usr/bin/bksvr; do
  ! file "$work/root/$program" | grep -q "not stripped" || fail "$program is not stripped"
done

# The unpacked tool finds its configuration beside it once the links resolve inside the root.
grep -q '^SOCKETPORT=' "$work/root/etc/nodeshift/CONFIG.CFG" || fail "CONFIG.CFG has no SOCKETPORT"
grep -q -- "--port $(sed -n 's/^SOCKETPORT=\([0-9]*\).*/\1/p' "$work/root/etc/nodeshift/CONFIG.CFG")" \
  "$work/root/etc/default/bksvr" || fail "the service's port is not the one the tool's CONFIG.CFG gives"

bksvr="$work/root/usr/bin/bksvr"
"$bksvr" --help >"$work/help.txt" || fail "bksvr --help exits $?"
grep -q "usage: bksvr --data DIR" "$work/help.txt" || fail "bksvr --help: $(cat "$work/help.txt")"
"$bksvr" --init-demo "$work/data" --goods 200 >/dev/null || fail "bksvr --init-demo"
[ -f "$work/data/master.db" ] || fail "--init-demo made no master.db"
"$bksvr" --check "$work/data" >"$work/check.txt" || { cat "$work/check.txt" >&2; fail "bksvr --check"; }
echo "== unpacked bksvr: --help, --init-demo and --check passed"
"$work/root/usr/lib/nodeshift/nodeshift-batch" --help >"$work/batch-help.txt" || fail "nodeshift-batch --help exits $?"
grep -q -- "--dry-run" "$work/batch-help.txt" || fail "nodeshift-batch --help: $(cat "$work/batch-help.txt")"

if command -v systemd-analyze >/dev/null; then
  # Checked with the unpacked program in place of /usr/bin/bksvr, which need not exist here.
  mkdir "$work/unit"
  sed "s#/usr/bin/bksvr#$bksvr#" "$work/root/lib/systemd/system/bksvr.service" >"$work/unit/bksvr.service"
  systemd-analyze verify "$work/unit/bksvr.service" >"$work/verify.txt" 2>&1 \
    || { cat "$work/verify.txt" >&2; fail "systemd-analyze verify"; }
  if [ -s "$work/verify.txt" ]; then cat "$work/verify.txt" >&2; fail "systemd-analyze verify complains"; fi
  echo "== systemd-analyze verify: bksvr.service passed"
else
  echo "== SKIPPED systemd-analyze verify: systemd-analyze is not installed here"
fi
