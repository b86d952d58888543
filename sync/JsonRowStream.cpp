/*
 * Walks a JSON reply with a place and a state: next() moves through the root object, skips the
 * values it does not need and stops each time parseRow() has built one element of the wanted
 * array. The helpers share one stream position, so each must leave it where the following step
 * starts. The end, good or bad, goes through finish(), which sets the status and returns the null
 * that next() hands out. Rows come out before the rest of the reply is checked, so only the status
 * after that null tells whether they count.
 */
#include "JsonRowStream.h"

#include "BoundedJson.h"
#include "SyncLog.h"

#include <cstring>
#include <rapidjson/reader.h>

namespace {

// Stopping after one value leaves the comma or bracket behind a row unread for next(); without
// that flag the parser would report it as an error.
constexpr unsigned rowFlags = rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseFullPrecisionFlag;

// Reads one member name and tells whether it is the one looked for; anything but a string stops it.
struct KeyHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, KeyHandler>
{
    explicit KeyHandler(const char* wanted) : wanted(wanted) {}
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        // The lengths are compared first, so memcmp stays inside both texts and "nodes2" does not
        // match "nodes".
        matches = length == std::strlen(wanted) && std::memcmp(text, wanted, length) == 0;
        return true;
    }
    bool Default() { return false; }

    const char* wanted;
    bool matches = false;
};

} // namespace

// The stream reads the reply's bytes in place and both names are kept as pointers, so all three
// must outlive this object. Rows fill poolBuffer before the pool turns to the heap.
JsonRowStream::JsonRowStream(const QByteArray& reply, const char* member, const char* operation)
    : member(member), operation(operation), in(reply.constData(), size_t(reply.size())),
      pool(poolBuffer, sizeof poolBuffer), row(&pool)
{
}

void JsonRowStream::skipWhitespace()
{
    rapidjson::SkipWhitespace(in);
}

const rapidjson::Value* JsonRowStream::fail(rapidjson::ParseErrorCode code, size_t offset)
{
    return fail(boundedjson::Outcome{code, offset, false});
}

const rapidjson::Value* JsonRowStream::fail(const boundedjson::Outcome& outcome)
{
    boundedjson::logError(lcSync, operation, outcome);
    return finish(Malformed);
}

const rapidjson::Value* JsonRowStream::finish(Status status)
{
    state = status;
    row.SetNull();
    pool.Clear();
    return nullptr;
}

bool JsonRowStream::parseRow()
{
    // The old row's values point into the pool, so the row is emptied before the pool drops their
    // memory. This is why a row ends with the next call.
    row.SetNull();
    pool.Clear();
    // A row sits in the member's array inside the root object: the bound counts those two levels too.
    const boundedjson::Outcome outcome = boundedjson::read<rowFlags>(row, in, 2);
    if (!outcome.ok()) {
        fail(outcome);
        return false;
    }
    ++rows;
    return true;
}

bool JsonRowStream::skipValue(unsigned openLevels)
{
    rapidjson::BaseReaderHandler<> ignore;
    const boundedjson::Outcome outcome =
        boundedjson::readEvents<rapidjson::kParseStopWhenDoneFlag>(in, ignore, openLevels);
    if (!outcome.ok()) {
        fail(outcome);
        return false;
    }
    return true;
}

// Reads `"name":` and leaves the stream at the member's value.
bool JsonRowStream::readKey(bool& isMember)
{
    skipWhitespace();
    const size_t at = in.Tell();
    if (in.Peek() != '"') {
        fail(rapidjson::kParseErrorObjectMissName, at);
        return false;
    }
    rapidjson::Reader reader;
    KeyHandler key(member);
    if (!reader.Parse<rapidjson::kParseStopWhenDoneFlag>(in, key)) {
        fail(reader.GetParseErrorCode(), reader.GetErrorOffset());
        return false;
    }
    skipWhitespace();
    if (in.Peek() != ':') {
        fail(rapidjson::kParseErrorObjectMissColon, in.Tell());
        return false;
    }
    in.Take();
    skipWhitespace();
    isMember = key.matches;
    return true;
}

// After a member's value: the next member follows, or the root object ends.
bool JsonRowStream::memberEnd()
{
    skipWhitespace();
    if (in.Peek() == ',' && in.Tell() < in.size_) {
        in.Take();
        // After a comma a name must come: for {"a":1,} the next readKey() finds the brace and
        // fails the reply.
        place = InRoot;
        return true;
    }
    if (in.Peek() == '}' && in.Tell() < in.size_) {
        in.Take();
        return rootEnd();
    }
    fail(rapidjson::kParseErrorObjectMissCommaOrCurlyBracket, in.Tell());
    return false;
}

// Gives false on both paths, as no member can follow; the status tells a reply read to its end
// from one with text after the closing brace.
bool JsonRowStream::rootEnd()
{
    skipWhitespace();
    if (in.Tell() < in.size_) {
        fail(rapidjson::kParseErrorDocumentRootNotSingular, in.Tell());
        return false;
    }
    finish(memberWasArray ? Done : Missing);
    return false;
}

const rapidjson::Value* JsonRowStream::next()
{
    while (state == Reading) {
        switch (place) {
        case BeforeRoot: {
            skipWhitespace();
            if (in.Tell() >= in.size_)
                return fail(rapidjson::kParseErrorDocumentEmpty, in.Tell());
            if (in.Peek() != '{') {
                // JSON that is not an object is a wrong reply, but not an unreadable one.
                if (!skipValue(0))
                    return nullptr;
                skipWhitespace();
                if (in.Tell() < in.size_)
                    return fail(rapidjson::kParseErrorDocumentRootNotSingular, in.Tell());
                return finish(NotObject);
            }
            in.Take();
            skipWhitespace();
            if (in.Peek() == '}' && in.Tell() < in.size_) {
                in.Take();
                rootEnd();
                return nullptr;
            }
            place = InRoot;
            break;
        }
        case InRoot: {
            bool isMember = false;
            if (!readKey(isMember))
                return nullptr;
            // {"nodes":null,"nodes":[1]} ends as Missing: the first sets memberSeen without being
            // an array, and the second is skipped like any other member.
            if (isMember && !memberSeen) {
                memberSeen = true;
                if (in.Peek() == '[' && in.Tell() < in.size_) {
                    memberWasArray = true;
                    in.Take();
                    skipWhitespace();
                    if (in.Peek() == ']' && in.Tell() < in.size_) {
                        in.Take();
                        // An empty array gives no row, but memberWasArray is already set, so the
                        // reply can still end as Done.
                        place = AfterArray;
                        break;
                    }
                    place = InArray;
                    return parseRow() ? &row : nullptr;
                }
            }
            // Another member's value, one level down in the root object.
            if (!skipValue(1) || !memberEnd())
                return nullptr;
            break;
        }
        case InArray:
            skipWhitespace();
            if (in.Peek() == ',' && in.Tell() < in.size_) {
                in.Take();
                // A comma promises another row, so [1,] fails in parseRow() at the bracket.
                return parseRow() ? &row : nullptr;
            }
            if (in.Peek() == ']' && in.Tell() < in.size_) {
                in.Take();
                place = AfterArray;
                break;
            }
            return fail(rapidjson::kParseErrorArrayMissCommaOrSquareBracket, in.Tell());
        case AfterArray:
            if (!memberEnd())
                return nullptr;
            break;
        }
    }
    return nullptr;
}
