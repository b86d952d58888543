#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

namespace kpx {

// The map engine's one exception type. It marks misuse of an engine object by its caller (a
// programming error), never a condition that user input or stored data can provoke. The message
// always starts with "Error on <qualified operation>: ".
class KpxException : public QException
{
public:
    explicit KpxException(const QString& message);
    KpxException(const KpxException& other);
    KpxException& operator=(const KpxException& other);
    ~KpxException() override;

    const char* what() const noexcept override;
    void raise() const override;
    KpxException* clone() const override;

private:
    QByteArray m_message; // UTF-8, converted once
};

} // namespace kpx
