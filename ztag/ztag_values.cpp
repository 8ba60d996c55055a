// The program-wide values of ZTAG and their values at start.
#include "ztag_values.h"

std::string archive_spec = "*.ZIP";
std::string file_list_path = "FILELIST.TXT";
int force_update = 0;
std::string archive_path;
std::string pre_hook_path;
std::string post_hook_path;
int pre_hook_enabled = 0;
int post_hook_enabled = 0;

archivers archive_tools;
bool update_failed = false;

int description_found = 0;

std::unique_ptr<dos_text_reader> list_stream;
std::string list_line;
std::unique_ptr<dos_text_writer> description_stream;
list_index file_list_index;
