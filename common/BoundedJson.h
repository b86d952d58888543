#pragma once
// JSON from outside the program (server replies, stored geometry texts) read with a bound on how
// deeply arrays and objects nest. RapidJSON's parser recurses once per level, and so does every walk
// of a parsed value (writing it back out, copying it): a hostile text of a few hundred kilobytes of
// "[" would overflow the stack. A text nested deeper than the bound fails like any malformed text,
// before the recursion can go further.

#include <QByteArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>
#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace boundedjson {

// Far above anything the server sends or the survey tables hold: a segment reply's geometry, the
// deepest of them, sits seven levels down.
constexpr unsigned maxDepth = 64;

// Passes the events of a parse, or of rapidjson::Value::Accept, on to a handler, and stops them at
// the first array or object deeper than maxDepth. The depth counts from the root of the whole text:
// a part of it read on its own starts below the levels already open around it.
template <typename Handler, typename Ch = char> class DepthLimit
{
public:
    explicit DepthLimit(Handler& handler, unsigned openLevels = 0) : handler(handler), depth(openLevels) {}

    bool Null() { return handler.Null(); }
    bool Bool(bool b) { return handler.Bool(b); }
    bool Int(int i) { return handler.Int(i); }
    bool Uint(unsigned i) { return handler.Uint(i); }
    bool Int64(int64_t i) { return handler.Int64(i); }
    bool Uint64(uint64_t i) { return handler.Uint64(i); }
    bool Double(double d) { return handler.Double(d); }
    bool RawNumber(const Ch* text, rapidjson::SizeType length, bool copy)
    {
        return handler.RawNumber(text, length, copy);
    }
    bool String(const Ch* text, rapidjson::SizeType length, bool copy)
    {
        return handler.String(text, length, copy);
    }
    bool Key(const Ch* text, rapidjson::SizeType length, bool copy)
    {
        return handler.Key(text, length, copy);
    }
    bool StartObject() { return enter() && handler.StartObject(); }
    bool EndObject(rapidjson::SizeType members)
    {
        --depth;
        return handler.EndObject(members);
    }
    bool StartArray() { return enter() && handler.StartArray(); }
    bool EndArray(rapidjson::SizeType elements)
    {
        --depth;
        return handler.EndArray(elements);
    }

    // Whether the bound stopped the events.
    bool exceeded() const { return tooDeep; }

private:
    bool enter()
    {
        if (depth >= maxDepth) {
            tooDeep = true;
            return false;
        }
        ++depth;
        return true;
    }

    Handler& handler;
    unsigned depth;
    bool tooDeep = false;
};

// How a bounded read ended.
struct Outcome
{
    rapidjson::ParseErrorCode code = rapidjson::kParseErrorNone;
    std::size_t offset = 0;
    bool tooDeep = false;

    bool ok() const { return code == rapidjson::kParseErrorNone; }
    // The parser's English message, or the bound's.
    const char* message() const;
};

// Parses one JSON value from the stream into the handler's events. openLevels: the arrays and objects
// of the text that enclose the value (0 for a whole text).
template <unsigned flags, typename SourceEncoding = rapidjson::UTF8<>, typename InputStream, typename Handler>
Outcome readEvents(InputStream& in, Handler& handler, unsigned openLevels = 0)
{
    DepthLimit<Handler> limit(handler, openLevels);
    rapidjson::GenericReader<SourceEncoding, rapidjson::UTF8<>> reader;
    const rapidjson::ParseResult result = reader.template Parse<flags>(in, limit);
    return Outcome{result.Code(), result.Offset(), limit.exceeded()};
}

// Parses one JSON value from the stream into the document, which is left as it was on failure.
template <unsigned flags, typename InputStream>
Outcome read(rapidjson::Document& doc, InputStream& in, unsigned openLevels = 0)
{
    Outcome outcome;
    auto parse = [&in, &outcome, openLevels](rapidjson::Document& target) {
        outcome = readEvents<flags>(in, target, openLevels);
        return outcome.ok();
    };
    doc.Populate(parse);
    return outcome;
}

// The same from UTF-8 bytes, as rapidjson::Document::Parse reads them (a byte order mark skipped).
template <unsigned flags = rapidjson::kParseDefaultFlags>
Outcome read(rapidjson::Document& doc, const char* text, std::size_t length)
{
    rapidjson::MemoryStream bytes(text, length);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(bytes);
    return read<flags>(doc, in);
}

// Whether a text's arrays and objects stay within maxDepth, for replies that another parser turns into
// values: a walk over the bytes that counts the "[" and "{" still open outside strings (a string runs
// between unescaped quotes, a backslash in it escapes the next byte) and reads nothing else, so that
// whatever that parser reads past is counted as well. Only the bound answers false; a text that is not
// JSON is left to that parser, so that its own message tells what is wrong. outcome, when given,
// receives how the walk ended: past the bound, tooDeep and the offset just after the bracket that
// broke it.
bool withinDepth(const char* text, std::size_t length, Outcome* outcome = nullptr);

// Logs "ERROR JSON parsing on <operation>: <message> at <offset>" as a debug line under the caller's
// logging category.
void logError(QMessageLogger::CategoryFunction category, const char* operation, const Outcome& outcome);

// Reads a reply with Qt's JSON parser, which nests to a limit of its own, held to maxDepth first by
// withinDepth.
// False when the text is nested too deeply or is not JSON, logged as above under the caller's category
// with the bound's or Qt's message and offset; without an operation nothing is logged.
bool readDocument(const QByteArray& text, QJsonDocument& document,
                  QMessageLogger::CategoryFunction category = nullptr, const char* operation = nullptr);

} // namespace boundedjson
