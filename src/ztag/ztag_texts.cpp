// ZTAG's reasons, in code page 437.
#include "ztag_texts.h"

const own_text parent_holds_archive_text{"le ZTAG parent travaille sur cette archive"};
const own_text description_unreadable_text{"FILE_ID.DIZ illisible: "};
