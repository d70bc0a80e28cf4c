#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// Overwrites `size` bytes at `data` with zeros in a way the optimiser may not drop.
void wipe_bytes(void* data, std::size_t size) noexcept;

// Overwrites the characters of `text` with zeros and empties it. Meant for the copies of typed
// secrets that arrive inside ordinary strings (for example parsed command arguments): the bytes
// they held no longer linger in memory once the string is dropped.
void wipe_string(std::string& text) noexcept;

// A text that holds a typed secret (a password, a confirmation or a recovery code).
//
// Its bytes live in one heap buffer that is overwritten with zeros before it is released, on
// destruction, on clear() and whenever the buffer grows (the old buffer is wiped after copying).
// There is no small-buffer copy inside the object and no hidden reallocation that could leave a
// stray copy behind. Copies are deliberate and wipe themselves in the same way.
class SecretString {
public:
    SecretString() noexcept = default;
    explicit SecretString(std::string_view text);
    // Takes the bytes of `text` and wipes the source string, so only this object keeps them.
    static SecretString take(std::string& text);

    SecretString(const SecretString& other);
    SecretString& operator=(const SecretString& other);
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(SecretString&& other) noexcept;
    ~SecretString();

    [[nodiscard]] std::string_view view() const noexcept { return { m_data, m_size }; }
    [[nodiscard]] const char* data() const noexcept { return m_data; }
    [[nodiscard]] std::size_t size() const noexcept { return m_size; }
    [[nodiscard]] bool empty() const noexcept { return m_size == 0; }

    // Makes room for `capacity` bytes up front, so the appends that follow never move the text.
    void reserve(std::size_t capacity);
    void push_back(char c);
    void append(std::string_view text);
    // Wipes the text and releases its buffer.
    void clear() noexcept;

    // Compares every byte without stopping at the first difference.
    friend bool operator==(const SecretString& a, const SecretString& b) noexcept;

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace app
