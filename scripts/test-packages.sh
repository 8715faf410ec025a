#!/usr/bin/env bash
# The Debian packages as a plant's IT uses them: builds them, installs them on this machine
# (dpkg -i, then apt-get install -f for their dependencies), runs the installed programs
# (desossa-host --version, desossa-sql --init into /var/lib/desossa, a backup, the headless demo
# plant), then purges them and checks that no file of theirs is left. Needs root; a machine
# where desossa is already installed is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "test-packages: skipped (installing packages needs root)"
  exit 0
fi
if dpkg-query -W -f='${Status}' desossa 2>/dev/null | grep -q installed ||
   dpkg-query -W -f='${Status}' desossa-tools 2>/dev/null | grep -q installed; then
  echo "test-packages: skipped (desossa is installed on this machine; it is not removed by a test)"
  exit 0
fi
scripts/package.sh
# Every file named after the product outside this tree and the temporary folders.
product_files() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /var/tmp \
       -o -path "$ROOT" -o -path /work -o -path /root -o -path /home -o -path /var/lib/dpkg -o -path /var/cache \
       -o -path /var/log \) -prune -o -name '*desossa*' -print 2>/dev/null | sort
}
product_files > "$ROOT/out/packages/before.txt"

export DEBIAN_FRONTEND=noninteractive
dpkg -i out/packages/desossa_*.deb out/packages/desossa-tools_*.deb || true
apt-get install -f -y -qq --no-install-recommends >/dev/null || { apt-get update -qq && apt-get install -f -y -qq --no-install-recommends >/dev/null; }
dpkg-query -W -f='${Status}\n' desossa desossa-tools | grep -c "install ok installed" | grep -qx 2
# the packages' files and links (directories such as /usr/share/doc are shared)
dpkg -L desossa desossa-tools | sort -u | while read -r f; do [ -d "$f" ] || echo "$f"; done > "$ROOT/out/packages/files.txt"
purge() { apt-get purge -y -qq desossa desossa-tools >/dev/null; }
trap 'purge || true' EXIT

test "$(command -v desossa-host)" = /usr/bin/desossa-host
desossa-host --version
desossa-sql --version
for p in desossa-sql desossa-erp desossa-etiqueta desossa-relatorio scale-sim reader-sim label-printer; do
  "$p" --version >/dev/null
  test -s "/usr/share/man/man1/$p.1.gz"
done

# The single-station plant's database where the settings put it, written by its group.
desossa-sql --init < /dev/null
test -f /var/lib/desossa/desossa.db
test "$(stat -c '%a %G' /var/lib/desossa/desossa.db)" = "660 desossa"
echo "SELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;" | desossa-sql | tail -1 | grep -qx 1
desossa-sql --upgrade | grep -q "nothing to do"
desossa-sql --backup /var/lib/desossa/copia.db
desossa-sql --db /var/lib/desossa/restaurada.db --restore /var/lib/desossa/copia.db
echo "SELECT COUNT(*) N FROM VORKA.CONFIG_VORKA;" | desossa-sql --db /var/lib/desossa/restaurada.db | tail -1 | grep -qx 1

# The demo plant, headless, on the installed programs.
DESOSSA_BIN=/usr/bin scripts/demo.sh --headless

purge
trap - EXIT
left=""
while read -r f; do
  if [ -e "$f" ] || [ -L "$f" ]; then left="$left $f"; fi
done < "$ROOT/out/packages/files.txt"
for d in /etc/desossa /var/lib/desossa /usr/lib/desossa /usr/share/doc/desossa /usr/share/doc/desossa-tools; do
  if [ -e "$d" ]; then left="$left $d"; fi
done
product_files > "$ROOT/out/packages/after.txt"
extra=$(comm -13 "$ROOT/out/packages/before.txt" "$ROOT/out/packages/after.txt")
if [ -n "$left" ] || [ -n "$extra" ]; then
  echo "test-packages: files left after the purge:$left $extra" >&2
  exit 1
fi
echo "test-packages: installed, used and purged without a trace"
