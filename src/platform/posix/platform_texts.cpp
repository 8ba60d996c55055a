// Message texts of POSIX, where the shell expands an unquoted '*.ZIP'.
#include "platform_texts.h"

const char banner_platform[] = "POSIX";
const char archive_as_list_hint[] = "Mettez la sp\x82" "cification entre apostrophes: ztag '*.ZIP'\n\n";
const char archive_as_output_message[] =
    "%s est une archive ZIP: mettez la sp\x82" "cification entre apostrophes: %s '*.ZIP'\n";
const char hook_not_started_text[] = "%s n'a pas pu \x88tre lanc\x82: %s\n";
const char hook_not_runnable_text[] =
    "%s n'est pas lanc\x82: pas de droit d'ex\x82" "cution (chmod +x %s pour l'activer)\n";
const char hook_path_not_passed_text[] = "";
const char name_not_opened_text[] = "";
const char waiting_for_directory_text[] = "Attente: un autre programme travaille dans ce r\x82pertoire (%s)\n";
const char state_directory_unknown_text[] = "pas de r\x82pertoire d'\x82tat (ni XDG_STATE_HOME ni HOME)";
const char state_directory_cannot_be_made_text[] = "r\x82pertoire d'\x82tat impossible \x85 cr\x82" "er";
const char state_directory_not_users_text[] = "r\x82pertoire d'\x82tat qui n'est pas \x85 l'utilisateur seul";
const char key_unreadable_text[] = "cl\x82 illisible";
const char key_not_users_text[] = "cl\x82 qui n'est pas \x85 l'utilisateur seul";
const char key_cannot_be_made_text[] = "cl\x82 impossible \x85 cr\x82" "er";
const char not_plain_file_text[] = "pas un simple fichier";
const char several_links_text[] = "plusieurs liens";
const char not_users_own_text[] = "pas \x85 cet utilisateur";
const char not_private_mode_text[] = "droits autres que 0600";
const char name_not_bound_text[] = "nom qui n'a pas \x82t\x82 donn\x82 \x85 ce fichier";
const char no_run_key_text[] = "pas de cl\x82 pour le v\x82rifier";
const char record_incomplete_text[] = "incomplet";
const char record_check_failed_text[] = "contr\x93le faux";
const char record_other_directory_text[] = "venu d'un autre r\x82pertoire";
const char record_bad_name_text[] = "nom invalide";
const char archive_not_the_same_text[] = "l'archive n'est plus le fichier modifi\x82";
const char archive_changed_text[] = "l'archive a chang\x82 depuis";
const char new_version_missing_text[] = "nouvelle version absente";
const char new_version_not_whole_text[] = "nouvelle version incompl\x8Ate";
const char lock_failed_text[] = "verrou impossible";
const char copy_in_place_needs_key_text[] = "pas de copie en place sans cl\x82 d'utilisateur";
const char copy_in_place_too_large_text[] = "archive trop grande pour une copie en place";
