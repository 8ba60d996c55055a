// ZTAG: puts FILE_ID.DIZ and the ZIP comment into ZIP archives, from each
// archive's own FILE_ID.DIZ or from its entry in a PCBoard file list.
// Start-up, hook discovery, the archive loop and the end of the run.
#include <cstdio>
#include <string>

#include "archive_update.h"
#include "ascii_text.h"
#include "console.h"
#include "directory_search.h"
#include "dos_path.h"
#include "file_services.h"
#include "interrupts.h"
#include "ztag_values.h"

namespace {

void show_usage() {
    console_print(stdout, "\nZTAG 1.4 - FILE_ID.DIZ pour PCBoard (POSIX)\n\n");
    console_print(stdout, "Ins\x8Are FILE_ID.DIZ et ZIP Comment dans fichier(s) ZIP\n");
    console_print(stdout, "\x85 partir de descriptions d'une filelist PCBoard\n\n");
    console_print(stdout, "Usage :   ZTAG [filespec] [filelist] [/F]\n\n");
    console_print(stdout, "filespec  fichier(s) ZIP \x85 traiter, par d\x82" "faut: *.ZIP\n");
    console_print(stdout, "filelist  fichier avec descriptions au format PCBoard\n");
    console_print(stdout, "          par d\x82" "faut: FILELIST.TXT\n");
    console_print(stdout, "/F        pour forcer la mise \x85 jour du FILE_ID.DIZ\n\n");
}

// A hook is taken from the current directory, else from the program's own directory.
void find_hook(const char* file_name, const char* name, const split_path_result& program_parts,
               std::string& hook_path, int& hook_enabled) {
    if (std::optional<std::string> here = resolve_path(file_name, letter_case::any)) {
        hook_path = "./" + *here;
        hook_enabled = 1;
        return;
    }
    hook_path = join_path(program_parts.drive, program_parts.directory, name, ".BAT", path_separator);
    std::optional<std::string> there = resolve_path(hook_path, letter_case::any);
    hook_enabled = there ? 1 : 0;
    if (there) hook_path = *there;
}

}  // namespace

int main(int argc, char** argv) {
    console_init();
    install_interrupt_handlers();
    int processed_count = 0;

    if (argc >= 2) {
        std::string first = ascii_upper(argv[1]);
        if (first == "/?") {
            show_usage();
            return 0;
        }
        archive_spec = first;
    }
    if (argc >= 3) file_list_path = argv[2];
    if (argc >= 4 && ascii_upper(argv[3]) == "/F") force_update = 1;

    const std::string typed_list_path = file_list_path;
    std::optional<std::string> list_full_path = platform_full_path(file_list_path);
    if (!list_full_path) {
        console_print(stdout, "Filelist non trouv\x82: %s\n\n", {typed_list_path});
        show_usage();
        return 1;
    }
    file_list_path = resolve_path(*list_full_path, letter_case::any).value_or(*list_full_path);

    search_record record;
    std::optional<std::string> spec_full_path = platform_full_path(archive_spec);
    if (!spec_full_path || !find_first(*spec_full_path, 0xFFFF, record)) {
        console_print(stdout, "Fichier non trouv\x82: %s\n\n", {archive_spec});
        show_usage();
        return 1;
    }
    // The searched directory as the file system spells it, then the pattern.
    archive_path = record.directory + spec_full_path->substr(spec_full_path->rfind('/') + 1);

    split_path_result program_parts = split_path(own_program_path(argv[0]).value_or(""));
    find_hook("PREDIZ.BAT", "PREDIZ", program_parts, pre_hook_path, pre_hook_enabled);
    find_hook("POSTDIZ.BAT", "POSTDIZ", program_parts, post_hook_path, post_hook_enabled);
    archive_tools = find_archivers();

    const std::string first_match_name = record.name;
    do {
        if (record.name == first_match_name && processed_count != 0) continue;
        if ((record.attribute & (attribute_directory | attribute_volume_label)) != 0) continue;
        process_archive(record.name);
        ++processed_count;
    } while (find_next(record));

    end_of_run(update_failed ? exit_update_failed : 0);
}
