#!/bin/sh
# Vostrand as a Magicka door. Magicka runs a door's command with two
# arguments, the node number and the socket number, and writes door.sys and
# door32.sys into the node directory; the socket number is no drop file, so
# this script leaves it alone.
#
# Stdio door entry: Magicka relays the call through a pty (and leaves its
# socket open in the door: G shuts it down, which ends the call). Socket door
# entry: use a copy of this script with line=-SOCKET, since a Magicka
# started from a terminal hands socket doors its own console as standard
# input, which the door must not take for the caller.
umask 002
export VOSTRAND_DRIVES="C=/srv/bbs"
node=${1:?usage: door-magicka.sh NODE SOCKET}
line=-STDIO
exec /usr/bin/vostrand '-DC:\VOSTRAND' "-S/srv/magicka/node$node" "-N$node" "$line"
