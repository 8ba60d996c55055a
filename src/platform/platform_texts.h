// The few message texts that differ by platform, in code page 437: what a
// user is told depends on the platform's shell. One implementation per
// platform (platform_texts_posix.cpp).
#pragma once

// The platform's name in ZTAG's banner.
extern const char banner_platform[];
// Said after "Filelist est une archive ZIP: %s\n": how to keep the shell from
// expanding ZTAG's file specification; empty where the shell never expands one.
extern const char archive_as_list_hint[];
// Said when the output of ZLIST or ZINDENT is a ZIP archive: its first %s is
// the output, its second the program's name.
extern const char archive_as_output_message[];
