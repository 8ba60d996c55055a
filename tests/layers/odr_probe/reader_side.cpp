// The other side: a type of the same name and another shape, as the
// libarchive readers had it.
#include <string>

#ifdef NAMESPACED
namespace readers {
#endif
struct decoded_member {
    std::string name;
    int status = 0;
};
#ifdef NAMESPACED
}  // namespace readers
using readers::decoded_member;
#endif

std::size_t reader_side_size(const decoded_member& member) { return member.name.size() + member.status; }

std::size_t reader_side_size() { return reader_side_size(decoded_member{}); }
