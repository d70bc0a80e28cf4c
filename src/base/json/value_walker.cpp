/*
 * Walks an nlohmann::json value already in memory through the Reader interface. m_next points at
 * the value the next read takes, and reads never advance it; only next_element and next_key move
 * it to a child. begin_sequence and begin_map push a Frame holding the container and its cursor,
 * and the frame is popped once that container is used up. Callers must open a container before
 * stepping through it, and must step to each child before reading it.
 */
#include "base/json/value_walker.hpp"

#include "base/json/errors.hpp"

namespace app::json {

ValueWalker::ValueWalker(const nlohmann::json& value)
    : m_next(&value)
{
}

const nlohmann::json& ValueWalker::take()
{
    return *m_next;
}

Result<Kind> ValueWalker::peek_kind()
{
    // Discarded counts as Null and binary as Sequence, so every type maps to some Kind; the
    // trailing return covers values outside the listed enumerators.
    switch (m_next->type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return Kind::Null;
    case nlohmann::json::value_t::boolean:
        return Kind::Boolean;
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_float:
        return Kind::Number;
    case nlohmann::json::value_t::string:
        return Kind::String;
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::binary:
        return Kind::Sequence;
    case nlohmann::json::value_t::object:
        return Kind::Map;
    }
    return Kind::Null;
}

Result<std::string> ValueWalker::read_string(std::string_view expected)
{
    const nlohmann::json& v = take();
    if (!v.is_string())
        return fail(invalid_type(expected));
    return v.get_ref<const std::string&>();
}

Result<bool> ValueWalker::read_bool(std::string_view expected)
{
    const nlohmann::json& v = take();
    if (!v.is_boolean())
        return fail(invalid_type(expected));
    return v.get<bool>();
}

Result<Number> ValueWalker::read_number(std::string_view expected)
{
    const nlohmann::json& v = take();
    Number n;
    // The class comes from nlohmann's own type tag, so a value stored as unsigned stays Unsigned
    // and a negative integer stays Signed.
    switch (v.type()) {
    case nlohmann::json::value_t::number_unsigned:
        n.number_class = Number::Class::Unsigned;
        n.unsigned_value = v.get<std::uint64_t>();
        return n;
    case nlohmann::json::value_t::number_integer:
        n.number_class = Number::Class::Signed;
        n.signed_value = v.get<std::int64_t>();
        return n;
    case nlohmann::json::value_t::number_float:
        n.number_class = Number::Class::Float;
        n.float_value = v.get<double>();
        return n;
    default:
        return fail(invalid_type(expected));
    }
}

Result<bool> ValueWalker::consume_null()
{
    // Reports null without moving on; the null is passed over by the enclosing frame's next step.
    return take().is_null();
}

Result<nlohmann::json> ValueWalker::read_value()
{
    return take();
}

Result<void> ValueWalker::skip_value()
{
    // Nothing to do: the value is left behind when next_element or next_key moves m_next.
    return {};
}

Result<void> ValueWalker::begin_sequence(std::string_view expected)
{
    const nlohmann::json& v = take();
    if (!v.is_array())
        return fail(invalid_type(expected));
    m_frames.push_back(Frame { &v, 0, {} });
    return {};
}

Result<bool> ValueWalker::next_element()
{
    // Expects the innermost frame to come from begin_sequence. Reaching the end pops the frame, so
    // a false answer also closes the array.
    Frame& frame = m_frames.back();
    const auto& elements = frame.container->get_ref<const nlohmann::json::array_t&>();
    if (frame.index < elements.size()) {
        m_next = &elements[frame.index++];
        return true;
    }
    m_frames.pop_back();
    return false;
}

Result<void> ValueWalker::end_sequence_exact()
{
    const Frame& frame = m_frames.back();
    const auto& elements = frame.container->get_ref<const nlohmann::json::array_t&>();
    // Unread elements fail: an array of 3 after two next_element calls has index 2 < 3.
    if (frame.index < elements.size())
        return fail(invalid_length_error(elements.size(), kExpectFewerElements));
    m_frames.pop_back();
    return {};
}

Result<void> ValueWalker::begin_map(std::string_view expected)
{
    const nlohmann::json& v = take();
    if (!v.is_object())
        return fail(invalid_type(expected));
    m_frames.push_back(Frame { &v, 0, v.get_ref<const nlohmann::json::object_t&>().begin() });
    return {};
}

Result<std::optional<std::string>> ValueWalker::next_key()
{
    Frame& frame = m_frames.back();
    const auto& members = frame.container->get_ref<const nlohmann::json::object_t&>();
    // The key is copied before the iterator moves on, and members come in object_t's ascending key
    // order.
    if (frame.member != members.end()) {
        m_next = &frame.member->second;
        std::optional<std::string> key(frame.member->first);
        ++frame.member;
        return key;
    }
    m_frames.pop_back();
    return std::optional<std::string>();
}

std::string ValueWalker::invalid_type(std::string_view expected)
{
    // Describes the value the failed read looked at, still m_next because reads never advance it.
    return invalid_type_error(describe_found(take()), expected);
}

std::string ValueWalker::error(std::string_view message) const
{
    return std::string(message);
}

} // namespace app::json
