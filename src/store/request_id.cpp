#include "store/request_id.hpp"

namespace app::store {

namespace {

constexpr std::size_t kMaxRequestIdBytes = 128;

bool is_request_id_byte(unsigned char byte)
{
    if (byte >= '0' && byte <= '9')
        return true;
    // Clearing bit 0x20 folds ASCII lower-case letters onto upper-case ones; no other byte lands in A-Z.
    unsigned char folded = static_cast<unsigned char>(byte & ~0x20u);
    if (folded >= 'A' && folded <= 'Z')
        return true;
    return byte == ' ' || byte == '-' || byte == '.' || byte == ':' || byte == '_';
}

} // namespace

Result<void> validate_request_id(std::string_view id)
{
    if (id.empty() || id.size() > kMaxRequestIdBytes)
        return fail(kInvalidRequestId);
    for (char c : id) {
        if (!is_request_id_byte(static_cast<unsigned char>(c)))
            return fail(kInvalidRequestId);
    }
    return {};
}

} // namespace app::store
