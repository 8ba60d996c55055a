// Proves the Windows cross build: zlib, libbz2 and liblzma linked in
// statically, each round-tripping a buffer, and the C++ threads that only the
// -posix mingw compilers provide.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// Text-like data that compresses, with a pseudo-random tail that does not.
bytes sample(std::size_t size)
{
    bytes data(size);
    std::uint32_t state = 2463534242u;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        data[i] = i < size * 3 / 4 ? static_cast<unsigned char>("FILE_ID.DIZ "[i % 12]) : state & 0xff;
    }
    return data;
}

bool zlib_compress(const bytes& in, bytes& out)
{
    uLongf size = compressBound(in.size());
    out.resize(size);
    if (compress2(out.data(), &size, in.data(), in.size(), 9) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

bool zlib_expand(const bytes& in, bytes& out)
{
    uLongf size = out.size();
    return uncompress(out.data(), &size, in.data(), in.size()) == Z_OK && size == out.size();
}

bool bzip2_compress(const bytes& in, bytes& out)
{
    unsigned int size = in.size() + in.size() / 100 + 600;
    out.resize(size);
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                 const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                                 in.size(), 9, 0, 0) != BZ_OK)
        return false;
    out.resize(size);
    return true;
}

bool bzip2_expand(const bytes& in, bytes& out)
{
    unsigned int size = out.size();
    return BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(out.data()), &size,
                                      const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                                      in.size(), 0, 0) == BZ_OK &&
           size == out.size();
}

bool xz_compress(const bytes& in, bytes& out)
{
    out.resize(lzma_stream_buffer_bound(in.size()));
    std::size_t size = 0;
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, in.data(), in.size(), out.data(), &size,
                                out.size()) != LZMA_OK)
        return false;
    out.resize(size);
    return true;
}

bool xz_expand(const bytes& in, bytes& out)
{
    std::uint64_t memory_limit = UINT64_MAX;
    std::size_t in_position = 0, out_position = 0;
    return lzma_stream_buffer_decode(&memory_limit, 0, nullptr, in.data(), &in_position, in.size(), out.data(),
                                     &out_position, out.size()) == LZMA_OK &&
           out_position == out.size();
}

struct codec {
    const char* name;
    bool (*compress)(const bytes&, bytes&);
    bool (*expand)(const bytes&, bytes&);
};

const codec codecs[] = {
    {"zlib", zlib_compress, zlib_expand},
    {"bzip2", bzip2_compress, bzip2_expand},
    {"xz", xz_compress, xz_expand},
};

TEST(toolchain_probe, each_library_round_trips_a_buffer)
{
    const bytes original = sample(200000);
    for (const codec& c : codecs) {
        SCOPED_TRACE(c.name);
        bytes packed, unpacked(original.size());
        ASSERT_TRUE(c.compress(original, packed));
        EXPECT_LT(packed.size(), original.size() / 2);
        ASSERT_TRUE(c.expand(packed, unpacked));
        EXPECT_EQ(unpacked, original);
    }
}

TEST(toolchain_probe, threads_and_mutexes_work)
{
    std::mutex lock;
    int rounds = 0;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] {
            bytes packed, unpacked(1000);
            const bool ok = zlib_compress(sample(1000), packed) && zlib_expand(packed, unpacked);
            std::lock_guard<std::mutex> hold(lock);
            rounds += ok;
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(rounds, 4);
}

}  // namespace
