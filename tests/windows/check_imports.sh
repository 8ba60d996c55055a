#!/bin/sh
# Fails when a Windows program imports a DLL that Windows itself does not
# ship, so that the program runs with no DLL beside it.
#   check_imports.sh OBJDUMP PROGRAM.exe...
set -u
objdump=$1
shift
status=0
for program in "$@"; do
    dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p') || exit 2
    [ -n "$dlls" ] || { echo "$program: no imports found" >&2; exit 2; }
    for dll in $dlls; do
        case $(echo "$dll" | tr 'A-Z' 'a-z') in
        kernel32.dll | ntdll.dll | user32.dll | advapi32.dll | shell32.dll | ole32.dll | ws2_32.dll | bcrypt.dll | \
        msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll) ;;
        *) echo "$program imports $dll" >&2; status=1 ;;
        esac
    done
    echo "$program: $(echo $dlls)"
done
exit $status
