#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context/embedded_assets.hpp"

namespace app::context {

// A page file handed out to a window: decompressed, with its content type.
struct ServedAsset {
    std::string content_type;
    std::string bytes;
};

// Serves the embedded page set by path. Every lookup decompresses afresh: the pages ask for each
// file once per window, and keeping the plain copies would cost more memory than the few
// milliseconds it saves.
class AssetProvider {
public:
    explicit AssetProvider(const EmbeddedAssetTable& table);

    // `path` is the request's path ("/index.html"); a query or fragment must already be cut off.
    // "/" stands for "/index.html". None for a path outside the set, or for stored bytes that do not
    // decompress to the recorded size.
    [[nodiscard]] std::optional<ServedAsset> find(std::string_view path) const;

    // "'sha256-<Base64>'" for every script of the set, in path order.
    [[nodiscard]] const std::vector<std::string>& script_hash_sources() const { return m_hash_sources; }

    [[nodiscard]] std::size_t size() const { return m_table.count; }

private:
    const EmbeddedAssetTable& m_table;
    std::vector<std::string> m_hash_sources;
};

} // namespace app::context
