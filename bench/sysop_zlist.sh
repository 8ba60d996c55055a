#!/bin/sh
# Baseline: the list a sysop would make today with a shell loop and Info-ZIP's
# unzip, one unzip (and a few small tools) per archive. sysop_zlist.sh AREA OUTPUT
area=$1
out=$2
cd "$area" || exit 1
for f in *; do
    [ -f "$f" ] || continue
    size=$(stat -c %s "$f")
    date=$(date -r "$f" +%m-%d-%y)
    prefix=$(printf '%-12s %8s  %s  ' "$f" "$size" "$date")
    unzip -p -C "$f" FILE_ID.DIZ 2>/dev/null | awk -v p="$prefix" '
        { sub(/\r$/, "") }
        n++ == 0 { print p $0; next }
        length($0) { print "                               | " $0 }
        END { if (n == 0) print p }'
done > "$out"
