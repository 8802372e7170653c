#include "platform/json.h"

#include "entities/failure.h"
#include "platform/transport_error_text.h"

namespace {

using TransportErrorText::JsonProblem;

// A parser's buffers grow to the largest document it has read and stay
// that size, about 14 times the document's. A thread's own parser keeps
// them for the next answer only up to a single guest's answer (a few
// kilobytes): a thread that read an answer of 700 kB would otherwise hold
// ten megabytes for the rest of its life.
constexpr size_t kKeptCapacity = size_t(64) << 10;

// One parser per thread: the UI thread reuses its own, and a worker that
// reads a downloaded list has its own.
simdjson::dom::parser &sharedParser()
{
    static thread_local simdjson::dom::parser parser;
    if (parser.capacity() > kKeptCapacity)
        parser = simdjson::dom::parser();
    return parser;
}

JsonProblem problemOf(simdjson::error_code code)
{
    switch (code) {
    case simdjson::UTF8_ERROR:
        return JsonProblem::NotUtf8;
    case simdjson::EMPTY:
        return JsonProblem::Empty;
    case simdjson::DEPTH_ERROR:
        return JsonProblem::TooDeep;
    case simdjson::CAPACITY:
    case simdjson::MEMALLOC:
        return JsonProblem::TooLarge;
    default:
        return JsonProblem::Malformed;
    }
}

[[noreturn]] void throwDecodeFailure(JsonProblem problem, const QString &detail)
{
    throw JsonDecodeFailure(TransportErrorText::forJsonProblem(problem), detail);
}

} // namespace

namespace Json {

simdjson::dom::element parse(const QByteArray &bytes)
{
    return parse(bytes, sharedParser());
}

simdjson::dom::element parse(const QByteArray &bytes, simdjson::dom::parser &parser)
{
    simdjson::dom::element element;
    const auto error = parser.parse(bytes.constData(), size_t(bytes.size()), true).get(element);
    // The parser's own text stays with the failure for the log.
    if (error)
        throwDecodeFailure(problemOf(error), QString::fromUtf8(simdjson::error_message(error)));
    return element;
}

simdjson::dom::object parseObject(const QByteArray &bytes)
{
    return parseObject(bytes, sharedParser());
}

simdjson::dom::object parseObject(const QByteArray &bytes, simdjson::dom::parser &parser)
{
    simdjson::dom::object object;
    if (parse(bytes, parser).get_object().get(object))
        throwDecodeFailure(JsonProblem::NotAnObject, {});
    return object;
}

simdjson::dom::array parseArray(const QByteArray &bytes)
{
    simdjson::dom::array array;
    if (parse(bytes).get_array().get(array))
        throwDecodeFailure(JsonProblem::NotAList, {});
    return array;
}

QString toQString(std::string_view text)
{
    // The length goes along because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString toText(const simdjson::dom::element &value)
{
    // Written anew from the parsed value, not cut from the input: `{ "a": 1 }` gives `{"a":1}`.
    return QString::fromStdString(simdjson::minify(value));
}

} // namespace Json

JsonObjectReader::JsonObjectReader(simdjson::dom::object object)
    : m_object(object)
{
}

bool JsonObjectReader::has(const char *key) const
{
    return member(key).has_value();
}

std::optional<simdjson::dom::element> JsonObjectReader::member(const char *key) const
{
    simdjson::dom::element value;
    // A missing key and an explicit null count as the same, so for `{"a":null}` has("a") is false
    // and the getters return nullopt instead of throwing.
    if (m_object.at_key(key).get(value) || value.is_null())
        return std::nullopt;
    return value;
}

std::optional<QString> JsonObjectReader::string(const char *key) const
{
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    std::string_view text;
    if (value->get_string().get(text))
        throw TypeMismatchFailure(QString::fromLatin1(key), QStringLiteral("Text"));
    return Json::toQString(text);
}

std::optional<qint64> JsonObjectReader::integer(const char *key) const
{
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    // Only whole numbers in the signed 64-bit range have this type: 5 passes, while 5.0 (a double)
    // and 9223372036854775808 (unsigned) throw.
    if (value->type() != simdjson::dom::element_type::INT64)
        throw TypeMismatchFailure(QString::fromLatin1(key), QStringLiteral("ganze Zahl"));
    return qint64(int64_t(*value));
}

std::optional<bool> JsonObjectReader::boolean(const char *key) const
{
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    bool flag = false;
    if (value->get_bool().get(flag))
        throw TypeMismatchFailure(QString::fromLatin1(key), QStringLiteral("Wahrheitswert"));
    return flag;
}

std::optional<simdjson::dom::array> JsonObjectReader::array(const char *key) const
{
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    simdjson::dom::array list;
    // Checks the list itself, not the types of its entries.
    if (value->get_array().get(list))
        throw TypeMismatchFailure(QString::fromLatin1(key), QStringLiteral("Liste"));
    return list;
}

std::optional<simdjson::dom::object> JsonObjectReader::object(const char *key) const
{
    const auto value = member(key);
    if (!value)
        return std::nullopt;
    simdjson::dom::object nested;
    if (value->get_object().get(nested))
        throw TypeMismatchFailure(QString::fromLatin1(key), QStringLiteral("Objekt"));
    return nested;
}
