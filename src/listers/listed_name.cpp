// A found file's name in a list.
#include "listed_name.h"

#include <cstdio>

#include "console.h"

// Warns on standard error, with the full path, when a list cannot spell the name, and returns the
// list's spelling either way.
std::string listed_name(const search_record& match) {
    if (!list_spells_name(match.name)) {
        console_print(stderr, "%s : nom \x82" "crit dans la liste avec ? pour les lettres absentes de la page de code 437\n",
                      {match.directory + match.name});
    }
    return name_for_list(match.name);
}
