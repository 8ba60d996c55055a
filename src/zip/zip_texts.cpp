// The ZIP layer's reasons, in code page 437.
#include "zip_texts.h"

namespace zip {

// Gives the ZIP layer's failures their fixed French wording, first for an archive whose structure
// cannot be used, then for a rewrite that cannot be made.
const own_text not_an_archive{"pas une archive ZIP"};
// \x82 is é, \x8A is è and \x88 is ê. A hex escape takes in every hex digit that follows, so
// before a digit or a letter from a to f the literal must be split in two, as in "entr\x82" "e".
const own_text directory_damaged_text{"r\x82pertoire central endommag\x82"};
const own_text directory_short_text{"r\x82pertoire central plus court que ses enregistrements"};
const own_text directory_long_text{"r\x82pertoire central plus long que ses enregistrements"};
const own_text several_disks_text{"archive sur plusieurs disques"};
const own_text zip64_field_damaged_text{"champ ZIP64 endommag\x82"};
const own_text member_size_out_of_range_text{"taille de membre hors limites"};
const own_text member_offset_outside_text{"membre plac\x82 hors du fichier"};
const own_text member_past_directory_text{"membre plac\x82 apr\x8As le r\x82pertoire central"};
const own_text members_overlap_text{"membres qui se chevauchent"};
const own_text local_header_damaged_text{"en-t\x88te local endommag\x82"};
const own_text local_name_differs_text{"nom local d'un membre autre que son nom central ("};
const own_text local_method_differs_text{"m\x82thode locale d'un membre autre que sa m\x82thode centrale ("};
const own_text local_sizes_differ_text{"tailles locales d'un membre autres que ses tailles centrales ("};

const own_text cannot_read_directory_text{"impossible de lire le r\x82pertoire central de l'archive"};
// For a kept record that has no ZIP64 field to hold an offset of max32 or more.
const own_text archive_too_large_text{"l'archive deviendrait trop grande"};
const own_text comment_too_long_text{"commentaire trop long"};

}  // namespace zip
