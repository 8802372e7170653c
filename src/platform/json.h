#pragma once

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <optional>

// Reading JSON answers: strict UTF-8, integers told apart from numbers with a
// fraction or exponent. One parser is reused per thread, so a parsed value
// is valid only until that thread's next parse: copy what you need into
// records before the next co_await.
namespace Json {

// Fails with JsonDecodeFailure when the bytes are not valid UTF-8 or JSON.
simdjson::dom::element parse(const QByteArray &bytes);
// As parse(), and the top level must be an object.
simdjson::dom::object parseObject(const QByteArray &bytes);
// The same with a parser of the caller's, whose buffers go when it does:
// for a document of megabytes (a guest list), which the thread's own parser
// would otherwise keep. The values are valid while `parser` lives and
// parses nothing else.
simdjson::dom::element parse(const QByteArray &bytes, simdjson::dom::parser &parser);
simdjson::dom::object parseObject(const QByteArray &bytes, simdjson::dom::parser &parser);
// As parse(), and the top level must be an array.
simdjson::dom::array parseArray(const QByteArray &bytes);

QString toQString(std::string_view text);
// Compact JSON text of a value, for logs.
QString toText(const simdjson::dom::element &value);

} // namespace Json

// Typed access to the members of one JSON object by the reading rules of the
// records: an absent member and a null both read as absent; a member of
// another type fails with TypeMismatchFailure naming the key. An integer is a
// number written without fraction or exponent (2.0 is not one).
class JsonObjectReader
{
public:
    explicit JsonObjectReader(simdjson::dom::object object);

    bool has(const char *key) const;

    std::optional<QString> string(const char *key) const;
    std::optional<qint64> integer(const char *key) const;
    std::optional<bool> boolean(const char *key) const;
    std::optional<simdjson::dom::array> array(const char *key) const;
    std::optional<simdjson::dom::object> object(const char *key) const;

    // Type-tests a member that nothing reads afterwards.
    void validateString(const char *key) const { (void)string(key); }
    void validateInteger(const char *key) const { (void)integer(key); }
    void validateBoolean(const char *key) const { (void)boolean(key); }
    void validateArray(const char *key) const { (void)array(key); }
    void validateObject(const char *key) const { (void)object(key); }

    simdjson::dom::object raw() const { return m_object; }

private:
    std::optional<simdjson::dom::element> member(const char *key) const;

    simdjson::dom::object m_object;
};
