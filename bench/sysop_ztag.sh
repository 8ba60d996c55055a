#!/bin/sh
# Baseline: what a sysop would write today for ZTAG, with Info-ZIP's unzip and
# zip run per archive. Run in a work directory: sysop_ztag.sh AREA LIST [force]
area=$1
list=$2
force=$3
for f in "$area"/*.ZIP; do
    rm -f FILE_ID.DIZ
    if [ -z "$force" ] && unzip -p -C "$f" FILE_ID.DIZ > FILE_ID.DIZ 2>/dev/null && [ -s FILE_ID.DIZ ]; then
        zip -q -z "$f" < FILE_ID.DIZ
        continue
    fi
    base=${f##*/}
    base=${base%%.*}
    awk -v b="$base" '
        found && /^[ \t]/ { t = substr($0, 34); sub(/^ +/, "", t); t = substr(t, 1, 45); sub(/ +\r?$/, "", t); if (length(t)) print t; next }
        found { exit }
        { split($0, a, "."); if (a[1] == b) { found = 1; t = substr($0, 34); sub(/^ +/, "", t); sub(/ +\r?$/, "", t); if (length(t)) print t } }
    ' "$list" > FILE_ID.DIZ
    [ -s FILE_ID.DIZ ] || continue
    touch -r "$f" FILE_ID.DIZ
    zip -q "$f" FILE_ID.DIZ && zip -q -z "$f" < FILE_ID.DIZ
done
rm -f FILE_ID.DIZ
