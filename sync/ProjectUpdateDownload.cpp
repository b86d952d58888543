/*
 * Builds the address that asks for one project's record and reads the reply, checking everything
 * before it hands out a value.
 */
#include "ProjectUpdateDownload.h"

#include "ServerProtocol.h"
#include "SyncLog.h"

#include <QJsonObject>
#include <cmath>
#include <limits>

QString ProjectUpdateDownload::address(const QString& apiBase, int project)
{
    return QString("%1/netProject?pkid=%2").arg(apiBase).arg(project);
}

bool ProjectUpdateDownload::read(const QString& reply, int& status, QString& descr)
{
    QJsonObject root;
    if (!ServerProtocol::parseObject(reply, ServerProtocol::Charset::Utf8, operation, root))
        return false;
    const QJsonValue project = root.value("project");
    if (!project.isObject())
        return false;
    const QJsonValue value = project.toObject().value("status");
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Infinity equals its own floor, so only the range test stops it before the cast. A status of
    // 5 passes, 5.5 is refused.
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max()) {
        qCWarning(lcSync) << operation << "status is not a whole number:" << number;
        return false;
    }
    // Both results are written only from here on, so a refused reply leaves the caller's values
    // untouched.
    status = int(number);
    const QJsonValue text = project.toObject().value("descr");
    descr = text.isString() ? text.toString() : QString();
    return true;
}
