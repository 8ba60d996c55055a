// The platforms' common part of the safe replacement: copying the new
// version back over the old file in place.
#include "file_replacement.h"

step_failure file_replacement::copy_back() {
    if (file_error error = output_.flush()) return "cannot write the archive: " + error_text(error);
    input_file written;
    output_file original;
    if (file_error error = written.open(output_.path())) return "cannot write the archive: " + error_text(error);
    if (file_error error = original.open_existing(target_)) return "cannot change the archive: " + error_text(error);
    file_error error = original.copy_from(written, 0, written.size());
    if (!error) error = original.truncate();
    if (!error && modified_) error = original.set_modification_time(*modified_);
    if (!error) error = original.flush();
    if (!error) error = original.close();
    if (error) {
        temporary_kept_ = true;
        return "cannot write the archive in place (" + error_text(error) + "); its complete new version is " +
               output_.path();
    }
    return std::nullopt;
}
