// ZINDENT: writes a plain list of the files that match a path: each name on
// a line of its own, then its FILE_ID.DIZ lines, each indented by one tab.
#include "list_scan.h"
#include "listed_name.h"
#include "program_entry.h"

namespace {

class zindent_writer : public list_writer {
public:
    const char* program_name() const override { return "zindent"; }
    const char* usage_text() const override {
        return "\nZINDENT 1.4 - liste des FILE_ID.DIZ, lignes en retrait (%s)\n\n"
               "\x90" "crit le nom de chaque fichier, puis les lignes de son FILE_ID.DIZ\n"
               "chacune apr\x8As une tabulation\n\n"
               "Usage :   ZINDENT [chemin] [sortie]\n\n"
               "chemin    fichier(s) ou r\x82pertoire \x85 lister, par d\x82" "faut: le r\x82pertoire courant\n"
               "sortie    fichier auquel ajouter la liste, par d\x82" "faut: la sortie standard\n\n";
    }
    std::size_t first_read_limit() const override { return description_read_limit; }

    void before_extraction(const search_record& match, dos_text_writer& out) override {
        out.write(listed_name(match));
        out.write("\n");
    }

    void no_description(dos_text_writer&) override {}

    void description_line(std::string_view text, bool, dos_text_writer& out) override {
        if (text.empty()) return;
        out.write("\t");
        out.write(text);
        out.write("\n");
    }
};

}  // namespace

int program_main(int argc, char** argv) {
    zindent_writer writer;
    return run_list_scan(argc, argv, writer);
}
