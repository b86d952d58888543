#pragma once
// Reads the rows of a record download one at a time: the elements of the array that one member of
// the reply's root object holds ({"nodes": [row, row, ...], ...}). Only one row is held in memory at
// a time, so a reply of a whole project costs little more than its own bytes.
//
// The whole reply is still checked: a reply that is not JSON, that breaks off, or whose arrays and
// objects nest deeper than boundedjson allows (counted from the reply's root, as for any other
// text), ends the rows with Malformed and the log line
// "ERROR JSON parsing on <operation>: <message> at <offset>", also after rows have been handed out;
// the caller then undoes what it wrote. Of several members with the name, the first counts.

#include <QByteArray>
#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>

namespace boundedjson {
struct Outcome;
}

class JsonRowStream
{
public:
    enum Status
    {
        Reading,   // rows may follow
        Done,      // the member's array is over and the reply was read to its end
        Missing,   // the reply is an object without the member, or the member is not an array
        NotObject, // the reply is JSON but not an object
        Malformed  // the reply is not JSON (logged)
    };

    JsonRowStream(const QByteArray& reply, const char* member, const char* operation);
    JsonRowStream(const JsonRowStream&) = delete;
    JsonRowStream& operator=(const JsonRowStream&) = delete;

    // The next row, valid until the next call; null when there is none: see status().
    const rapidjson::Value* next();
    Status status() const { return state; }
    // Rows handed out so far.
    int rowsRead() const { return rows; }

private:
    enum Place
    {
        BeforeRoot,
        InRoot,    // before the next member of the root object
        InArray,   // before the next row
        AfterArray // after the member's array, before the rest of the root object
    };

    bool parseRow();
    bool skipValue(unsigned openLevels);
    bool readKey(bool& isMember);
    bool memberEnd();
    bool rootEnd();
    const rapidjson::Value* fail(rapidjson::ParseErrorCode code, size_t offset);
    const rapidjson::Value* fail(const boundedjson::Outcome& outcome);
    const rapidjson::Value* finish(Status status);
    void skipWhitespace();

    const char* member;
    const char* operation;
    rapidjson::MemoryStream in;
    char poolBuffer[16384];
    rapidjson::MemoryPoolAllocator<> pool;
    rapidjson::Document row;
    Place place = BeforeRoot;
    Status state = Reading;
    bool memberSeen = false;
    bool memberWasArray = false;
    int rows = 0;
};
