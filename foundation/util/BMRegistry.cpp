/*
 * Maps registry calls for one fixed hive onto a registry store and keeps a few Windows keys in
 * step with the desktop. Writing or deleting a value under the machine Run key also writes or
 * removes an autostart entry. Reading the user's Desktop or Start Menu shell folder, or the
 * default http open command, asks the desktop when the store can't give the value. The first
 * constructor owns its store and desktop; the second keeps pointers to the caller's, which must
 * outlive this object.
 */
#include "foundation/util/BMRegistry.h"

#include "platform/registry/FileRegistry.h"
#include "platform/shell/Desktop.h"

namespace {

constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kHttpOpenKey = "SOFTWARE\\Classes\\http\\shell\\open\\command";

// Joins the parts CRegistryTree::SplitPath returns with backslashes, giving Is one form of the
// caller's path to compare with the constants.
QString NormalPath(const QString& path)
{
    return CRegistryTree::SplitPath(path).join(u'\\');
}

} // namespace

CBMRegistry::CBMRegistry(ERegHive root)
    : m_root(root), m_ownRegistry(std::make_unique<CFileRegistry>()),
      m_ownDesktop(std::make_unique<CXdgDesktop>()), m_pRegistry(m_ownRegistry.get()),
      m_pDesktop(m_ownDesktop.get())
{
}

CBMRegistry::CBMRegistry(ERegHive root, CRegistry& registry, IDesktop& desktop)
    : m_root(root), m_pRegistry(&registry), m_pDesktop(&desktop)
{
}

CBMRegistry::~CBMRegistry() = default;

bool CBMRegistry::Is(ERegHive hive, const QString& subKey, const char* path) const
{
    // True only for this object's hive; the path comparison ignores case.
    return m_root == hive && NormalPath(subKey).compare(QLatin1String(path), Qt::CaseInsensitive) == 0;
}

QString CBMRegistry::DesktopValue(const QString& subKey, const QString& valueName) const
{
    // Returns empty for any key or value not mapped here, and ReadString takes empty as not found.
    if (Is(HKEY_CURRENT_USER, subKey, kShellFoldersKey)) {
        if (valueName.compare(QLatin1String("Desktop"), Qt::CaseInsensitive) == 0)
            return m_pDesktop->UserDirectory(QStringLiteral("DESKTOP"));
        if (valueName.compare(QLatin1String("Start Menu"), Qt::CaseInsensitive) == 0)
            return m_pDesktop->ApplicationsDirectory();
    }
    if (Is(HKEY_LOCAL_MACHINE, subKey, kHttpOpenKey) && valueName.isEmpty())
        return m_pDesktop->BrowserOpenCommand();
    return {};
}

bool CBMRegistry::DeleteValue(const QString& subKey, const QString& valueName)
{
    const ERegResult result = m_pRegistry->DeleteValue(m_root, subKey, valueName);
    // A value that was already absent counts as deleted. For the Run key the autostart entry is
    // still removed, and a failure there alone makes the result false.
    bool ok = result == ERegResult::Success || result == ERegResult::NotFound;
    if (Is(HKEY_LOCAL_MACHINE, subKey, kRunKey)) {
        QString error;
        if (!m_pDesktop->RemoveAutostartEntry(valueName, &error)) {
            qWarning("kestro: %s", qPrintable(error));
            ok = false;
        }
    }
    return ok;
}

bool CBMRegistry::DeleteKey(const QString& subKey, const QString& childKey)
{
    // Nothing is deleted when the child name is empty or the parent key is missing.
    if (childKey.isEmpty() || !m_pRegistry->KeyExists(m_root, subKey))
        return false;
    return m_pRegistry->DeleteKey(m_root, subKey + u'\\' + childKey) == ERegResult::Success;
}

bool CBMRegistry::WriteString(const QString& subKey, const QString& valueName, const QString& text)
{
    bool ok =
        m_pRegistry->SetValue(m_root, subKey, valueName, SRegValue::String(text)) == ERegResult::Success;
    // The autostart entry is written only after the store accepts the value. If that write fails
    // the result is false, but the store keeps the value.
    if (ok && Is(HKEY_LOCAL_MACHINE, subKey, kRunKey)) {
        QString error;
        ok = m_pDesktop->WriteAutostartEntry(valueName, text, &error);
        if (!ok)
            qWarning("kestro: %s", qPrintable(error));
    }
    return ok;
}

bool CBMRegistry::ReadString(const QString& subKey, const QString& valueName, QString& out) const
{
    SRegValue value;
    const ERegResult result = m_pRegistry->GetValue(m_root, subKey, valueName, &value);
    if (result == ERegResult::Success) {
        // A stored value of another type gives false without asking the desktop. Every other
        // failed result, not only NotFound, falls back to it.
        if (value.type != ERegType::String)
            return false;
        out = value.text;
        return true;
    }
    const QString fromDesktop = DesktopValue(subKey, valueName);
    if (fromDesktop.isEmpty())
        return false;
    out = fromDesktop;
    return true;
}

ERegResult CBMRegistry::DeleteTree(const QString& subKey)
{
    return m_pRegistry->DeleteTree(m_root, subKey);
}

int CBMRegistry::EnumValues(const QString& subKey, QMap<QString, ERegType>* types, QStringList* names) const
{
    const QList<SRegValueInfo> values = m_pRegistry->EnumValues(m_root, subKey);
    for (const SRegValueInfo& info : values) {
        if (types)
            types->insert(info.name, info.type);
        if (names)
            names->append(info.name);
    }
    // Gives the count even when both outputs are null; names and types are added to what the
    // caller passed.
    return int(values.size());
}

int CBMRegistry::EnumSubKeys(const QString& subKey, QStringList& names) const
{
    const QStringList children = m_pRegistry->EnumSubKeys(m_root, subKey);
    // Appends to names; the count covers only this key's children.
    names += children;
    return int(children.size());
}
