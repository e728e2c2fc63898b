#!/bin/sh
# Vostrand as a stdio door (Synchronet "Standard I/O", Mystic "DOOR32/stdio",
# ENiGMA "stdio", ...): the BBS starts this script for one caller with the
# connection on standard input and output. Argument: the node number.
#
# Records speak DOS paths; map the drive letter they use to a directory.
export VOSTRAND_DRIVES="C=/srv/bbs"
# Files the door writes stay writable for the BBS's group (binkd, vsdscan).
umask 002
node=${1:?usage: door-stdio.sh NODE}
exec /usr/bin/vostrand '-DC:\VOSTRAND' "-S/srv/bbs/node$node" "-N$node"
# Exit codes for the BBS's door settings: 10 back to the BBS, 11 log off,
# 13 not set up, 1 account file unusable, 2 usage error, 3 carrier lost,
# 4 time limit, 5 inactivity, 6 drop file missing or broken, 255 no memory.
