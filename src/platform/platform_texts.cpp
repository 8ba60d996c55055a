// The texts of the platform layer that are the same on every platform: the
// reasons of the safe replacement and its recovery, in code page 437.
#include "platform_texts.h"

// Defines the French wording that the replacement code joins into its messages. Accented letters
// are written as code page 437 byte escapes, so the encoding of the source file cannot change
// them. Each constant holds only a pointer to its literal, which lives as long as the program. The
// extern declarations in the header give these const objects external linkage; without them each
// would be local to this file.
const own_text not_plain_file_text{"pas un simple fichier"};
const own_text several_links_text{"plusieurs liens"};
const own_text not_users_own_text{"pas \x85 cet utilisateur"};
const own_text not_private_mode_text{"droits autres que 0600"};
const own_text name_not_bound_text{"nom qui n'a pas \x82t\x82 donn\x82 \x85 ce fichier"};
const own_text no_run_key_text{"pas de cl\x82 pour le v\x82rifier"};
const own_text record_incomplete_text{"incomplet"};
const own_text record_check_failed_text{"contr\x93le faux"};
const own_text record_other_directory_text{"venu d'un autre r\x82pertoire"};
const own_text record_bad_name_text{"nom invalide"};
const own_text archive_not_the_same_text{"l'archive n'est plus le fichier modifi\x82"};
const own_text archive_changed_text{"l'archive a chang\x82 depuis"};
const own_text new_version_missing_text{"nouvelle version absente"};
const own_text new_version_not_whole_text{"nouvelle version incompl\x8Ate"};
const own_text lock_failed_text{"verrou impossible"};
const own_text copy_in_place_needs_key_text{"pas de copie en place sans cl\x82 d'utilisateur"};
const own_text copy_in_place_too_large_text{"archive trop grande pour une copie en place"};

// The literal is split because a hex escape takes in every hex digit after it: joined, "\x82c"
// would read as one number too large for a char. Before a letter such as t, no split is needed.
const own_text cannot_write_archive_text{"impossible d'\x82" "crire l'archive"};
const own_text cannot_change_archive_text{"impossible de modifier l'archive"};
const own_text cannot_open_archive_text{"impossible d'ouvrir l'archive"};
const own_text cannot_read_archive_text{"impossible de lire l'archive"};
const own_text cannot_replace_archive_text{"impossible de remplacer l'archive"};
const own_text archive_replaced_meanwhile_text{"l'archive a \x82t\x82 remplac\x82" "e entre-temps"};
// The trailing space separates the words from the directory appended after them.
const own_text cannot_open_directory_text{"impossible d'ouvrir le r\x82pertoire "};
const own_text cannot_create_temporary_text{"impossible de cr\x82" "er un fichier temporaire dans "};
const own_text cannot_write_directory_text{"impossible d'\x82" "crire le r\x82pertoire de l'archive"};
const own_text cannot_write_record_text{"impossible d'\x82" "crire l'enregistrement de la copie en place"};
const own_text no_room_in_place_text{"pas la place d'\x82" "crire l'archive en place"};
// The parenthesis opened here is closed by the next text, with the system's reason between them:
// "... en place (reason); la prochaine ...". Changing either one means changing both.
const own_text copy_in_place_stopped_text{"impossible d'\x82" "crire l'archive en place ("};
const own_text next_run_finishes_from_text{"); la prochaine ex\x82" "cution la termine \x85 partir de "};
const own_text archive_has_other_links_text{"l'archive a d'autres liens"};
const own_text owner_cannot_be_given_text{"son propri\x82taire ne peut lui \x88tre donn\x82"};
const own_text attributes_cannot_be_copied_text{"ses attributs ne peuvent \x88tre copi\x82s"};
const own_text name_windows_forbids_text{"son nom est de ceux que Windows interdit"};
