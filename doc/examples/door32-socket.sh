#!/bin/sh
# Vostrand as a DOOR32.SYS socket door: the BBS writes DOOR32.SYS with comm
# type 2 and the caller's telnet socket as the handle, and leaves that socket
# open in the door (standard input must then not be a terminal). Arguments:
# the directory of DOOR32.SYS (the node's directory), the node number.
export VOSTRAND_DRIVES="C=/srv/bbs"
# Files the door writes stay writable for the BBS's group (binkd, vsdscan).
umask 002
dropdir=${1:?usage: door32-socket.sh DROPFILE_DIR NODE}
node=${2:?usage: door32-socket.sh DROPFILE_DIR NODE}
exec /usr/bin/vostrand '-DC:\VOSTRAND' "-S$dropdir" "-N$node" -SOCKET </dev/null
