// Message texts of POSIX, where the shell expands an unquoted '*.ZIP'.
#include "platform_texts.h"

const char banner_platform[] = "POSIX";
const char archive_as_list_hint[] = "Mettez la sp\x82" "cification entre apostrophes: ztag '*.ZIP'\n\n";
const char archive_as_output_message[] =
    "%s est une archive ZIP: mettez la sp\x82" "cification entre apostrophes: %s '*.ZIP'\n";
