#include "foundation/db/SiblingFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace nxdb {

int MakeSiblingFile(const QString& documentPath, const QString& tag, QString* path, QString* error)
{
    const QFileInfo document(documentPath);
    QByteArray name = QFile::encodeName(document.absolutePath() + QStringLiteral("/.") + document.fileName() +
                                        u'.' + tag + QStringLiteral("XXXXXX"));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    *path = QFile::decodeName(name);
    return fd;
}

} // namespace nxdb
