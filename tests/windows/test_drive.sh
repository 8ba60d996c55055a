#!/bin/sh
# Makes or removes a drive letter for the tests in a wine prefix: a link in
# the prefix's dosdevices to a directory, which wine shows at once.
#   test_drive.sh make WINE-RUN PREFIX LETTER DIRECTORY   (DIRECTORY/AREA/LIST.TXT is made)
#   test_drive.sh remove PREFIX LETTER
set -eu
case $1 in
make)
    wine_run=$2 prefix=$3 letter=$4 directory=$5
    [ -d "$prefix/dosdevices" ] || "$wine_run" "$prefix" cmd /c exit 0
    mkdir -p "$directory/AREA"
    printf 'GAME.ZIP         1  01-01-94  A game\r\n' > "$directory/AREA/LIST.TXT"
    ln -sfn "$directory" "$prefix/dosdevices/$letter:"
    ;;
remove)
    rm -f "$2/dosdevices/$3:"
    ;;
esac
