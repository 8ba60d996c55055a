// ZLIST: writes a PCBoard file-list entry for every file that matches a path,
// with the description lines of the file's FILE_ID.DIZ.
#include <string>

#include "dos_time.h"
#include "list_scan.h"
#include "listed_name.h"
#include "program_entry.h"
#include "pcboard_list.h"

namespace {

class zlist_writer : public list_writer {
public:
    const char* program_name() const override { return "zlist"; }
    const char* usage_text() const override {
        return "\nZLIST 1.4 - liste PCBoard des FILE_ID.DIZ (%s)\n\n"
               "\x90" "crit une entr\x82" "e de filelist PCBoard par fichier, avec son FILE_ID.DIZ\n\n"
               "Usage :   ZLIST [chemin] [sortie]\n\n"
               "chemin    fichier(s) ou r\x82pertoire \x85 lister, par d\x82" "faut: le r\x82pertoire courant\n"
               "sortie    fichier auquel ajouter la liste, par d\x82" "faut: la sortie standard\n\n";
    }
    std::size_t first_read_limit() const override { return 126; }

    void before_extraction(const search_record& match, dos_text_writer&) override {
        // The year as PCBoard lists count it: the calendar year less 1900.
        const calendar_time date = unpack_dos_date_time({match.date, match.time});
        prefix_ = entry_prefix(listed_name(match), match.size, date.month, date.day, date.year - 1900);
    }

    void no_description(dos_text_writer& out) override {
        out.write(prefix_);
        out.write("\n");
    }

    void description_line(std::string_view text, bool first, dos_text_writer& out) override {
        if (!first && text.empty()) return;
        out.write(first ? std::string_view(prefix_) : std::string_view(continuation_prefix));
        out.write(text);
        out.write("\n");
    }

private:
    std::string prefix_;
};

}  // namespace

int program_main(int argc, char** argv) {
    zlist_writer writer;
    return run_list_scan(argc, argv, writer);
}
