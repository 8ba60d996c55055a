// What a hook's text says of where it comes from: a script whose lines end
// with CR LF was brought from MS-DOS, where /bin/sh would take each CR for
// part of the line (a redirection to "log\r", an interpreter "/bin/sh\r").
#pragma once

#include <string>

// Whether the file's first line, within its first 4 KiB, is text (no NUL
// byte) that ends with CR LF. A program's binary is never taken for one.
bool has_dos_line_ends(const std::string& path);
