// The working file FILE_ID.DIZ and its note in the user's state directory.
#include "working_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive_texts.h"
#include "console.h"
#include "description_member.h"
#include "directory_lock.h"
#include "file_facts.h"
#include "interrupts.h"
#include "keyed_hash.h"
#include "own_file.h"
#include "path_lookup.h"
#include "platform_texts.h"
#include "user_state.h"

namespace {

constexpr int most_kept_copies = 999;
constexpr std::size_t largest_note = 512;
constexpr const char* note_heading = "ztools working file 1";
constexpr const char* note_prefix = "work-";

// FILE_ID.BAK, then FILE_ID.001 to FILE_ID.999.
std::string kept_name(int number) {
    if (number == 0) return "FILE_ID.BAK";
    char name[16];
    std::snprintf(name, sizeof name, "FILE_ID.%03d", number);
    return name;
}

// What the note says of a working file: its size, the keyed hash of its
// bytes, and the status-change time from which it may stand.
struct noted_file {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    std::int64_t since_seconds = 0;
    std::int64_t since_nanoseconds = 0;
};

// The note of the current directory, held by this run (invariant 3).
class working_note {
public:
    // Opens or makes the note and locks it; false (and no note) when the
    // state directory or the key cannot be had, or another run holds it.
    bool take() {
        const std::optional<hash_key> run_key = user_run_key();
        const std::optional<std::string> directory = user_state_directory();
        const std::optional<file_key> here = current_directory_key();
        if (!run_key || !directory || !here) return false;
        key_ = *run_key;
        keyed_hasher name(key_);
        name.add_number(here->device);
        name.add_number(here->inode);
        path_ = *directory + path_separator + note_prefix + hex_text(name.finish());
        own_file_refusal refusal;
        if (file_.open_checked(path_, refusal, true) && (refusal != own_file_refusal::missing || file_.create(path_))) {
            return false;
        }
        if (!file_.try_lock()) {
            file_.close();
            return false;
        }
        return true;
    }
    bool held() const { return file_.is_open(); }

    std::uint64_t hash_of(const void* data, std::size_t size) const { return keyed_hash(key_, data, size); }

    // What the note says, when it is whole and its check holds.
    std::optional<noted_file> read() const {
        std::string text;
        bool whole = false;
        if (!held() || file_.read_all(text, largest_note, whole) || !whole) return std::nullopt;
        const std::string::size_type check_at = text.rfind("check ");
        if (check_at == std::string::npos) return std::nullopt;
        std::uint64_t check = 0;
        if (std::sscanf(text.c_str() + check_at, "check %" SCNx64, &check) != 1 ||
            check != hash_of(text.data(), check_at)) {
            return std::nullopt;
        }
        noted_file noted;
        char heading[32] = {};
        if (std::sscanf(text.c_str(), "%31[^\n]\nsize %" SCNu64 "\nhash %" SCNx64 "\nsince %" SCNd64 " %" SCNd64,
                        heading, &noted.size, &noted.hash, &noted.since_seconds, &noted.since_nanoseconds) != 5 ||
            std::strcmp(heading, note_heading) != 0) {
            return std::nullopt;
        }
        return noted;
    }

    // Notes a working file of `size` bytes hashing to `hash`, made from now
    // on. Every note is of one length, written over the last in one call.
    void write(std::uint64_t size, std::uint64_t hash) {
        if (!held() || !since_) return;
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "\nsize %020" PRIu64 "\nhash %s\nsince %020" PRId64 " %09" PRId64 "\n",
                      size, hex_text(hash).c_str(), since_->changed_seconds, since_->changed_nanoseconds);
        std::string text = std::string(note_heading) + numbers;
        text += "check " + hex_text(hash_of(text.data(), text.size())) + "\n";
        file_.write_all(text.data(), text.size());
    }

    // Empties the note at the run's start, and takes the time from which the
    // run's working files may stand: the note's own last status change, on
    // the file system's clock (every file the run makes has a later one).
    void clear() {
        if (!held()) return;
        file_.write_all("", 0);
        since_ = file_.facts();
    }

    // The run's end: the note goes with it.
    void remove() {
        if (!held()) return;
        delete_file(path_);
        file_.close();
    }

private:
    own_file file_;
    std::string path_;
    hash_key key_;
    std::optional<entry_facts> since_;
};

struct working_state {
    own_file file;
    bool ours = false;  // the run's own working file stands (made, or taken from a program)
    bool made_here = false;  // and the run made it itself (own_file::create)
    working_note note;
};

working_state& state() {
    static working_state the_state;
    return the_state;
}

own_text refusal_text(own_file_refusal refusal) {
    switch (refusal) {
    case own_file_refusal::link:
        return symbolic_link_text;
    case own_file_refusal::not_regular:
        return working_file_not_regular_text;
    case own_file_refusal::other_links:
        return several_links_text;
    case own_file_refusal::not_users:
        return working_file_not_users_text;
    default:
        return working_file_unreadable_text;
    }
}

// The file found under the name, opened without following a link and
// checked (invariant 1), now the run's working file.
step_failure take_found_file() {
    working_state& run = state();
    own_file_refusal refusal = own_file_refusal::none;
    const file_error error = run.file.open_checked(description_file_name, refusal);
    run.ours = !error;
    run.made_here = false;
    remove_on_interrupt(description_file_name, run.ours ? run.file.key() : std::nullopt);
    if (!error) return std::nullopt;
    if (refusal == own_file_refusal::missing || refusal == own_file_refusal::unreadable) {
        return failure(cannot_read_working_file_text, error);
    }
    return failure(working_file_not_ours_text + refusal_text(refusal) + own_words(")"));
}

// The run's own working file open: the one it holds while its name still
// stands for it, else the one found in its place (a hook may replace it).
step_failure reclaim() {
    working_state& run = state();
    if (run.ours && run.file.is_open() && run.file.named_by(description_file_name)) return std::nullopt;
    return take_found_file();
}

// Whether the file found is the one a killed run left: regular, one link,
// the user's, made after the note, of the noted size and bytes.
bool left_by_killed_run(const noted_file& noted, const working_note& note) {
    own_file found;
    own_file_refusal refusal;
    if (found.open_checked(description_file_name, refusal)) return false;
    const std::optional<entry_facts> facts = found.facts();
    if (!facts || facts->size != noted.size) return false;
    if (facts->changed_seconds < noted.since_seconds ||
        (facts->changed_seconds == noted.since_seconds && facts->changed_nanoseconds < noted.since_nanoseconds)) {
        return false;
    }
    std::string data;
    bool whole = false;
    if (found.read_all(data, static_cast<std::size_t>(noted.size), whole) || !whole) return false;
    return note.hash_of(data.data(), data.size()) == noted.hash && found.named_by(description_file_name);
}

// The run's end: its working file and its note go (invariants 2 and 3).
void end_of_run_clean_up() {
    remove_working_file();
    state().note.remove();
}

}  // namespace

std::string working_file_path() { return platform_full_path(description_file_name).value_or(description_file_name); }

file_error working_file_name_taken() { return name_taken_error(description_file_name); }

bool settle_found_working_file() {
    working_state& run = state();
    if (run.note.take()) std::atexit(end_of_run_clean_up);
    const std::optional<entry_facts> found = entry_facts_of(description_file_name);
    const std::optional<noted_file> noted = run.note.read();
    run.note.clear();
    // A directory of that name is no file to keep; the run says so when it needs the working file.
    if (!found || found->kind == entry_kind::directory) return true;
    if (noted && found->kind == entry_kind::regular && left_by_killed_run(*noted, run.note) &&
        !delete_file(description_file_name)) {
        console_print(stderr, "%s : fichier de travail abandonn\x82 supprim\x82\n", {working_file_path()});
        return true;
    }
    file_error error;
    for (int number = 0; number <= most_kept_copies; ++number) {
        const std::string name = kept_name(number);
        error = rename_without_replacing(description_file_name, name);
        if (!error) {
            console_print(stderr, "FILE_ID.DIZ trouv\x82 dans le r\x82pertoire courant: gard\x82 sous %s\n",
                          {platform_full_path(name).value_or(name)});
            return true;
        }
        // Gone meanwhile (another user took it away): there is nothing to keep.
        if (error.code == ENOENT) return true;
        if (error.code != EEXIST) break;
    }
    console_print(stderr, "FILE_ID.DIZ trouv\x82 dans le r\x82pertoire courant ne peut \x88tre gard\x82: %s: %s\n",
                  {working_file_path(), error_text(error)});
    return false;
}

step_failure write_working_file(const void* data, std::size_t size, std::optional<std::time_t> modified) {
    // Held off, so that an interrupt finds the file whole and known, or not made.
    interrupt_deferral hold;
    working_state& run = state();
    run.note.write(size, run.note.hash_of(data, size));
    // The file the run made for the archive before is written over, while the
    // name still stands for it alone; any other is never written (invariant 1).
    const bool reused = run.ours && run.made_here && run.file.is_open() && run.file.named_by(description_file_name, true);
    if (!reused) {
        remove_working_file();
        if (file_error error = run.file.create(description_file_name)) return failure(cannot_write_working_file_text, error);
        run.ours = true;
        run.made_here = true;
        remove_on_interrupt(description_file_name, run.file.key());
    }
    file_error error = run.file.write_all(data, size);
    if (!error && modified) error = run.file.set_modification_time(*modified);
    if (!error) return std::nullopt;
    remove_working_file();
    return failure(cannot_write_working_file_text, error);
}

step_failure take_working_file_made_by_program() {
    if (step_failure failed = take_found_file()) return failed;
    working_state& run = state();
    std::string data;
    bool whole = false;
    if (!run.file.read_all(data, max_description_size, whole) && whole) {
        run.note.write(data.size(), run.note.hash_of(data.data(), data.size()));
    }
    return std::nullopt;
}

step_failure read_working_file(std::string& data, std::size_t most, bool& whole, std::time_t& modified) {
    if (step_failure failed = reclaim()) return failed;
    const own_file& file = state().file;
    if (file_error error = file.read_all(data, most, whole)) return failure(cannot_read_working_file_text, error);
    modified = file.modification_time().value_or(0);
    return std::nullopt;
}

std::intptr_t working_file_for_program(step_failure& why) {
    // Where the system lets no open file go (Windows), what the program gets is opened anew, for reading only.
    yield_working_file();
    why = reclaim();
    return why ? -1 : state().file.native_handle();
}

void yield_working_file() { state().file.yield_to_other_programs(); }

void remove_working_file() {
    working_state& run = state();
    if (!run.ours) return;
    interrupt_deferral hold;
    if (run.file.named_by(description_file_name)) delete_file(description_file_name);
    run.file.close();
    run.ours = false;
    run.made_here = false;
    remove_on_interrupt(description_file_name, std::nullopt);
}
