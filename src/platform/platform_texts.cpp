// The texts of the platform layer that are the same on every platform: the
// reasons of the safe replacement and its recovery, in code page 437.
#include "platform_texts.h"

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
