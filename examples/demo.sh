#!/bin/sh
# Runs the three programs on a copy of the example file area (build/example-area)
# and shows what they did.
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
area=$top/build/example-area
rm -rf "$area"
cp -R "$top/examples/area" "$area"
touch -d '1994-06-07 20:15' "$area"/*
cd "$area"

# The lists are code page 437 text with CR LF line ends; show them as the terminal expects.
show() {
    case "$(locale charmap 2>/dev/null)" in
        UTF-8) iconv -f CP437 -t UTF-8 "$1" | tr -d '\r' ;;
        *) tr -d '\r' < "$1" ;;
    esac
}

echo "### ztag '*.ZIP' FILELIST.TXT   (in $area)"
"$top/build/ztag/ztag" '*.ZIP' FILELIST.TXT || echo "(ztag ended with status $?)"
# The listers read the other formats too: one run for each.
for program in zlist zindent; do
    output=FILES.LST
    [ $program = zlist ] || output=INDENT.TXT
    echo
    echo "### $program '*.ZIP' $output, then '*.ARJ', '*.LZH' and '*.7Z'"
    for pattern in '*.ZIP' '*.ARJ' '*.LZH' '*.7Z'; do
        "$top/build/listers/$program" "$pattern" "$output"
    done
    show "$output"
done
