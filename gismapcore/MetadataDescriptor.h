#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

namespace kpx {

// Maps a comma-separated list of lower-case field names to positions 0, 1, 2... so that settings
// and attribute values can live in a plain QVector<QVariant> kept by the owner and still be found
// by name.
class MetadataDescriptor
{
public:
    // Replaces every name from the list; throws KpxException on a name that is not lower case.
    bool create(const QString& list);

    // Exact, case-sensitive look-up; -1 when the name is not held.
    int indexOf(const QString& name) const;

    // Entry at the position, growing the vector with null values when it is too short. A negative
    // position never touches the vector: the reference then points at a scratch value.
    static QVariant& valueAt(QVector<QVariant>& values, int position);
    static void setValue(QVector<QVariant>& values, int position, const QVariant& value);

private:
    QMap<QString, int> m_fields;
};

} // namespace kpx
