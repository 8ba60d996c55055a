// Every reason the format readers give, in code page 437, our own words
// (a description_lookup's or a walk's reason): why a description member
// cannot be read ("FILE_ID.DIZ illisible (...)", masculine), and how an
// archive breaks ("archive ARJ illisible (...)", feminine). No reason holds
// a name or any other value: the archive layer shows them as our own text.
#pragma once

#include <string>

namespace formats {

// Why the description member cannot be read.
inline constexpr char member_damaged_text[] = "endommag\x82";
inline constexpr char member_damaged_crc_text[] = "endommag\x82 (CRC)";
inline constexpr char member_encrypted_text[] = "chiffr\x82";
inline constexpr char member_too_large_text[] = "trop grand";
inline constexpr char member_split_text[] = "r\x82parti sur plusieurs volumes";
inline constexpr char method_unsupported_text[] = "m\x82thode non prise en charge";
inline constexpr char solid_rar_unsupported_text[] = "RAR solide non pris en charge";
inline constexpr char solid_prefix_too_large_text[] = "plus de 64 Mio \x85 d\x82" "coder avant lui";
inline constexpr char member_list_too_large_text[] = "liste des membres trop grande";
// "méthode 7 non prise en charge": the method as the format names it (a number, "RAR 2.0", "-lh9-").
inline std::string method_not_supported(const std::string& method) {
    return "m\x82thode " + method + " non prise en charge";
}

// How the archive breaks before its member list ends.
inline constexpr char archive_truncated_text[] = "tronqu\x82" "e";
inline constexpr char archive_damaged_text[] = "endommag\x82" "e";
inline constexpr char bad_header_text[] = "en-t\x88te invalide";
inline constexpr char header_crc_text[] = "CRC d'en-t\x88te faux";
inline constexpr char truncated_header_text[] = "en-t\x88te tronqu\x82";
inline constexpr char header_too_small_text[] = "en-t\x88te trop petit";
inline constexpr char unreadable_header_text[] = "en-t\x88te illisible";
inline constexpr char bad_header_size_text[] = "taille d'en-t\x88te invalide";
inline constexpr char bad_file_header_text[] = "en-t\x88te de fichier invalide";
inline constexpr char name_past_header_text[] = "nom au-del\x85 de son en-t\x88te";
inline constexpr char header_too_large_text[] = "en-t\x88te de plus de 12 Mio";
inline constexpr char header_method_unsupported_text[] = "m\x82thode d'en-t\x88te non prise en charge";
inline constexpr char bad_directory_entry_text[] = "entr\x82" "e de r\x82pertoire invalide";
inline constexpr char directory_loop_text[] = "boucle dans les r\x82pertoires";
inline constexpr char truncated_file_list_text[] = "liste des fichiers tronqu\x82" "e";
inline constexpr char bad_file_name_text[] = "nom de fichier invalide";
inline constexpr char names_kept_apart_text[] = "noms gard\x82s \x85 part non pris en charge";
inline constexpr char attributes_kept_apart_text[] = "attributs gard\x82s \x85 part non pris en charge";
inline constexpr char too_many_members_text[] = "plus de 400000 membres";
inline constexpr char out_of_memory_text[] = "m\x82moire insuffisante";
// Why an archive whose headers hide the names (RAR's and 7z's encrypted
// headers) is said unreadable: no one can tell whether it holds a description.
inline constexpr char encrypted_names[] = "noms chiffr\x82s";

// For the tests' and the fuzz targets' decodings of every member (member_decoding.h).
inline constexpr char library_failed_text[] = "libarchive a \x82" "chou\x82 sur un membre";
// "pas une archive LHA".
inline std::string not_this_format(const char* format) { return std::string("pas une archive ") + format; }

}  // namespace formats
