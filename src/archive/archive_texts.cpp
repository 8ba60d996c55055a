// The archive layer's reasons, in code page 437.
#include "archive_texts.h"

// Defines the reasons that operation results carry to the user, as constants shared by the outside
// and built-in archivers. Some are whole messages, others the start of one that the caller
// completes.
const own_text symbolic_link_text{"lien symbolique"};
const own_text description_is_directory_text{"r\x82pertoire"};
const own_text no_description_text{"pas de FILE_ID.DIZ dans l'archive"};
const own_text no_end_record_text{"pas de fin de r\x82pertoire central: tronqu\x82" "e ou endommag\x82" "e"};
const own_text description_too_long_for_comment_text{"FILE_ID.DIZ trop long pour un commentaire ZIP"};
const own_text cannot_compress_description_text{"impossible de compresser FILE_ID.DIZ"};

// Split after \x82 since "c" is a hex digit too; a space, as in the next text, ends the escape by
// itself.
const own_text new_archive_reads_otherwise_text{"la nouvelle archive ne se relirait pas telle qu'\x82" "crite"};
const own_text archive_changed_while_read_text{"l'archive a chang\x82 pendant sa lecture"};

const own_text cannot_write_working_file_text{"impossible d'\x82" "crire FILE_ID.DIZ"};
const own_text cannot_read_working_file_text{"impossible de lire FILE_ID.DIZ"};
const own_text working_file_not_ours_text{"FILE_ID.DIZ n'est pas celui du programme ("};
const own_text working_file_not_regular_text{"pas un fichier ordinaire"};
const own_text working_file_not_users_text{"d'un autre utilisateur"};
const own_text working_file_unreadable_text{"illisible"};

const own_text cannot_start_text{"impossible de lancer "};
// The final space is part of the message, as the code is appended directly: 3 gives "avec le code
// 3".
const own_text archiver_exit_status_text{"l'archiveur a fini avec le code "};
const own_text nothing_extracted_text{"aucun FILE_ID.DIZ extrait"};
const own_text cannot_keep_date_text{"impossible de garder la date de l'archive"};
