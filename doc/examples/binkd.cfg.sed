# The lines to change in Debian's stock /etc/binkd/binkd.cfg for Vostrand,
# as a sed script (see binkd(8) and guide.md, "binkd as Debian runs it").
# Put your address, names and directories into the lines below first, then:
#
#   cp /usr/share/doc/vostrand/examples/binkd.cfg.sed /etc/binkd/vostrand.sed
#   sed -i.orig -f /etc/binkd/vostrand.sed /etc/binkd/binkd.cfg
#   binkd -d /etc/binkd/binkd.cfg | grep -A4 '^exec'   # no [Imm] before it
#
# binkd's outbound and inbounds move under /srv/bbs (drive C: with
# VOSTRAND_DRIVES=C=/srv/bbs), where the BBS's group can write: the setup
# record's OutboundDir is C:\BINKD\OUTBOUND\, InboundDir C:\BINKD\INBOUND\,
# SecureInboundDir C:\BINKD\INBOUND\SECURE\ (vsdsetup --init --outbound=...
# --inbound=... --secure-inbound=... writes them so).

# The one fidonet domain, now the BBS's outbound (a second "domain fidonet"
# line is refused as a duplicate); the stock example domain goes.
s|^domain fidonet .*|domain fidonet /srv/bbs/binkd/outbound 2|
/^domain pascalnet /d

# This system.
s|^address .*|address 2:250/100@fidonet|
s|^sysname .*|sysname "My BBS"|
s|^location .*|location "My Town"|
s|^sysop .*|sysop "Jane Sysop"|

# Inbounds where vsdscan looks, and partial files kept apart.
s|^inbound .*|inbound /srv/bbs/binkd/inbound/secure|
s|^inbound-nonsecure .*|inbound-nonsecure /srv/bbs/binkd/inbound\
temp-inbound /srv/bbs/binkd/temp|

# In place of the stock example's request processor: deliver arrived
# requested files once after each session that received a file. No "!"
# before the program: that would run it after every single file, while the
# session is still receiving the others.
s|^exec "d:.*allfix.*|exec "/usr/local/bin/vsdscan-after-session" *.*|
