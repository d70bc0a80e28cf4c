// embed-assets: turns a folder of built pages into a C++ table linked into the program.
//
//   embed-assets OUT_DIR SYMBOL ROOT FILE...
//
// Each FILE (relative to ROOT) is compressed with Brotli and written to OUT_DIR as a blob, which the
// generated OUT_DIR/SYMBOL.cpp pulls in with the assembler's .incbin: a few megabytes of pages then
// cost no compile time at all, unlike a byte-array literal. Scripts also get the Base64 SHA-256 of
// their plain text, which the content security policy lists as the allowed script hashes. The
// compression runs here, at build time, because the program only ever needs to decompress.

#include <algorithm>
#include <brotli/encode.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <glib.h>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string content_type_of(const std::string& path)
{
    static const std::pair<const char*, const char*> kTypes[] = {
        { ".html", "text/html; charset=utf-8" },
        { ".js", "text/javascript; charset=utf-8" },
        { ".mjs", "text/javascript; charset=utf-8" },
        { ".css", "text/css; charset=utf-8" },
        { ".json", "application/json" },
        { ".png", "image/png" },
        { ".svg", "image/svg+xml" },
        { ".glb", "model/gltf-binary" },
        { ".txt", "text/plain; charset=utf-8" },
        { ".ico", "image/x-icon" },
        { ".woff2", "font/woff2" },
    };
    for (const auto& [ext, type] : kTypes) {
        const std::string e = ext;
        if (path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0)
            return type;
    }
    return "application/octet-stream";
}

bool is_script(const std::string& path)
{
    return path.ends_with(".js") || path.ends_with(".mjs");
}

std::string sha256_base64(const std::string& bytes)
{
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
    guint8 digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(sum, digest, &length);
    g_checksum_free(sum);
    gchar* text = g_base64_encode(digest, length);
    std::string result = text;
    g_free(text);
    return result;
}

std::string c_string(const std::string& text)
{
    std::string out = "\"";
    for (const char raw : text) {
        const auto c = static_cast<unsigned char>(raw);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: embed-assets OUT_DIR SYMBOL ROOT FILE...\n";
        return 2;
    }
    const std::string out_dir = argv[1];
    const std::string symbol = argv[2];
    const std::string root = argv[3];
    std::vector<std::string> files(argv + 4, argv + argc);
    std::sort(files.begin(), files.end());

    std::ostringstream table;
    std::ostringstream blobs;
    std::ostringstream hashes;
    std::size_t index = 0;
    for (const std::string& file : files) {
        std::string path = root;
        path += '/';
        path += file;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::cerr << "embed-assets: cannot read " << root << "/" << file << '\n';
            return 1;
        }
        const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t packed_size = BrotliEncoderMaxCompressedSize(plain.size());
        if (packed_size == 0)
            packed_size = plain.size() + 1024;
        std::string packed(packed_size, '\0');
        if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                reinterpret_cast<const uint8_t*>(plain.data()), &packed_size,
                reinterpret_cast<uint8_t*>(packed.data()))) {
            std::cerr << "embed-assets: cannot compress " << file << '\n';
            return 1;
        }
        packed.resize(packed_size);
        std::string blob_path = out_dir;
        blob_path += '/';
        blob_path += symbol;
        blob_path += '_';
        blob_path += std::to_string(index);
        blob_path += ".br";
        std::ofstream(blob_path, std::ios::binary).write(packed.data(), static_cast<std::streamsize>(packed.size()));

        const std::string name = symbol + "_blob_" + std::to_string(index);
        blobs << "__asm__(\".section .rodata\\n.balign 16\\n.global " << name << "\\n"
              << name << ":\\n.incbin "
              << c_string(c_string(blob_path)).substr(1, c_string(c_string(blob_path)).size() - 2)
              << "\\n.previous\\n\");\n";
        blobs << "extern \"C\" const unsigned char " << name << "[];\n";
        // The digest makes this source change whenever a blob does: a compiler cache keys on the
        // source text and would not see a changed .incbin file behind an unchanged one.
        blobs << "// " << file << " sha256 " << sha256_base64(packed) << "\n";
        const std::string hash = is_script(file) ? sha256_base64(plain) : std::string();
        table << "    { " << c_string("/" + file) << ", " << c_string(content_type_of(file)) << ", " << name << ", "
              << packed.size() << "u, " << plain.size() << "u, " << c_string(hash) << " },\n";
        if (!hash.empty())
            hashes << "    " << c_string(hash) << ",\n";
        ++index;
    }

    std::ofstream out(out_dir + "/" + symbol + ".cpp");
    out << "// Generated by embed-assets from " << root << "; do not edit.\n"
        << "#include \"app_context/embedded_assets.hpp\"\n\n"
        << blobs.str() << "\nnamespace {\n"
        << "const app::context::EmbeddedAsset kAssets[] = {\n"
        << table.str() << "};\n"
        << "const char* const kScriptHashes[] = {\n"
        << hashes.str() << "    nullptr,\n};\n} // namespace\n\n"
        << "extern const app::context::EmbeddedAssetTable " << symbol << ";\n"
        << "const app::context::EmbeddedAssetTable " << symbol << " {\n"
        << "    kAssets, sizeof kAssets / sizeof kAssets[0], kScriptHashes,\n};\n";
    return out ? 0 : 1;
}
