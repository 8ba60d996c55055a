// Shrink encoder: LZW with 9 to 13 bit codes. It raises the code width with
// 256,1 just before a code that needs it, and clears the leaves of the code
// tree with 256,2 when no code is free (or after `clear_every` new codes).
// Freed codes are reused lowest first, as the decoder reuses them.
#include <array>
#include <unordered_map>

#include "bit_writer.h"
#include "legacy_encoders.h"

namespace {

constexpr unsigned table_size = 8192;
constexpr unsigned control = 256;
constexpr unsigned first_new = 257;
constexpr int unused = -1;
constexpr int root = -2;  // the parent of the 256 single bytes

class shrink_encoder {
public:
    shrink_encoder(const shrink_options& options, shrink_stats& stats) : options_(options), stats_(stats) {
        parent_.fill(unused);
        for (unsigned code = 0; code < 256; ++code) parent_[code] = root;
    }

    byte_string encode(const byte_string& input) {
        if (input.empty()) return {};
        unsigned string = input[0];
        for (std::size_t at = 1; at < input.size(); ++at) {
            auto known = child_.find(key(string, input[at]));
            if (known != child_.end()) {
                string = known->second;
                continue;
            }
            send(string);
            add(string, input[at]);
            string = input[at];
        }
        send(string);
        return out_.bytes;
    }

private:
    static unsigned key(unsigned prefix, std::uint8_t suffix) { return prefix << 8 | suffix; }

    void send(unsigned code) {
        while (code >= (1u << bits_)) {
            send_control(1);
            ++bits_;
            ++stats_.width_raises;
        }
        out_.put(code, bits_);
        ++stats_.codes;
        if (code == pending_) ++stats_.unknown_codes;
        if (code >= first_new && was_freed_[code]) ++stats_.reused_codes;
        if (code >= first_new && is_orphan_[code]) ++stats_.adopted_sent;
        if (static_cast<unsigned>(bits_) > stats_.widest) stats_.widest = static_cast<unsigned>(bits_);
    }

    void send_control(unsigned command) {
        out_.put(control, bits_);
        out_.put(command, bits_);
    }

    // The decoder defines this code when it reads the next one, as the
    // string just sent followed by the first byte of the next.
    void add(unsigned prefix, std::uint8_t suffix) {
        if (next_ >= table_size || (options_.clear_every != 0 && since_clear_ >= options_.clear_every)) {
            partial_clear();
        }
        if (next_ >= table_size) return;  // every code a prefix: no new code (does not happen in practice)
        const unsigned code = next_;
        // A prefix freed by the clear leaves an orphan. Until the prefix's
        // slot is reused no string reaches it; after, it stands for the new
        // string there and its own byte. Unless asked, orphans are not sent.
        const bool orphan = prefix >= first_new && parent_[prefix] == unused;
        parent_[code] = static_cast<int>(prefix);
        suffix_[code] = suffix;
        is_orphan_[code] = orphan;
        if (orphan) ++stats_.orphans;
        if (!orphan || (options_.send_adopted_orphans && code != prefix)) child_[key(prefix, suffix)] = code;
        pending_ = code;
        last_assigned_ = code;
        ++since_clear_;
        next_ = next_free(code + 1);
    }

    void partial_clear() {
        send_control(2);
        ++stats_.partial_clears;
        const std::vector<bool> freed = leaves(table_size - 1);
        if (freed != leaves(last_assigned_)) ++stats_.bounded_clear_differs;
        for (unsigned code = first_new; code < table_size; ++code) {
            if (!freed[code]) continue;
            auto entry = child_.find(key(static_cast<unsigned>(parent_[code]), suffix_[code]));
            if (entry != child_.end() && entry->second == code) child_.erase(entry);
            parent_[code] = unused;
            was_freed_[code] = true;
        }
        next_ = next_free(first_new);
        last_assigned_ = control;
        since_clear_ = 0;
    }

    // The codes from 257 to `last` that are in use and no prefix of another
    // code in that range.
    std::vector<bool> leaves(unsigned last) const {
        std::vector<bool> has_child(table_size), leaf(table_size);
        for (unsigned code = first_new; code <= last; ++code) {
            if (parent_[code] >= 0) has_child[static_cast<unsigned>(parent_[code])] = true;
        }
        for (unsigned code = first_new; code <= last; ++code) leaf[code] = parent_[code] != unused && !has_child[code];
        return leaf;
    }

    unsigned next_free(unsigned from) const {
        while (from < table_size && parent_[from] != unused) ++from;
        return from;
    }

    const shrink_options& options_;
    shrink_stats& stats_;
    bit_writer out_;
    std::array<int, table_size> parent_;
    std::array<std::uint8_t, table_size> suffix_{};
    std::vector<bool> was_freed_ = std::vector<bool>(table_size);
    std::vector<bool> is_orphan_ = std::vector<bool>(table_size);
    std::unordered_map<unsigned, unsigned> child_;
    unsigned next_ = first_new;
    unsigned last_assigned_ = control;
    unsigned since_clear_ = 0;
    unsigned pending_ = table_size;  // none yet
    int bits_ = 9;
};

}  // namespace

byte_string shrink(const byte_string& input, const shrink_options& options, shrink_stats* stats) {
    shrink_stats ignored;
    shrink_encoder encoder(options, stats ? *stats : ignored);
    return encoder.encode(input);
}
