// The LZD encoder: greedy LZW over a map of (prefix code, byte) to code. The
// code width follows the decoder's table, which is one entry behind the
// encoder's: the decoder adds an entry on each code after the first of a run.
#include "lzd_encoder.h"

#include <unordered_map>

#include "bit_writer.h"

namespace {

constexpr unsigned clear_code = 256;
constexpr unsigned end_code = 257;
constexpr unsigned first_free_code = 258;
constexpr int first_width = 9;
constexpr int last_width = 13;
constexpr unsigned table_size = 1u << last_width;

class lzd_writer {
public:
    explicit lzd_writer(lzd_stats& stats) : stats_(stats) {}

    void send(unsigned code) {
        out_.put(code, width_);
        if (width_ > stats_.widest) stats_.widest = width_;
        if (code == clear_code) {
            ++stats_.clears;
            width_ = first_width;
            decoder_free_ = first_free_code;
            decoder_in_run_ = false;
            return;
        }
        if (code == end_code) return;
        ++stats_.codes;
        if (!decoder_in_run_) {
            decoder_in_run_ = true;
            return;
        }
        if (code == decoder_free_) ++stats_.repeats;
        if (decoder_free_ >= table_size) return;
        ++decoder_free_;
        if (decoder_free_ >= (1u << width_) && width_ < last_width) ++width_;
    }
    std::vector<std::uint8_t>& bytes() { return out_.bytes; }

private:
    lzd_stats& stats_;
    bit_writer out_;
    int width_ = first_width;
    unsigned decoder_free_ = first_free_code;
    bool decoder_in_run_ = false;
};

}  // namespace

std::vector<std::uint8_t> lzd_encode(const std::vector<std::uint8_t>& input, lzd_stats* stats) {
    lzd_stats ignored;
    lzd_writer out(stats ? *stats : ignored);
    out.send(clear_code);
    if (!input.empty()) {
        std::unordered_map<std::uint32_t, unsigned> table;
        unsigned next_code = first_free_code;
        unsigned current = input[0];
        for (std::size_t i = 1; i < input.size(); ++i) {
            const std::uint32_t key = (current << 8) | input[i];
            auto known = table.find(key);
            if (known != table.end()) {
                current = known->second;
                continue;
            }
            out.send(current);
            if (next_code < table_size) {
                table.emplace(key, next_code++);
            } else {
                out.send(clear_code);
                table.clear();
                next_code = first_free_code;
            }
            current = input[i];
        }
        out.send(current);
    }
    out.send(end_code);
    return std::move(out.bytes());
}
