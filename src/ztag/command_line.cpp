// ZTAG's command line.
#include "command_line.h"

#include "ascii_case.h"
#include "console.h"
#include "path_lookup.h"

namespace {

// Sets the switch that `argument` names; false when it names none.
bool take_switch(const std::string& argument, run_options& options) {
    const std::string upper = ascii_upper(argument);
    if (upper == "/F") options.force_update = true;
    else if (upper == "/D") options.keep_dates = true;
    else return false;
    return true;
}

bool names_a_file(const std::string& argument) {
    const std::optional<std::string> full = platform_full_path(argument);
    return full && file_exists(*full, letter_case::any);
}

bool looks_like_a_switch(const std::string& argument) {
    return !argument.empty() && (argument[0] == '/' || argument[0] == '-');
}

}  // namespace

command_line read_command_line(int argc, char** argv, run_options& options) {
    command_line read;
    read.typed_spec = options.archive_spec;
    if (argc >= 2) {
        read.typed_spec = argv[1];
        options.archive_spec = ascii_upper(read.typed_spec);
        if (options.archive_spec == "/?") {
            read.usage_asked = true;
            return read;
        }
    }
    // `ztag *.ZIP /F` asks for the switch; a list of that name, where one exists, is still the list.
    // take_switch changes nothing when the argument is no switch.
    if (argc >= 3 && (names_a_file(argv[2]) || !take_switch(argv[2], options))) {
        options.typed_list_path = argv[2];
        options.list_given = true;
    }
    for (int i = 3; i < argc; ++i) {
        if (!take_switch(argv[i], options) && looks_like_a_switch(argv[i])) {
            console_print(stderr, "Option inconnue ignor\x82" "e : %s\n", {argv[i]});
        }
    }
    return read;
}
