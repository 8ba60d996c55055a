// LZD: each code after the first of a run adds the previous code's string
// and the first byte of its own to the table; the width grows by a bit when
// the next free code reaches the width's top, up to 13 bits.
#include "zoo_lzd.h"

#include <memory>
#include <vector>

#include "bit_reader.h"

namespace zoo {
namespace {

constexpr unsigned clear_code = 256;
constexpr unsigned end_code = 257;
constexpr unsigned first_free_code = 258;
constexpr int first_width = 9;
constexpr int last_width = 13;
constexpr unsigned table_size = 1u << last_width;

struct lzd_table {
    std::uint16_t prefix[table_size];
    std::uint8_t suffix[table_size];
};

class lzd_state {
public:
    lzd_state() : table_(std::make_unique<lzd_table>()) { stack_.reserve(table_size); }

    void clear() {
        width_ = first_width;
        free_code_ = first_free_code;
        has_previous_ = false;
    }
    int width() const { return width_; }

    // Appends the string of `code` to `out`; false when the code is none yet
    // or the string would take `out` past `limit` (then `too_large` is set).
    bool append(unsigned code, byte_vector& out, std::size_t limit, bool& too_large) {
        if (!has_previous_) {
            if (code >= clear_code) return false;
            return start_run(code, out, limit, too_large);
        }
        if (code > free_code_ || (code >= clear_code && code < first_free_code)) return false;
        stack_.clear();
        unsigned walk = code;
        if (code == free_code_) {
            stack_.push_back(previous_first_);
            walk = previous_;
        }
        while (walk >= first_free_code) {
            stack_.push_back(table_->suffix[walk]);
            walk = table_->prefix[walk];
        }
        stack_.push_back(static_cast<std::uint8_t>(walk));
        if (out.size() + stack_.size() > limit) {
            too_large = true;
            return false;
        }
        out.insert(out.end(), stack_.rbegin(), stack_.rend());
        add(static_cast<std::uint8_t>(walk));
        previous_ = code;
        previous_first_ = static_cast<std::uint8_t>(walk);
        return true;
    }

private:
    bool start_run(unsigned literal, byte_vector& out, std::size_t limit, bool& too_large) {
        if (out.size() + 1 > limit) {
            too_large = true;
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(literal));
        has_previous_ = true;
        previous_ = literal;
        previous_first_ = static_cast<std::uint8_t>(literal);
        return true;
    }

    // The previous string and `first`, the first byte of the current one.
    void add(std::uint8_t first) {
        if (free_code_ >= table_size) return;
        table_->prefix[free_code_] = static_cast<std::uint16_t>(previous_);
        table_->suffix[free_code_] = first;
        ++free_code_;
        if (free_code_ >= (1u << width_) && width_ < last_width) ++width_;
    }

    std::unique_ptr<lzd_table> table_;
    std::vector<std::uint8_t> stack_;
    int width_ = first_width;
    unsigned free_code_ = first_free_code;
    bool has_previous_ = false;
    unsigned previous_ = 0;
    std::uint8_t previous_first_ = 0;
};

}  // namespace

codec::decode_result decode_lzd(const std::uint8_t* data, std::size_t length, std::size_t limit) {
    codec::decode_result result;
    result.status = codec::decode_status::damaged;  // until the end code is read
    codec::lsb_bit_reader in(data, length);
    lzd_state state;
    for (;;) {
        std::optional<unsigned> code = in.bits(state.width());
        if (!code) return result;
        if (*code == end_code) break;
        if (*code == clear_code) {
            state.clear();
            continue;
        }
        bool too_large = false;
        if (!state.append(*code, result.bytes, limit, too_large)) {
            if (too_large) result.status = codec::decode_status::too_large;
            return result;
        }
    }
    result.status = codec::decode_status::ok;
    return result;
}

}  // namespace zoo
