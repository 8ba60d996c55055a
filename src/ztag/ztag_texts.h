// ZTAG's own reasons, in code page 437 (own_text, message_text.h), put into
// its message "Erreur: archive non mise à jour (...)".
#pragma once

#include "message_text.h"

// The ZTAG that started this one from a hook holds the archive.
extern const own_text parent_holds_archive_text;
// Before the archive layer's reason for a FILE_ID.DIZ that cannot be read.
extern const own_text description_unreadable_text;
