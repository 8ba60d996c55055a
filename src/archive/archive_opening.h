// An archive that cannot even be opened for reading (no read permission, a
// file gone since the search): an extraction's outcome of its own, so that
// the programs say it instead of taking the file for one without a description.
#pragma once

#include <optional>
#include <string>

#include "archive_operations.h"

// The outcome of an extraction that could not open the archive: cannot_open, the system's reason.
operation_result cannot_open(file_error error);
// Says on standard error that the archive could not be read, and the system's
// reason: "PATH : archive illisible (REASON)".
void say_cannot_open(const std::string& archive_path, const operation_result& extracted);
