/*
 * Serves embedded page files by path and builds the CSP script-source list. The constructor
 * formats each build-time script hash once and keeps them. find scans the asset table in order for
 * an exact path match and Brotli-decompresses that entry into a fresh string on every call.
 */
#include "app_context/asset_provider.hpp"

#include <brotli/decode.h>
#include <cstdint>

namespace app::context {

AssetProvider::AssetProvider(const EmbeddedAssetTable& table)
    : m_table(table)
{
    // The hash array has no count of its own; a null pointer ends it.
    for (const char* const* hash = table.script_hashes; *hash != nullptr; ++hash)
        m_hash_sources.push_back("'sha256-" + std::string(*hash) + "'");
}

std::optional<ServedAsset> AssetProvider::find(std::string_view path) const
{
    if (path == "/" || path.empty())
        path = "/index.html";
    for (std::size_t i = 0; i < m_table.count; ++i) {
        const EmbeddedAsset& asset = m_table.assets[i];
        if (path != asset.path)
            continue;
        // The output buffer is sized to the recorded plain size, so decompression fails instead of
        // growing it when the stored data is longer.
        ServedAsset served { asset.content_type, std::string(asset.plain_size, '\0') };
        std::size_t decoded = served.bytes.size();
        const BrotliDecoderResult result = BrotliDecoderDecompress(
            asset.packed_size, asset.packed, &decoded, reinterpret_cast<std::uint8_t*>(served.bytes.data()));
        if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.plain_size)
            return std::nullopt;
        return served;
    }
    return std::nullopt;
}

} // namespace app::context
