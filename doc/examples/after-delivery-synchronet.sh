#!/bin/sh
# VOSTRAND.CFG: AfterDelivery /opt/vostrand/after-delivery-synchronet.sh
# vsdscan runs this after each delivered file, before the caller is told,
# with three arguments: FILE (host path) DIR DESCRIPTION. The received-files
# directory (ReceivedDir) is the Synchronet file directory with the internal
# code below; addfiles enters the file with its description.
# (Synchronet 3.19 and later also ship exec/addfiles.js, run by jsexec.)
SBBSCTRL=${SBBSCTRL:-/sbbs/ctrl}
export SBBSCTRL
code=VOSTRAND
file=${1:?usage: after-delivery-synchronet.sh FILE DIR DESCRIPTION}
exec /sbbs/exec/addfiles "$code" "$(basename "$file")" "$3"
