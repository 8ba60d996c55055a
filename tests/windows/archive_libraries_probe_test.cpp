// Proves the Windows build's libarchive and liblhasa: one member of each 7z,
// RAR 4, RAR 5 and CAB case read from memory by libarchive, of each LHA case
// by liblhasa, and compared with what make_probe_archives.sh made or had unar read.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <lhasa.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <ostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// Where a case's archive is: made by make_probe_archives.sh, or among the
// real archives. Both are Z: paths (set by tests/windows/CMakeLists.txt).
enum class origin { made, real };

const std::size_t read_block_size = 16384;

std::string made_path(const std::string& name) { return std::string(ZTOOLS_PROBE_ARCHIVES) + "/" + name; }

std::string archive_path(origin where, const std::string& name)
{
    return where == origin::made ? made_path(name) : std::string(ZTOOLS_REALDATA_FORMATS) + "/" + name;
}

// A made archive holds member.bin; a real one's member is as unar read it,
// in reference/ARCHIVE/ (opened without regard to case, as Windows does).
std::string expected_path(origin where, const std::string& archive, const std::string& member)
{
    if (where == origin::made)
        return made_path("member.bin");
    return made_path("reference/" + archive.substr(archive.rfind('/') + 1) + "/" + member);
}

std::optional<bytes> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a reader made of one member: its bytes and how the archive was read,
// or the reason it could not.
struct member_read {
    bool found = false;
    bytes data;
    int format = 0;
    std::string method;
    std::string error;
};

using archive_handle = std::unique_ptr<archive, decltype(&archive_read_free)>;

// The readers that the programs use, and no others.
archive_handle libarchive_reader()
{
    archive_handle reader(archive_read_new(), archive_read_free);
    archive_read_support_format_7zip(reader.get());
    archive_read_support_format_cab(reader.get());
    archive_read_support_format_rar(reader.get());
    archive_read_support_format_rar5(reader.get());
    return reader;
}

bool libarchive_read_data(archive* reader, member_read& result)
{
    unsigned char block[read_block_size];
    for (;;) {
        const la_ssize_t count = archive_read_data(reader, block, sizeof block);
        if (count < 0) {
            result.error = archive_error_string(reader);
            return false;
        }
        if (count == 0)
            return true;
        result.data.insert(result.data.end(), block, block + count);
    }
}

member_read libarchive_read_member(const bytes& archive_bytes, const std::string& member)
{
    member_read result;
    archive_handle reader = libarchive_reader();
    if (archive_read_open_memory(reader.get(), archive_bytes.data(), archive_bytes.size()) != ARCHIVE_OK) {
        result.error = archive_error_string(reader.get());
        return result;
    }
    archive_entry* entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        if (member != archive_entry_pathname(entry))
            continue;
        result.found = true;
        result.format = archive_format(reader.get());
        libarchive_read_data(reader.get(), result);
        return result;
    }
    if (status != ARCHIVE_EOF)
        result.error = archive_error_string(reader.get());
    return result;
}

// liblhasa reads through callbacks: these hand it the archive in memory.
struct memory_source {
    const bytes* data;
    std::size_t position;
};

int memory_source_read(void* handle, void* buffer, size_t length)
{
    memory_source& source = *static_cast<memory_source*>(handle);
    const std::size_t count = std::min(length, source.data->size() - source.position);
    std::memcpy(buffer, source.data->data() + source.position, count);
    source.position += count;
    return static_cast<int>(count);
}

const LHAInputStreamType memory_source_type = {memory_source_read, nullptr, nullptr};

void lhasa_read_data(LHAReader* reader, std::size_t length, member_read& result)
{
    unsigned char block[read_block_size];
    std::size_t count;
    while ((count = lha_reader_read(reader, block, sizeof block)) > 0)
        result.data.insert(result.data.end(), block, block + count);
    if (result.data.size() != length)
        result.error = "read " + std::to_string(result.data.size()) + " bytes of " + std::to_string(length);
}

member_read lhasa_read_member(const bytes& archive_bytes, const std::string& member)
{
    member_read result;
    memory_source source = {&archive_bytes, 0};
    std::unique_ptr<LHAInputStream, decltype(&lha_input_stream_free)> stream(
        lha_input_stream_new(&memory_source_type, &source), lha_input_stream_free);
    std::unique_ptr<LHAReader, decltype(&lha_reader_free)> reader(lha_reader_new(stream.get()), lha_reader_free);
    if (!stream || !reader) {
        result.error = "no reader";
        return result;
    }
    while (LHAFileHeader* header = lha_reader_next_file(reader.get())) {
        if (header->path != nullptr || header->filename == nullptr || member != header->filename)
            continue;
        result.found = true;
        result.method = header->compress_method;
        lhasa_read_data(reader.get(), header->length, result);
        return result;
    }
    return result;
}

// One member of one archive, and what its reader must say of it.
struct archive_case {
    const char* name;
    origin where;
    const char* archive;
    const char* member;
    int format;          // libarchive's archive_format()
    const char* method;  // liblhasa's compress_method
};

std::string case_name(const testing::TestParamInfo<archive_case>& info) { return info.param.name; }

// Lists a case by its archive and member.
void PrintTo(const archive_case& c, std::ostream* out) { *out << c.archive << ' ' << c.member; }

// The archive and the expected member of a case, or the reason to skip it.
struct case_files {
    bytes archive;
    bytes expected;
    std::string missing;
};

case_files load(const archive_case& c)
{
    case_files files;
    const std::string archive = archive_path(c.where, c.archive);
    const std::string expected = expected_path(c.where, c.archive, c.member);
    std::optional<bytes> archive_bytes = read_file(archive);
    std::optional<bytes> expected_bytes = read_file(expected);
    if (!archive_bytes)
        files.missing = archive + " (made by make_probe_archives.sh when its maker is installed)";
    else if (!expected_bytes)
        files.missing = expected + " (extracted by make_probe_archives.sh when unar is installed)";
    else {
        files.archive = std::move(*archive_bytes);
        files.expected = std::move(*expected_bytes);
    }
    return files;
}

const archive_case libarchive_cases[] = {
    {"sevenzip_copy", origin::made, "7z/copy.7z", "member.bin", ARCHIVE_FORMAT_7ZIP, nullptr},
    {"sevenzip_lzma", origin::made, "7z/lzma.7z", "member.bin", ARCHIVE_FORMAT_7ZIP, nullptr},
    {"sevenzip_lzma2", origin::made, "7z/lzma2.7z", "member.bin", ARCHIVE_FORMAT_7ZIP, nullptr},
    {"sevenzip_ppmd", origin::made, "7z/ppmd.7z", "member.bin", ARCHIVE_FORMAT_7ZIP, nullptr},
    {"sevenzip_bzip2", origin::made, "7z/bzip2.7z", "member.bin", ARCHIVE_FORMAT_7ZIP, nullptr},
    {"sevenzip_deflate", origin::made, "7z/deflate.7z", "member.bin", ARCHIVE_FORMAT_7ZIP, nullptr},
    {"sevenzip_bcj_lzma", origin::made, "7z/bcj.7z", "member.bin", ARCHIVE_FORMAT_7ZIP, nullptr},
    {"sevenzip_bcj2_lzma", origin::made, "7z/bcj2.7z", "member.bin", ARCHIVE_FORMAT_7ZIP, nullptr},
    {"cab_stored", origin::made, "cab/stored.cab", "member.bin", ARCHIVE_FORMAT_CAB, nullptr},
    {"cab_mszip", origin::made, "cab/mszip.cab", "member.bin", ARCHIVE_FORMAT_CAB, nullptr},
    {"rar4_normal", origin::real, "rar/rar_compress_normal.rar", "LibarchiveAddingTest.html", ARCHIVE_FORMAT_RAR,
     nullptr},
    {"rar4_best_later_member", origin::real, "rar/rar_compress_best.rar", "testdir/LibarchiveAddingTest.html",
     ARCHIVE_FORMAT_RAR, nullptr},
    {"rar4_x86_filter", origin::real, "rar/rar_filter.rar", "bsdcat.exe", ARCHIVE_FORMAT_RAR, nullptr},
    {"rar5", origin::real, "rar/rar5_compressed.rar", "test.bin", ARCHIVE_FORMAT_RAR_V5, nullptr},
    {"rar5_later_member", origin::real, "rar/rar5_multiple_files.rar", "test3.bin", ARCHIVE_FORMAT_RAR_V5, nullptr},
};

const archive_case lhasa_cases[] = {
    {"lh1_lharc113", origin::real, "lha/lharc113_lh1.lzh", "gpl-2", 0, "-lh1-"},
    {"lh1_bbs_upload_second_member", origin::real, "bbs-cd/ENTERPRS_CPM_UTILS_A_6502DASM.LZH", "dasm6502.mac", 0,
     "-lh1-"},
    {"lh5_lha213", origin::real, "lha/lha213_lh5.lzh", "gpl-2", 0, "-lh5-"},
    {"lh5_jlha", origin::made, "lha/lh5.lzh", "member.bin", 0, "-lh5-"},
    {"lh7_jlha", origin::made, "lha/lh7.lzh", "member.bin", 0, "-lh7-"},
};

class libarchive_probe : public testing::TestWithParam<archive_case> {};
class lhasa_probe : public testing::TestWithParam<archive_case> {};

TEST_P(libarchive_probe, reads_the_member_from_memory)
{
    const archive_case& c = GetParam();
    const case_files files = load(c);
    if (!files.missing.empty())
        GTEST_SKIP() << "no " << files.missing;
    const member_read read = libarchive_read_member(files.archive, c.member);
    ASSERT_TRUE(read.found) << c.member << " not found: " << read.error;
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.format, c.format);
    EXPECT_TRUE(read.data == files.expected) << read.data.size() << " bytes read, " << files.expected.size()
                                             << " expected";
}

TEST_P(lhasa_probe, reads_the_member_from_memory)
{
    const archive_case& c = GetParam();
    const case_files files = load(c);
    if (!files.missing.empty())
        GTEST_SKIP() << "no " << files.missing;
    const member_read read = lhasa_read_member(files.archive, c.member);
    ASSERT_TRUE(read.found) << c.member << " not found";
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.method, c.method);
    EXPECT_TRUE(read.data == files.expected) << read.data.size() << " bytes read, " << files.expected.size()
                                             << " expected";
}

INSTANTIATE_TEST_SUITE_P(formats, libarchive_probe, testing::ValuesIn(libarchive_cases), case_name);
INSTANTIATE_TEST_SUITE_P(formats, lhasa_probe, testing::ValuesIn(lhasa_cases), case_name);

}  // namespace
