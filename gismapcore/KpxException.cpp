/*
 * Stores the message as UTF-8 and implements raise and clone, through which Qt can carry the
 * exception to another thread with its type kept.
 */
#include "KpxException.h"

namespace kpx {

KpxException::KpxException(const QString& message) : m_message(message.toUtf8()) {}

KpxException::KpxException(const KpxException& other) : QException(other), m_message(other.m_message) {}

KpxException& KpxException::operator=(const KpxException& other)
{
    QException::operator=(other);
    m_message = other.m_message;
    return *this;
}

KpxException::~KpxException() = default;

const char* KpxException::what() const noexcept
{
    // Points into the member, so the text lasts only as long as this object.
    return m_message.constData();
}

void KpxException::raise() const
{
    throw *this;
}

KpxException* KpxException::clone() const
{
    return new KpxException(*this);
}

} // namespace kpx
