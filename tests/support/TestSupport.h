#pragma once
// Small helpers shared by the test suites.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace testsupport {

// A temporary directory that lives as long as the object; fails the test when it can't be made.
class CTempDir final
{
public:
    CTempDir();
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Directory of the checked-in fixtures (tests/data).
QString DataPath(const QString& name);

// The unprivileged user the permission tests run as (permission bits do not bind root).
constexpr unsigned kNobody = 65534;
// Runs body in a forked child as uid/gid 65534 with no supplementary groups and returns its exit
// code: 100 when it could not drop, -1 when it did not end normally. The child reports by its code
// only; it never touches the test framework.
int RunAsNobody(const std::function<int()>& body);

} // namespace testsupport
