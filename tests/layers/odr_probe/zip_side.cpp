// One side of the probe: a type as the ZIP layer had it, in the global
// namespace unless NAMESPACED is defined.
#include <cstdint>
#include <vector>

#ifdef NAMESPACED
namespace zip {
#endif
struct decoded_member {
    std::vector<std::uint8_t> data;
    int failure = 0;
};
#ifdef NAMESPACED
}  // namespace zip
using zip::decoded_member;
#endif

std::size_t zip_side_size(const decoded_member& member) { return member.data.size() + member.failure; }

std::size_t zip_side_size() { return zip_side_size(decoded_member{}); }
