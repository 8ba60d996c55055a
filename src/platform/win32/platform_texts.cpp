// Message texts of Windows, where the shell hands '*.ZIP' over as it is:
// an archive given as the list or the output was named so.
#include "platform_texts.h"

const char banner_platform[] = "Windows";
const char archive_as_list_hint[] = "\n";
const char archive_as_output_message[] = "%s est une archive ZIP\n";
