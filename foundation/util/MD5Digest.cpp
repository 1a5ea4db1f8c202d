#include "foundation/util/MD5Digest.h"

#include <QCryptographicHash>

QString GetMD5Digest(const QString& password)
{
    // Only the first 31 bytes ever counted; digests already stored depend on that.
    const QByteArray input = password.toUtf8().left(31);
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Md5).toHex());
}
