#!/bin/sh
# Makes the archive probe's fixtures with the real makers (7z, gcab, jlha's
# lha), each skipped when its maker is not installed, and extracts the real
# archives that the probe reads with unar, for the contents to compare with.
#
#   make_probe_archives.sh OUT-DIR REALDATA-FORMATS-DIR
#
# OUT-DIR/member.bin is the member of every made archive: OUT-DIR/7z/METHOD.7z,
# OUT-DIR/cab/{stored,mszip}.cab, OUT-DIR/lha/{lh5,lh7}.lzh. The members of
# REALDATA-FORMATS-DIR/DIR/ARCHIVE, as unar reads them, go into
# OUT-DIR/reference/ARCHIVE/.
set -eu
out=$1 realdata=$2
rm -rf "$out"
mkdir -p "$out"
cd "$out"

# Lines of text, which compress, then x86 machine code, which the BCJ
# filters rewrite.
awk 'BEGIN { for (i = 1; i <= 1500; i++) printf "%04d FILE_ID.DIZ of area %d\r\n", i, i % 7 }' > member.bin
head -c 32768 /bin/sh >> member.bin

# have TOOL WHAT: whether TOOL is installed; says that WHAT is left out if not.
have() {
    command -v "$1" >/dev/null 2>&1 && return 0
    echo "make_probe_archives: no $1, so no $2"
    return 1
}

# 7z: each method that libarchive decodes (copy, LZMA, LZMA2, PPMd, BZip2,
# Deflate), and the x86 filters BCJ and BCJ2 before LZMA.
if have 7z "7z archives"; then
    mkdir 7z
    while read -r name methods; do
        # shellcheck disable=SC2086
        7z a -bd -t7z $methods "7z/$name.7z" member.bin >/dev/null
    done <<EOF
copy -m0=Copy
lzma -m0=LZMA
lzma2 -m0=LZMA2
ppmd -m0=PPMd
bzip2 -m0=BZip2
deflate -m0=Deflate
bcj -m0=BCJ -m1=LZMA
bcj2 -m0=BCJ2 -m1=LZMA -m2=LZMA -m3=LZMA -mb0s0:1 -mb0s1:2 -mb0s2:3
EOF
fi

# CAB: stored and MSZIP, the two methods gcab writes.
if have gcab "CAB archives"; then
    mkdir cab
    gcab -c -n cab/stored.cab member.bin
    gcab -c -n -z cab/mszip.cab member.bin
fi

# LHA: jlha writes -lh5- and -lh7- (not -lh1-; the real archives have it).
if have lha "-lh5- and -lh7- archives"; then
    mkdir lha
    lha ao5q lha/lh5.lzh member.bin
    lha ao7q lha/lh7.lzh member.bin
fi

# The real archives that the probe reads.
if have unar "references for the real archives" && [ -d "$realdata" ]; then
    for archive in rar/rar_compress_normal.rar rar/rar_compress_best.rar rar/rar_filter.rar \
        rar/rar5_compressed.rar rar/rar5_multiple_files.rar \
        lha/lharc113_lh1.lzh lha/lha213_lh5.lzh bbs-cd/ENTERPRS_CPM_UTILS_A_6502DASM.LZH; do
        [ -f "$realdata/$archive" ] || continue
        unar -q -D -o "reference/$(basename "$archive")" "$realdata/$archive" >/dev/null
    done
fi
