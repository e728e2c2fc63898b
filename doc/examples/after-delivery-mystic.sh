#!/bin/sh
# VOSTRAND.CFG: AfterDelivery /opt/vostrand/after-delivery-mystic.sh
# vsdscan runs this after each delivered file, before the caller is told,
# with three arguments: FILE DIR DESCRIPTION. Mystic's mutil takes new files
# into its file bases by a mass upload: vostrand.ini is a copy of Mystic's
# mutil.ini with only the mass upload switched on, for the file base whose
# path is vsdscan's ReceivedDir (mutil reads the descriptions from the
# files' FILE_ID.DIZ or the FILES.BBS vsdscan writes there).
cd /mystic || exit 1
exec ./mutil vostrand.ini
