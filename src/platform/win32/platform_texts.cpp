// Message texts of Windows, where the shell hands a pattern over as it is.
#include "platform_texts.h"

const char banner_platform[] = "Windows";
const bool shell_expands_patterns = false;
const char hook_not_started_text[] = "%s n'a pas pu \x88tre lanc\x82: %s\n";
const char hook_not_runnable_text[] =
    "%s n'est pas lanc\x82: il est dans le r\x82pertoire des archives trait\x82" "es, o\x97 arrivent les "
    "envois (placez-le dans le r\x82pertoire du programme)\n";
const char hook_dos_line_ends_text[] = "";
const char hook_path_not_passed_text[] =
    "%s n'est pas lanc\x82 pour %s: le chemin contient %, \", un retour chariot ou un saut de "
    "ligne, que cmd.exe interpr\x82terait\n";
const char name_not_opened_text[] = "%s : Windows ne peut pas ouvrir un fichier de ce nom, il n'est pas trait\x82\n";
const own_text read_only_archive_text{"fichier en lecture seule (attrib -r pour le modifier)"};
const char waiting_for_directory_text[] = "Attente: un autre programme travaille dans ce r\x82pertoire (%s)\n";
const own_text state_directory_unknown_text{"pas de r\x82pertoire d'\x82tat (LOCALAPPDATA n'est pas d\x82" "fini)"};
const own_text state_directory_cannot_be_made_text{"r\x82pertoire d'\x82tat impossible \x85 cr\x82" "er"};
const own_text state_directory_not_users_text{"r\x82pertoire d'\x82tat qui n'est pas un simple r\x82pertoire"};
const own_text key_unreadable_text{"cl\x82 illisible"};
const own_text key_not_users_text{"cl\x82 qui n'est pas un simple fichier"};
const own_text key_cannot_be_made_text{"cl\x82 impossible \x85 cr\x82" "er"};
