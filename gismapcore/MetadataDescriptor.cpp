/*
 * Numbers the trimmed, non-empty names of a list and gives indexed access to a separate value
 * vector that grows on demand.
 */
#include "MetadataDescriptor.h"

#include "KpxException.h"

#include <QStringList>

namespace kpx {

bool MetadataDescriptor::create(const QString& list)
{
    m_fields.clear();
    int counter = 0;
    const QStringList parts = list.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString& part : parts) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        // Names read before a bad one stay stored when this throws: "id,Name" leaves id at 0.
        if (name.compare(name.toLower(), Qt::CaseSensitive) != 0) {
            throw KpxException(QStringLiteral("Error on %1: field %2 is not lowercase")
                                   .arg(QStringLiteral("kpx::MetadataDescriptor::create"), name));
        }
        // A repeated name takes the later position: "a,b,a" gives a 2 and b 1, and position 0 has
        // no name.
        m_fields.insert(name, counter);
        ++counter;
    }
    return true;
}

int MetadataDescriptor::indexOf(const QString& name) const
{
    return m_fields.value(name, -1);
}

QVariant& MetadataDescriptor::valueAt(QVector<QVariant>& values, int position)
{
    if (position < 0) {
        // The caller passed the -1 of an unknown name: hand out a value that nobody reads.
        thread_local QVariant scratch;
        scratch = QVariant();
        return scratch;
    }
    // Growing the vector can invalidate a reference returned by an earlier call.
    if (position >= values.size())
        values.resize(position + 1);
    return values[position]; // non-const operator[] detaches a shared vector
}

void MetadataDescriptor::setValue(QVector<QVariant>& values, int position, const QVariant& value)
{
    if (position < 0)
        return;
    valueAt(values, position) = value;
}

} // namespace kpx
