#pragma once

#include <cstddef>

namespace app::context {

// One file of the page set as the build stored it: Brotli-compressed bytes, with the content type
// of its extension and, for a script, the Base64 SHA-256 of its plain text.
struct EmbeddedAsset {
    const char* path; // "/index.html", "/assets/index-….js", …
    const char* content_type;
    const unsigned char* packed;
    std::size_t packed_size;
    std::size_t plain_size;
    const char* script_sha256; // Empty for anything but a script.
};

// A whole page set, generated at build time (see cmake/embed_assets.cmake).
struct EmbeddedAssetTable {
    const EmbeddedAsset* assets;
    std::size_t count;
    const char* const* script_hashes; // Ends with a null pointer.
};

} // namespace app::context
