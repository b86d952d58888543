#pragma once
// Typed reads of the members of a reply's row. A member of another JSON type than the one asked for
// reads as absent, so it takes the default, as a null does.

#include <QString>
#include <rapidjson/document.h>
#include <string_view>
#include <unordered_map>

namespace jsonfields {

inline std::string_view name(const rapidjson::Value& key)
{
    return std::string_view(key.GetString(), key.GetStringLength());
}

inline int integer(const rapidjson::Value& v, int fallback = 0)
{
    return v.IsInt() ? v.GetInt() : fallback;
}

// JSON strings are UTF-8; anything else gives the fallback.
inline QString text(const rapidjson::Value& v, const QString& fallback = QStringLiteral(""))
{
    return v.IsString() ? QString::fromUtf8(v.GetString(), int(v.GetStringLength())) : fallback;
}

// The members a row may carry, by name; the first occurrence of a name counts.
template <class Field> class Members
{
public:
    Members(std::initializer_list<std::pair<const std::string_view, Field>> fields) : byName(fields) {}

    // Calls handle(field, value) for every known member of the object, once per name.
    template <class Handle> void read(const rapidjson::Value& object, Handle handle) const
    {
        unsigned long long seen = 0;
        for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
            const auto found = byName.find(name(m->name));
            if (found == byName.end())
                continue;
            const unsigned long long bit = 1ull << static_cast<int>(found->second);
            if (seen & bit)
                continue;
            seen |= bit;
            handle(found->second, m->value);
        }
    }

private:
    std::unordered_map<std::string_view, Field> byName;
};

} // namespace jsonfields
