#!/usr/bin/env bash
# Installs the stand-in board driver into the Wine prefix $WINEPREFIX as the kernel-driver
# service VexaBoard and starts it, with its device folder set: the folder whose virtual device
# files (<folder>/VX20Drv0, ...) the driver serves as \\.\VX20Drv0, ... Run again to point a
# running driver at another folder (it reads the folder at every open). Wine ends its services,
# the driver's too, once no program of the prefix runs, unless its server was started to stay
# (wineserver -p): keep one running for as long as the driver is wanted.
# usage: tools/win-driver/install.sh <wine loader> <vexaboard.sys> <device folder (Linux path)>
set -euo pipefail
loader=$1 driver=$2 folder=$3
: "${WINEPREFIX:?WINEPREFIX names the prefix to install into}"
service=VexaBoard
# A service that is not running is made anew with this driver file (Wine's sc cannot change a
# service's settings); a running one keeps the file it loaded, which is not overwritten.
if ! "$loader" sc query "$service" 2>/dev/null | grep -q RUNNING; then
  cp "$driver" "$WINEPREFIX/drive_c/windows/system32/drivers/vexaboard.sys"
  "$loader" sc delete "$service" >/dev/null 2>&1 || true
  "$loader" sc create "$service" type= kernel start= demand \
    binPath= 'C:\windows\system32\drivers\vexaboard.sys' >/dev/null
fi
# Wine's drive Z: is the Linux root.
windows_folder="Z:${folder//\//\\}"
"$loader" reg add "HKLM\\System\\CurrentControlSet\\Services\\$service" /v DeviceFolder /t REG_SZ \
  /d "$windows_folder" /f >/dev/null
if ! "$loader" sc query "$service" | grep -q RUNNING; then
  "$loader" sc start "$service" >/dev/null
fi
"$loader" sc query "$service" | grep -q RUNNING || { echo "the board driver service did not start" >&2; exit 1; }
