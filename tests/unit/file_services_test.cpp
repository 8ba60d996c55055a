#include "path_lookup.h"
#include "file_facts.h"

#include <cerrno>
#include <vector>

#include "directory_search.h"
#include "file_lock.h"
#include "files_ahead.h"
#include "temp_dir.h"

namespace {

class FileServicesTest : public temp_dir_test {};

TEST_F(FileServicesTest, ResolvesNamesInAnyCase) {
    std::filesystem::create_directories("Srv/Files");
    write_file("Srv/Files/game.zip", "x");
    EXPECT_EQ(resolve_path(in_root("SRV/FILES/GAME.ZIP"), letter_case::any).value(), in_root("Srv/Files/game.zip"));
    EXPECT_EQ(resolve_path(native("srv/files/Game.Zip"), letter_case::any).value(), native("Srv/Files/game.zip"));
    EXPECT_FALSE(resolve_path(native("SRV/NONE/GAME.ZIP"), letter_case::any).has_value());
    EXPECT_EQ(resolve_for_creation(native("SRV/FILES/NEW.ZIP")), native("Srv/Files/NEW.ZIP"));
}

TEST_F(FileServicesTest, ExistsAttributesAndDelete) {
    write_file("plain", "x");
    write_file("locked", "x");
    make_read_only("locked");
    std::filesystem::create_directory("dir");
    EXPECT_EQ(file_attributes("plain").value(), attribute_archive);
    EXPECT_EQ(file_attributes("locked").value(), attribute_archive | attribute_read_only);
    EXPECT_EQ(file_attributes(resolve_path("DIR", letter_case::any).value()).value(), attribute_directory);
    EXPECT_FALSE(file_attributes("*").has_value());
    EXPECT_FALSE(file_attributes("missing").has_value());
    EXPECT_TRUE(file_exists("PLAIN", letter_case::any));
    EXPECT_TRUE(file_exists("dir", letter_case::any));
    EXPECT_FALSE(delete_file("plain"));
    EXPECT_FALSE(file_exists("plain", letter_case::any));
    EXPECT_EQ(delete_file("plain").code, ENOENT);
}

// The files opened ahead come in the list's order, each the file its path
// names (its facts and bytes its own), with none locked; one the run passes
// over is let go, one that cannot be opened says why, and a path that is
// none of the list's gives nothing, for the caller to open. More files than
// any window, so that the helpers wait for the run and go on.
TEST_F(FileServicesTest, FilesOpenedAheadComeInOrderAndUnlocked) {
    constexpr int count = 700;
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string name = "F" + std::to_string(1000 + i) + ".ZIP";
        write_file(name, std::string(static_cast<std::size_t>(i % 50 + 1), static_cast<char>('a' + i % 26)));
        paths.push_back(in_root(name));
    }
    paths.insert(paths.begin() + 10, in_root("MISSING.ZIP"));
    files_ahead ahead(paths, 8);
    for (int i = 0; i < count; ++i) {
        if (i % 7 == 3) continue;  // passed over by the run
        file_lock file = ahead.take(in_root("F" + std::to_string(1000 + i) + ".ZIP"));
        ASSERT_TRUE(file.file().is_open()) << i;
        EXPECT_FALSE(file.held());
        ASSERT_EQ(file.file().size(), static_cast<std::uint64_t>(i % 50 + 1)) << i;
        char first = 0;
        ASSERT_FALSE(file.file().read_at(0, &first, 1));
        EXPECT_EQ(first, static_cast<char>('a' + i % 26)) << i;
        // Not locked ahead: another lock is had at once, and then this one after it is let go.
        if (i % 100 == 0) {
            file_lock other = lock_file(paths[static_cast<std::size_t>(i + (i >= 10 ? 1 : 0))], lock_mode::exclusive, nullptr);
            EXPECT_TRUE(other.held());
        }
        if (i == 9) {
            file_lock missing = ahead.take(in_root("MISSING.ZIP"));
            EXPECT_FALSE(missing.file().is_open());
            EXPECT_EQ(missing.error().code, ENOENT);
        }
    }
    EXPECT_FALSE(ahead.take(in_root("OTHER.ZIP")).file().is_open());
}

TEST_F(FileServicesTest, CopiesModificationTimes) {
    write_file("a", "x");
    // In steps that every platform keeps: Windows counts time in 100 ns.
    timespec when{740000000, 123456700};
    ASSERT_TRUE(set_file_time("a", when));
    timespec read = read_file_time(resolve_path("A", letter_case::any).value()).value();
    EXPECT_EQ(read.tv_sec, when.tv_sec);
    EXPECT_EQ(read.tv_nsec, when.tv_nsec);
    EXPECT_FALSE(read_file_time("missing").has_value());
    EXPECT_FALSE(set_file_time("missing", when));
}

TEST_F(FileServicesTest, ReadsTheStartOfARegularFile) {
    write_file("start", "PK\x03\x04rest");
    EXPECT_EQ(read_file_start("start", 4), "PK\x03\x04");
    EXPECT_EQ(read_file_start("start", 100), "PK\x03\x04rest");
    EXPECT_EQ(read_file_start("missing", 4), "");
    std::filesystem::create_directory("dir");
    EXPECT_EQ(read_file_start("dir", 4), "");
}

class DirectorySearchTest : public temp_dir_test {
protected:
    std::vector<std::string> names_matching(const std::string& pattern) {
        std::vector<std::string> names;
        search_record record;
        for (bool more = find_first(pattern, record); more; more = find_next(record)) names.push_back(record.name);
        return names;
    }
};

using names = std::vector<std::string>;

TEST_F(DirectorySearchTest, YieldsMatchesInByteOrderButNotTheDirectorysOwnEntries) {
    std::filesystem::create_directory("area");
    for (const char* name : {"b.zip", "A.ZIP", "c.Zip", "readme.txt", ".x.zip"}) write_file(std::string("area/") + name, "z");
    std::filesystem::create_directory("area/OLD.ZIP");
    EXPECT_EQ(names_matching("AREA/*.ZIP"), (names{".x.zip", "A.ZIP", "OLD.ZIP", "b.zip", "c.Zip"}));
    EXPECT_EQ(names_matching("area/*.*"), (names{".x.zip", "A.ZIP", "OLD.ZIP", "b.zip", "c.Zip", "readme.txt"}));
    EXPECT_EQ(matching_names(in_root("area/*.*")), names_matching("area/*.*"));
    // "?" matched "." and "..", which the listers skip as directories: a pattern that matched nothing said nothing.
    EXPECT_EQ(names_matching("area/?"), (names{}));
    EXPECT_EQ(names_matching("area/.."), (names{}));
    write_file("area/x", "z");
    EXPECT_EQ(names_matching("area/?"), (names{"x"}));
    EXPECT_EQ(names_matching(in_root("area/README.TXT")), (names{"readme.txt"}));
    EXPECT_EQ(names_matching("area/*.arj"), (names{}));
    EXPECT_EQ(names_matching("missing/*.*"), (names{}));
}

TEST_F(DirectorySearchTest, FillsTheRecordFields) {
    write_file("game.zip", std::string(1234, 'z'));
    write_file("locked.zip", "z");
    make_read_only("locked.zip");
    std::filesystem::create_directory("dir.zip");
    search_record record;
    ASSERT_TRUE(find_first(in_root("*.zip"), record));
    EXPECT_EQ(record.name, "dir.zip");
    EXPECT_EQ(record.attribute & attribute_directory, attribute_directory);
    ASSERT_TRUE(find_next(record));
    EXPECT_EQ(record.name, "game.zip");
    EXPECT_EQ(record.size, 1234u);
    EXPECT_EQ(record.attribute, attribute_archive);
    EXPECT_EQ(record.directory, root_ + path_separator);
    ASSERT_TRUE(find_next(record));
    EXPECT_EQ(record.attribute, attribute_archive | attribute_read_only);
    EXPECT_FALSE(find_next(record));
}

TEST_F(DirectorySearchTest, NeverMeetsEntriesMadeAfterItStarted) {
    write_file("a.zip", "z");
    search_record record;
    ASSERT_TRUE(find_first("*.zip", record));
    write_file("b.zip", "z");
    EXPECT_FALSE(find_next(record));
}

}  // namespace
