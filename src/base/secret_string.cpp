/*
 * Keeps secret text in one heap buffer that is zero-filled before it is ever released.
 * Construction, copying and push_back all go through append, which grows the buffer through
 * reserve. Only reserve and clear free memory, and both wipe the whole capacity first, not just
 * the used bytes. Moves hand the pointer over and null the source, so each buffer has a single
 * owner and is wiped once.
 */
#include "base/secret_string.hpp"

#include <algorithm>
#include <cstring>
#include <string.h>
#include <utility>

namespace app {

void wipe_bytes(void* data, std::size_t size) noexcept
{
    // A null or zero-length region is skipped, so clearing an object that never allocated does
    // nothing.
    if (data != nullptr && size != 0)
        explicit_bzero(data, size);
}

void wipe_string(std::string& text) noexcept
{
    wipe_bytes(text.data(), text.size());
    text.clear();
}

SecretString::SecretString(std::string_view text)
{
    append(text);
}

SecretString SecretString::take(std::string& text)
{
    // The copy is made before the source is wiped, so the bytes are never absent from both.
    SecretString secret(text);
    wipe_string(text);
    return secret;
}

SecretString::SecretString(const SecretString& other)
{
    append(other.view());
}

SecretString& SecretString::operator=(const SecretString& other)
{
    if (this != &other) {
        clear();
        append(other.view());
    }
    return *this;
}

SecretString::SecretString(SecretString&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
{
}

SecretString& SecretString::operator=(SecretString&& other) noexcept
{
    if (this != &other) {
        // The buffer this object held is wiped and freed before the stolen one replaces it, so it
        // is not leaked unwiped.
        clear();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

SecretString::~SecretString()
{
    clear();
}

void SecretString::reserve(std::size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    char* grown = new char[capacity];
    if (m_size != 0)
        std::memcpy(grown, m_data, m_size);
    // The old buffer is wiped across its full capacity after copying, so bytes left past m_size by
    // earlier text are cleared too.
    wipe_bytes(m_data, m_capacity);
    delete[] m_data;
    m_data = grown;
    m_capacity = capacity;
}

void SecretString::push_back(char c)
{
    append(std::string_view(&c, 1));
}

void SecretString::append(std::string_view text)
{
    if (text.empty())
        return;
    // Growth is at least doubling: with size 5, capacity 8 and 10 new bytes, reserve(max(15, 16))
    // allocates 16.
    if (m_size + text.size() > m_capacity)
        reserve(std::max(m_size + text.size(), m_capacity * 2));
    // The reserve above leaves room, and so a buffer, for any non-empty text; the analyzer does not follow it.
    std::memcpy(m_data + m_size, text.data(), text.size()); // NOLINT(clang-analyzer-core.NonNullParamChecker)
    m_size += text.size();
}

void SecretString::clear() noexcept
{
    wipe_bytes(m_data, m_capacity);
    delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

bool operator==(const SecretString& a, const SecretString& b) noexcept
{
    if (a.m_size != b.m_size)
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.m_size; ++i)
        difference = static_cast<unsigned char>(difference | (a.m_data[i] ^ b.m_data[i]));
    return difference == 0;
}

} // namespace app
