#pragma once
// Small helpers shared by the test suites.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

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

} // namespace testsupport
