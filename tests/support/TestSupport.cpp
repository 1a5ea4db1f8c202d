#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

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

int RunAsNobody(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace testsupport
