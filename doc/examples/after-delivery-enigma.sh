#!/bin/sh
# VOSTRAND.CFG: AfterDelivery /opt/vostrand/after-delivery-enigma.sh
# vsdscan runs this after each delivered file, before the caller is told,
# with three arguments: FILE DIR DESCRIPTION. ENiGMA½'s oputil scans the file
# area whose storage is vsdscan's ReceivedDir and adds what is new.
area=vostrand_received
cd /opt/enigma-bbs || exit 1
exec ./oputil.js fb scan "$area"
