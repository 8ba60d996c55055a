// The 7z header records in turn: numbers in 7z's variable-length form, bit
// vectors, the streams info (pack streams, folders of coders, substreams)
// and the files' properties; an encoded header is decoded first.
#include "seven_zip_headers.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "byte_order.h"
#include "crc.h"
#include "description_member.h"
#include "seven_zip_format.h"

namespace seven_zip {
namespace {

using namespace format;
using formats::walk_damaged;
using formats::walk_end;
using formats::walk_ended;
using formats::walk_step;

// An encoded header is packed in a stream of its own; 7-Zip packs it once,
// a few more are taken.
constexpr int max_header_encodings = 4;
// What a packed header may take beyond the decoded bound (LZMA's worst case is a few percent).
constexpr std::uint64_t packed_header_slack = 256 * 1024;
// Bounds both the coders of a folder and the in and out streams of a coder, so the sums over a
// folder that has not failed stay at 64 * 64 = 4096 or less and cannot wrap.
constexpr std::uint64_t max_coders = 64;

// Ids are compared whole, length included, so an id of no bytes matches none of these.
// decode_header handles the first three; the fourth just marks a folder as encrypted.
const byte_vector copy_method = {0x00};
const byte_vector lzma_method = {0x03, 0x01, 0x01};
const byte_vector lzma2_method = {0x21};
const byte_vector aes_method = {0x06, 0xF1, 0x07, 0x01};

// A header's bytes read in turn. A read past the end gives 0 and marks the
// cursor failed, which the records check where they end.
class cursor {
public:
    // Keeps the pointer and copies nothing: the buffer must outlive the cursor. read_files_info
    // relies on this to lay a second cursor over one record of the same header.
    cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }
    std::size_t left() const { return size_ - at_; }
    const std::uint8_t* here() const { return data_ + at_; }

    std::uint8_t byte() {
        if (at_ >= size_) {
            failed_ = true;
            return 0;
        }
        return data_[at_++];
    }
    // Stops at the end even when asked for more, so at_ never passes size_ and left() cannot wrap
    // below zero.
    void skip(std::uint64_t count) {
        if (count > left()) failed_ = true;
        at_ += static_cast<std::size_t>(std::min<std::uint64_t>(count, left()));
    }
    // 7z's numbers: the first byte's leading 1 bits count the bytes after it
    // (the low part, little-endian); its other bits are the high part.
    std::uint64_t number() {
        // For the bytes 0x81 0x05 the top bit is set, so 0x05 becomes the low part; the next bit
        // is clear, so the rest of the first byte, 1, goes in above it: 0x105, or 261. A first
        // byte below 0x80 is the number itself, and 0xFF takes all eight bytes after it.
        const std::uint8_t first = byte();
        std::uint64_t value = 0;
        std::uint8_t mask = 0x80;
        for (int i = 0; i < 8; ++i, mask >>= 1) {
            if ((first & mask) == 0) return value | static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i);
            value |= static_cast<std::uint64_t>(byte()) << (8 * i);
        }
        return value;
    }
    std::uint32_t u32() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(byte()) << (8 * i);
        return value;
    }
    // A count of items that take at least a bit each of what is left.
    std::uint64_t count() {
        // The test against what is left comes before a caller loops or allocates by the count, so
        // a few bytes cannot ask for billions of items. A failed cursor gives 0, which leaves the
        // caller's loops empty.
        const std::uint64_t n = number();
        if (n > std::uint64_t{left()} * 8) failed_ = true;
        return failed_ ? 0 : n;
    }
    std::vector<bool> bits(std::uint64_t n) {
        std::vector<bool> out;
        // Tested before the resize, so the vector is never larger than the bytes that back it. On
        // failure the vector comes back empty, and callers that index it must check its size or
        // the cursor first.
        if (n > std::uint64_t{left()} * 8) {
            failed_ = true;
            return out;
        }
        out.resize(static_cast<std::size_t>(n));
        std::uint8_t current = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            // The highest bit comes first: 0xA0 for three items marks items 0 and 2. Bits left
            // over in the last byte are ignored.
            if (i % 8 == 0) current = byte();
            out[i] = (current & (0x80 >> (i % 8))) != 0;
        }
        return out;
    }
    // A vector of defined bits, "all defined" being one byte.
    std::vector<bool> defined(std::uint64_t n) {
        // The cap keeps a huge n from being allocated. The 8 added makes up for the flag byte just
        // read: with 2 bytes left a count of 16 passes, one byte goes to the flag, and the cap is
        // still 1 * 8 + 8 = 16. A capped vector is shorter than n, which callers take as damage.
        if (byte() != 0) return std::vector<bool>(static_cast<std::size_t>(std::min<std::uint64_t>(n, std::uint64_t{left()} * 8 + 8)), true);
        return bits(n);
    }
    // Digests: which are defined, then a CRC-32 for each defined one.
    std::vector<std::optional<std::uint32_t>> digests(std::uint64_t n) {
        const std::vector<bool> present = defined(n);
        std::vector<std::optional<std::uint32_t>> out(present.size());
        for (std::size_t i = 0; i < present.size() && !failed_; ++i) {
            if (present[i]) out[i] = u32();
        }
        // A length other than n means that the bits ran out or the cap in defined() cut them, so
        // the result can't be matched to its items.
        if (present.size() != n) failed_ = true;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// The defaults describe a simple coder, one stream in and one out; read_folder replaces them when
// the flags say that the coder is complex.
struct coder_info {
    byte_vector method;
    std::uint64_t in_streams = 1;
    std::uint64_t out_streams = 1;
    byte_vector properties;
};

// Out streams are numbered across the folder's coders in turn, and both bound_outputs and
// unpack_sizes use that numbering. The sizes and the CRC are filled in by read_unpack_info after
// all the folders have been read.
struct folder_info {
    std::vector<coder_info> coders;
    std::vector<std::uint64_t> bound_outputs;  // the out streams that bind pairs feed to other coders
    std::vector<std::uint64_t> unpack_sizes;   // one per out stream
    std::optional<std::uint32_t> crc;

    std::uint64_t out_streams() const {
        std::uint64_t total = 0;
        for (const coder_info& coder : coders) total += coder.out_streams;
        return total;
    }
    bool encrypted() const {
        return std::any_of(coders.begin(), coders.end(), [](const coder_info& coder) { return coder.method == aes_method; });
    }
    // The size of the out stream that no bind pair takes: the folder's output.
    std::uint64_t unpack_size() const {
        // With sizes {500, 800} and out stream 0 bound to another coder, the folder gives 800
        // bytes. When no stream is left unbound, or no sizes were read, the result is 0.
        for (std::size_t i = 0; i < unpack_sizes.size(); ++i) {
            if (std::find(bound_outputs.begin(), bound_outputs.end(), i) == bound_outputs.end()) return unpack_sizes[i];
        }
        return 0;
    }
};

// substreams has one count for each folder, while substream_sizes is one flat list: counts {2, 0,
// 1} go with three sizes, the first two from folder 0 and the last from folder 2. read_files_info
// walks both in step.
struct streams_info {
    std::uint64_t pack_position = 0;  // from the start header's end
    std::vector<std::uint64_t> pack_sizes;
    std::vector<folder_info> folders;
    std::vector<std::uint64_t> substreams;       // per folder
    std::vector<std::uint64_t> substream_sizes;  // every folder's in turn
};

void read_pack_info(cursor& in, streams_info& streams) {
    streams.pack_position = in.number();
    const std::uint64_t count = in.count();
    for (std::uint8_t type = in.byte(); type != property::end && !in.failed(); type = in.byte()) {
        if (type == property::size) {
            for (std::uint64_t i = 0; i < count && !in.failed(); ++i) streams.pack_sizes.push_back(in.number());
        } else if (type == property::crc) {
            // The packed streams' CRCs are not used, but they must be read to bring the cursor to
            // the next record.
            in.digests(count);
        } else {
            in.fail();
        }
    }
}

folder_info read_folder(cursor& in) {
    folder_info folder;
    const std::uint64_t coders = in.count();
    if (coders == 0 || coders > max_coders) in.fail();
    std::uint64_t in_total = 0;
    for (std::uint64_t i = 0; i < coders && !in.failed(); ++i) {
        coder_info coder;
        const std::uint8_t flags = in.byte();
        // A coder with this flag is refused, since the loop reads just one description for each
        // coder.
        if ((flags & coder_flags::alternatives) != 0) in.fail();
        const std::size_t id_size = flags & coder_flags::id_size_mask;
        if (id_size > in.left()) in.fail();
        // The min matters although fail() was called the line before: fail() only sets a mark, and
        // the copy still runs, so it must stay within the buffer by itself.
        coder.method.assign(in.here(), in.here() + std::min(id_size, in.left()));
        in.skip(id_size);
        if ((flags & coder_flags::is_complex) != 0) {
            coder.in_streams = in.number();
            coder.out_streams = in.number();
            if (coder.in_streams > max_coders || coder.out_streams > max_coders) in.fail();
        }
        if ((flags & coder_flags::has_properties) != 0) {
            const std::uint64_t size = in.count();
            coder.properties.assign(in.here(), in.here() + std::min<std::uint64_t>(size, in.left()));
            in.skip(size);
        }
        in_total += coder.in_streams;
        folder.coders.push_back(std::move(coder));
    }
    const std::uint64_t out_total = folder.out_streams();
    // Each out stream but one is bound to an in stream, so out_total - 1 in streams are needed.
    // This also keeps the subtraction for `packed` below from wrapping.
    if (out_total == 0 || in_total + 1 < out_total) in.fail();
    for (std::uint64_t i = 0; i + 1 < out_total && !in.failed(); ++i) {
        in.number();  // the in stream the pair feeds
        folder.bound_outputs.push_back(in.number());
    }
    // In streams that no pair feeds come from packed streams. Two simple coders in a chain have 2
    // in and 2 out: one pair, one packed stream, and no index is stored for it. One coder with 4
    // in and 1 out leaves 4, and then four indices follow, read just to pass them.
    const std::uint64_t packed = in.failed() ? 0 : in_total - (out_total - 1);
    if (packed > 1) {
        for (std::uint64_t i = 0; i < packed && !in.failed(); ++i) in.number();
    }
    return folder;
}

void read_unpack_info(cursor& in, streams_info& streams) {
    if (in.byte() != property::folder) in.fail();
    const std::uint64_t count = in.count();
    if (in.byte() != 0) in.fail();  // folders kept in another stream: 7-Zip never writes them
    for (std::uint64_t i = 0; i < count && !in.failed(); ++i) streams.folders.push_back(read_folder(in));
    if (in.byte() != property::coders_unpack_size) in.fail();
    // The sizes come after the last folder's description, not within each folder, so this needs a
    // second pass over the folders, in the same order.
    for (folder_info& folder : streams.folders) {
        const std::uint64_t outs = folder.out_streams();
        for (std::uint64_t i = 0; i < outs && !in.failed(); ++i) folder.unpack_sizes.push_back(in.number());
    }
    for (std::uint8_t type = in.byte(); type != property::end && !in.failed(); type = in.byte()) {
        if (type != property::crc) {
            in.fail();
            break;
        }
        // An undefined digest leaves the folder's crc empty; read_substreams_info and walk_members
        // both tell that apart from a CRC of 0.
        const std::vector<std::optional<std::uint32_t>> crcs = in.digests(streams.folders.size());
        for (std::size_t i = 0; i < crcs.size() && i < streams.folders.size(); ++i) streams.folders[i].crc = crcs[i];
    }
}

void read_substreams_info(cursor& in, streams_info& streams) {
    // Without a count record each folder holds one substream, so this default must be set before
    // the record is looked for.
    streams.substreams.assign(streams.folders.size(), 1);
    std::uint8_t type = in.byte();
    if (type == property::unpack_stream_count) {
        std::uint64_t total = 0;
        for (std::uint64_t& count : streams.substreams) {
            count = in.number();
            // Each count is capped just above the limit before it is added: one count that is too
            // large still takes the total over max_members, and huge counts can't wrap the total
            // back under it.
            total += std::min(count, max_members + 1);
        }
        if (total > max_members) in.fail();
        type = in.byte();
    }
    const bool sizes_given = type == property::size;
    for (std::size_t f = 0; f < streams.folders.size() && !in.failed(); ++f) {
        if (streams.substreams[f] == 0) continue;
        const std::uint64_t folder_size = streams.folders[f].unpack_size();
        std::uint64_t sum = 0;
        // The last substream's size is not stored but is what remains: a folder of 1000 bytes with
        // three substreams and the stored sizes 200 and 300 gives 200, 300 and 500. A folder with
        // one substream reads nothing here and takes the folder's whole size.
        for (std::uint64_t i = 0; i + 1 < streams.substreams[f] && !in.failed(); ++i) {
            // More than one substream needs the size record; without it the bytes that follow are
            // not sizes.
            if (!sizes_given) in.fail();
            const std::uint64_t size = in.number();
            // sum never exceeds folder_size, because just the capped size is added below; so this
            // subtraction and the one after the loop can't wrap.
            if (size > folder_size - sum) in.fail();
            sum += std::min(size, folder_size - sum);
            streams.substream_sizes.push_back(size);
        }
        streams.substream_sizes.push_back(folder_size - sum);
    }
    // `type` still holds the size id here, so the next one is fetched only if that record was
    // there. Otherwise `type` is already the id to test.
    if (sizes_given) type = in.byte();
    if (type == property::crc) {
        std::uint64_t unknown = 0;
        for (std::size_t f = 0; f < streams.folders.size(); ++f) {
            // A folder's own CRC serves for its single substream, which is then left out of the
            // digests. Three folders with one substream and a CRC, three substreams, and one
            // substream without a CRC give 0 + 3 + 1 = 4 digests. A wrong count would put the
            // cursor out of step with the end id.
            if (streams.substreams[f] != 1 || !streams.folders[f].crc) unknown += streams.substreams[f];
        }
        in.digests(unknown);
        type = in.byte();
    }
    if (type != property::end) in.fail();
}

streams_info read_streams_info(cursor& in) {
    streams_info streams;
    bool substreams_read = false;
    for (std::uint8_t type = in.byte(); type != property::end && !in.failed(); type = in.byte()) {
        if (type == property::pack_info) {
            read_pack_info(in, streams);
        } else if (type == property::unpack_info) {
            read_unpack_info(in, streams);
        } else if (type == property::substreams_info) {
            read_substreams_info(in, streams);
            substreams_read = true;
        } else {
            in.fail();
        }
    }
    // Gives the same result as a substreams record that holds nothing but its end, so
    // read_files_info need not know whether there was one.
    if (!substreams_read) {
        streams.substreams.assign(streams.folders.size(), 1);
        for (const folder_info& folder : streams.folders) streams.substream_sizes.push_back(folder.unpack_size());
    }
    return streams;
}

// One member's name, UTF-16 up to its zero, as the test of the description's name needs it:
// ASCII kept, any other character made one that no name of FILE_ID.DIZ holds.
std::string narrow_name(cursor& names) {
    std::string name;
    for (;;) {
        const std::uint8_t low = names.byte();
        // Both bytes are joined before the test, so U+0141, stored as 0x41 0x01, becomes '\x01'
        // and not 'A'. Past the end the bytes read as 0, which ends the loop; the caller then
        // finds the cursor failed.
        const std::uint16_t unit = static_cast<std::uint16_t>(low | names.byte() << 8);
        if (unit == 0 || names.failed()) return name;
        name += unit < 0x80 ? static_cast<char>(unit) : '\x01';
    }
}

bool is_directory(std::uint32_t attributes) {
    // Either sign is enough: 0x41ED0000, Unix mode 040755 in the high half, is a directory, and so
    // is 0x10 alone.
    return ((attributes >> attribute::unix_mode_shift) & attribute::unix_type_mask) == attribute::unix_directory || (attributes & attribute::directory) != 0;
}

// Only the Unix mode can tell a link: 0xA1FF0000 holds mode 0120777 and is one, while attributes
// with an empty high half never are.
bool is_link(std::uint32_t attributes) { return ((attributes >> attribute::unix_mode_shift) & attribute::unix_type_mask) == attribute::unix_link; }

// The files' properties, and from them and the main streams the walk's findings.
formats::walk_result read_files_info(cursor& in, const streams_info& streams, const formats::member_visitor<member>& visit,
                                     header_facts& facts) {
    // Read with number() rather than count(), so that a count over the limit gets its own message
    // before the one for damage. Both tests come before the vectors below are sized by it.
    const std::uint64_t count = in.number();
    if (count > max_members) return walk_damaged(formats::too_many_members_text);
    if (count > std::uint64_t{in.left()} * 8) return walk_damaged(formats::archive_damaged_text);
    const std::size_t files = static_cast<std::size_t>(count);
    std::vector<bool> empty_stream(files, false);
    std::vector<bool> empty_file;
    std::vector<bool> named_as_description(files, false);
    std::vector<bool> attributes_defined(files, false);
    std::vector<std::uint32_t> attributes(files, 0);
    for (std::uint8_t type = in.byte(); type != property::end && !in.failed(); type = in.byte()) {
        const std::uint64_t size = in.number();
        if (size > in.left()) return walk_damaged(formats::archive_damaged_text);
        // Each property gets a cursor over just its own bytes, and `in` moves past them at once. A
        // property cannot read into the next one, and ids not handled here are passed over by
        // their size.
        cursor record(in.here(), static_cast<std::size_t>(size));
        in.skip(size);
        if (type == property::empty_stream) {
            empty_stream = record.bits(count);
        } else if (type == property::empty_file) {
            // Holds one bit for each member without data, not for each member, so its length comes
            // from the empty_stream bits read before it. With 5 members of which 2 have no data, 2
            // bits are read.
            empty_file = record.bits(static_cast<std::uint64_t>(std::count(empty_stream.begin(), empty_stream.end(), true)));
        } else if (type == property::name) {
            // A byte other than 0 says that the names are not in this record, so the walk cannot
            // tell which member is the description and ends there.
            if (record.byte() != 0) return walk_damaged(formats::names_kept_apart_text);
            for (std::size_t i = 0; i < files && !record.failed(); ++i) named_as_description[i] = is_description_name(narrow_name(record));
        } else if (type == property::attributes) {
            attributes_defined = record.defined(count);
            if (record.byte() != 0) return walk_damaged(formats::attributes_kept_apart_text);
            for (std::size_t i = 0; i < files && i < attributes_defined.size(); ++i) {
                if (attributes_defined[i]) attributes[i] = record.u32();
            }
        }
        // The loop over the members indexes these two vectors up to `files`, so a vector that came
        // back short must end the walk here.
        if (record.failed() || empty_stream.size() != files || attributes_defined.size() != files) {
            return walk_damaged(formats::archive_damaged_text);
        }
    }
    if (in.failed()) return walk_damaged(formats::archive_damaged_text);

    // Set before the first visit, so a visitor can already use the facts while it is called.
    facts.members = count;
    std::size_t stream = 0;
    std::size_t empty = 0;
    std::size_t folder = 0;
    std::uint64_t left_in_folder = streams.substreams.empty() ? 0 : streams.substreams[0];
    for (std::size_t i = 0; i < files; ++i) {
        std::uint64_t size = 0;
        bool in_encrypted_folder = false;
        const bool has_stream = !empty_stream[i];
        if (has_stream) {
            // Moves to the next folder that still has a substream, passing those with none. With
            // counts {2, 0, 1} the third member with data leaves folder 0, skips folder 1 and
            // lands in folder 2.
            while (folder < streams.substreams.size() && left_in_folder == 0) {
                if (++folder < streams.substreams.size()) left_in_folder = streams.substreams[folder];
            }
            // More members with data than substreams is damage. It shows only when that member is
            // reached, so earlier members have already been given to the visitor.
            if (stream >= streams.substream_sizes.size() || folder >= streams.folders.size()) return walk_damaged(formats::archive_damaged_text);
            size = streams.substream_sizes[stream++];
            --left_in_folder;
            in_encrypted_folder = streams.folders[folder].encrypted();
        }
        // A member without data that is no empty file is a directory.
        const bool empty_directory = !has_stream && !(empty < empty_file.size() && empty_file[empty]);
        // Counts the members without data so far, which is the index into empty_file; it must move
        // only after the line above has used it.
        if (!has_stream) ++empty;
        const bool directory = empty_directory || (attributes_defined[i] && is_directory(attributes[i]));
        const bool link = attributes_defined[i] && is_link(attributes[i]);
        if (visit(member{i, named_as_description[i], directory, link, size, in_encrypted_folder}) == walk_step::stop) {
            return walk_ended(walk_end::stopped);
        }
    }
    return walk_ended(walk_end::complete);
}

// lzma_properties_decode allocates the options with malloc when it is given no allocator, and the
// caller has to free them; the owner does so on each way out of decode_header.
struct lzma_options_owner {
    void* options = nullptr;
    ~lzma_options_owner() { std::free(options); }
};

// The packed header, `size` bytes once decoded by its folder's one coder.
std::optional<byte_vector> decode_header(const coder_info& coder, const byte_vector& packed, std::uint64_t size) {
    // The caller has already held `size` to max_header_size, so this allocation is bounded and the
    // cast to 32 bits for the dictionary loses nothing.
    byte_vector out(static_cast<std::size_t>(size));
    if (coder.method == copy_method) {
        if (packed.size() < out.size()) return std::nullopt;
        std::copy(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(out.size()), out.begin());
        return out;
    }
    // The caller lets only the three known methods through, so what is not LZMA here is LZMA2. The
    // second entry ends the list, as liblzma requires.
    lzma_filter filters[2] = {{coder.method == lzma_method ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, coder.properties.data(), coder.properties.size()) != LZMA_OK) return std::nullopt;
    lzma_options_owner owner{filters[0].options};
    // The decoder looks back no further than it has given: a dictionary of the header's size is enough.
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // A 100-byte header gets LZMA_DICT_SIZE_MIN; a 1 MiB header that names a 64 MiB dictionary
    // gets 1 MiB. The memory then follows the bounded header size and not what the archive asks
    // for, and it never exceeds the larger of the named size and the minimum.
    options->dict_size = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(size), LZMA_DICT_SIZE_MIN, std::max(options->dict_size, LZMA_DICT_SIZE_MIN));
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) return std::nullopt;
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret status = LZMA_OK;
    while (stream.avail_out > 0 && status == LZMA_OK) {
        const std::size_t before = stream.avail_in + stream.avail_out;
        status = lzma_code(&stream, LZMA_FINISH);
        // A call that neither took input nor gave output will not do better the next time, so
        // packed data that ends early leaves the loop here.
        if (status == LZMA_OK && stream.avail_in + stream.avail_out == before) break;
    }
    // LZMA_OK counts as well, since a raw LZMA stream need not have an end marker: full output is
    // what shows that the header is whole.
    const bool whole = stream.avail_out == 0 && (status == LZMA_OK || status == LZMA_STREAM_END);
    lzma_end(&stream);
    if (!whole) return std::nullopt;
    return out;
}

// The header proper, decoded: the main streams and the files' properties.
formats::walk_result read_header(const byte_vector& header, const formats::member_visitor<member>& visit, header_facts& facts) {
    // Starts after the id byte, which walk_members has already found to be property::header; the
    // header therefore holds at least one byte.
    cursor in(header.data() + 1, header.size() - 1);
    std::uint8_t type = in.byte();
    if (type == property::archive_properties) {
        // Each archive property is an id, a size and that many bytes; none is used, so they are
        // skipped up to the end id.
        for (std::uint8_t kind = in.byte(); kind != property::end && !in.failed(); kind = in.byte()) in.skip(in.number());
        type = in.byte();
    }
    if (type == property::additional_streams) {
        // The result is dropped: the call is made to move the cursor to the record that follows.
        read_streams_info(in);
        type = in.byte();
    }
    streams_info main;
    if (type == property::main_streams) {
        main = read_streams_info(in);
        type = in.byte();
    }
    if (in.failed()) return walk_damaged(formats::archive_damaged_text);
    // A header that ends without a files record lists no members, which is a complete walk and not
    // damage. The facts then keep the values they had.
    if (type == property::end) return walk_ended(walk_end::complete);
    if (type != property::files_info) return walk_damaged(formats::archive_damaged_text);
    facts.header_size = header.size();
    return read_files_info(in, main, visit, facts);
}

}  // namespace

formats::walk_result walk_members(const formats::byte_source& bytes, std::uint64_t signature_offset,
                                  const formats::member_visitor<member>& visit, header_facts* facts) {
    header_facts ignored;
    header_facts& found = facts != nullptr ? *facts : ignored;
    const std::optional<byte_vector> start = formats::read_bytes(bytes, signature_offset, start_header::size);
    if (!start) return walk_damaged(formats::archive_truncated_text);
    const std::uint64_t base = signature_offset + start_header::size;
    const std::uint64_t next_offset = codec::le64(start->data() + start_header::next_offset);
    const std::uint64_t next_size = codec::le64(start->data() + start_header::next_size);
    if (next_size > max_header_size) return walk_damaged(formats::header_too_large_text);
    // next_offset is tested first, and the min keeps the subtraction from wrapping when the header
    // would start past the end. With 1000 bytes, a base of 32 and an offset of 900, a size of 68
    // just fits and 69 is refused.
    if (next_offset > bytes.size() || next_size > bytes.size() - std::min(bytes.size(), base + next_offset)) {
        return walk_damaged(formats::archive_truncated_text);
    }
    if (next_size == 0) return walk_ended(walk_end::complete);  // an archive of no member
    std::optional<byte_vector> header = formats::read_bytes(bytes, base + next_offset, next_size);
    if (!header) return walk_damaged(formats::archive_truncated_text);
    if (codec::crc32_of(header->data(), header->size()) != codec::le32(start->data() + start_header::next_crc)) {
        return walk_damaged(formats::header_crc_text);
    }
    // Each turn either finds the plain header and leaves, or replaces `header` with its decoded
    // form and looks again. An archive with a once-packed header decodes in the first turn and
    // leaves in the second; a fifth encoding is refused.
    for (int encodings = 0;; ++encodings) {
        cursor in(header->data(), header->size());
        const std::uint8_t type = in.byte();
        if (type == property::header) break;
        if (type != property::encoded_header || encodings == max_header_encodings) return walk_damaged(formats::archive_damaged_text);
        const streams_info packing = read_streams_info(in);
        // The failed() test must come before the folder is used: read_folder fails on a folder
        // without coders, so past this line coders.front() exists.
        if (in.failed() || packing.folders.size() != 1 || packing.pack_sizes.empty()) return walk_damaged(formats::archive_damaged_text);
        const folder_info& folder = packing.folders.front();
        // Asked before the coders are counted, so that an encrypted header is reported as
        // encrypted and not as packed by an unsupported method.
        if (folder.encrypted()) return walk_damaged(formats::encrypted_names);
        const coder_info& coder = folder.coders.front();
        if (folder.coders.size() != 1 || (coder.method != copy_method && coder.method != lzma_method && coder.method != lzma2_method)) {
            return walk_damaged(formats::header_method_unsupported_text);
        }
        const std::uint64_t size = folder.unpack_size();
        // Both sizes come from the archive and are tested before either buffer is allocated.
        if (size > max_header_size || packing.pack_sizes.front() > max_header_size + packed_header_slack) {
            return walk_damaged(formats::header_too_large_text);
        }
        if (packing.pack_position > bytes.size()) return walk_damaged(formats::archive_truncated_text);
        const std::optional<byte_vector> packed = formats::read_bytes(bytes, base + packing.pack_position, packing.pack_sizes.front());
        if (!packed) return walk_damaged(formats::archive_truncated_text);
        std::optional<byte_vector> decoded = decode_header(coder, *packed, size);
        // The folder's CRC may be absent; then a decoding that gives the full size is accepted. A
        // failed decoding and a wrong CRC get the same message.
        if (!decoded || (folder.crc && codec::crc32_of(decoded->data(), decoded->size()) != *folder.crc)) {
            return walk_damaged(formats::header_crc_text);
        }
        // The cursor points into the old header, so nothing may be read from it after this; the
        // next turn makes a new one.
        header = std::move(decoded);
    }
    return read_header(*header, visit, found);
}

}  // namespace seven_zip
