#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace testsupport {

CTempDir::CTempDir()
{
    EXPECT_TRUE(m_dir.isValid()) << "cannot create a temporary directory";
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString DataPath(const QString& name)
{
    const QString root = qEnvironmentVariable("KESTRO_TEST_DATA", QStringLiteral(KESTRO_TEST_DATA_DIR));
    return QDir(root).filePath(name);
}

} // namespace testsupport
