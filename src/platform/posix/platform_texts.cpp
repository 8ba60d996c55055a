// Message texts of POSIX, where the shell expands an unquoted pattern.
#include "platform_texts.h"

const char banner_platform[] = "POSIX";
const bool shell_expands_patterns = true;
const char hook_not_started_text[] = "%s n'a pas pu \x88tre lanc\x82: %s\n";
const char hook_not_runnable_text[] =
    "%s n'est pas lanc\x82: pas de droit d'ex\x82" "cution (chmod +x %s pour l'activer)\n";
const char hook_dos_line_ends_text[] =
    "%s n'est pas lanc\x82: ses lignes finissent par CR LF (fichier MS-DOS), et /bin/sh prendrait chaque CR "
    "pour une partie de la commande (sed -i 's/\\r$//' %s pour le convertir)\n";
const char hook_path_not_passed_text[] = "";
const char name_not_opened_text[] = "";
const own_text read_only_archive_text{""};
const char waiting_for_directory_text[] = "Attente: un autre programme travaille dans ce r\x82pertoire (%s)\n";
const own_text state_directory_unknown_text{"pas de r\x82pertoire d'\x82tat (ni XDG_STATE_HOME ni HOME)"};
const own_text state_directory_cannot_be_made_text{"r\x82pertoire d'\x82tat impossible \x85 cr\x82" "er"};
const own_text state_directory_not_users_text{"r\x82pertoire d'\x82tat qui n'est pas \x85 l'utilisateur seul"};
const own_text key_unreadable_text{"cl\x82 illisible"};
const own_text key_not_users_text{"cl\x82 qui n'est pas \x85 l'utilisateur seul"};
const own_text key_cannot_be_made_text{"cl\x82 impossible \x85 cr\x82" "er"};
