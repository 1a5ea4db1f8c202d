#include "exchange/ImportMosaic.h"

#include "exchange/AddressScheme.h"
#include "foundation/util/BMIniFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// The time this program's exports and the old program's end an item with: "03-Mar-065 14:02:11"
// (year, month's name, day of the year, time of day).
bool IsMosaicTime(const QString& field)
{
    static const QRegularExpression time(
        QStringLiteral("^\\d{2}-[^-]{1,12}-\\d{1,3} \\d{1,2}:\\d{2}:\\d{2}$"));
    return time.match(field).hasMatch();
}

} // namespace

namespace kestro {

void SplitMosaicItem(const QString& value, QString& name, QString& address)
{
    name.clear();
    address.clear();
    QStringList fields = value.split(u',');
    if (fields.size() < 2)
        return;
    const bool timed = IsMosaicTime(fields.back());
    if (timed)
        fields.removeLast();
    // The address is the first field after the name that starts with a scheme, with every field
    // after it: addresses hold commas, and so do names.
    for (qsizetype i = 1; i < fields.size(); ++i) {
        if (kestro::BeginsWithAddressScheme(fields[i])) {
            name = fields.mid(0, i).join(u',');
            address = fields.mid(i).join(u',');
            return;
        }
    }
    // No scheme: the last field is the address, the time before it gone; a last field that is no
    // time is still taken as one when the item has three fields or more.
    if (!timed && fields.size() >= 3)
        fields.removeLast();
    address = fields.size() >= 2 ? fields.takeLast() : QString();
    name = fields.join(u',');
}

bool IsMosaicMenuReference(const QString& value, QString* section)
{
    static const QString prefix = QStringLiteral("MENU,");
    if (!value.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QString rest = value.mid(prefix.size());
    // Any case, as other programs write it; "Menu,http://…,time" is a bookmark named Menu.
    if (rest.trimmed().isEmpty() || rest.contains(u',') || kestro::BeginsWithAddressScheme(rest))
        return false;
    if (section)
        *section = rest;
    return true;
}

} // namespace kestro

int CImportMosaic::Run()
{
    CBMIniFile ini;
    ini.SetDetectEncoding(true);
    if (!ini.SetFileName(GetPath()) || !QFileInfo(GetPath()).isFile()) {
        SetFailure(QStringLiteral("Cannot read the file \"%1\": it does not exist.").arg(GetPath()));
        return 0;
    }
    if (m_pProgressDlg) {
        m_pProgressDlg->EnableCancel(false);
        m_pProgressDlg->Pump();
        m_pProgressDlg->SetTotal(ini.GetItemCount());
        m_pProgressDlg->EnableCancel(true);
    }
    QStringList names;
    if (!ini.GetSectionNames(names)) {
        SetFailure(QStringLiteral("No menus were found in the file \"%1\".").arg(GetPath()));
        return 0;
    }
    QStringList top;
    QSet<QString> seen;
    for (const QString& name : names) {
        if (ini.GetString(name, QStringLiteral("Menu_Type")).value_or(QString()).isEmpty())
            continue;
        const QString key = name.trimmed().toCaseFolded();
        if (seen.contains(key)) {
            CountSkippedEntry();
            continue;
        }
        seen.insert(key);
        top << name;
    }
    NoteGuessedCharset(ini.GetGuessedReading());
    StartAdds(m_pSink);
    QStringList open;
    const int result = ImportMenus(ini, top, m_hStartItem, open, seen);
    CommitAdds();
    ShowProgressNow();
    return result;
}

int CImportMosaic::ImportMenus(CBMIniFile& ini, const QStringList& sections, TFolderItem parent,
                               QStringList& open, QSet<QString>& seen)
{
    Pump();
    if (IsCancelled())
        return 0;
    for (const QString& section : sections) {
        Pump();
        if (IsCancelled())
            return 0;
        const QString name = ini.GetString(section, QStringLiteral("Menu_Name")).value_or(QString());
        const TFolderItem folder = AddFolderCounted(name, parent);

        QList<CBMIniPair> pairs;
        QStringList submenus;
        ini.GetSection(section, pairs);
        for (const CBMIniPair& pair : pairs) {
            Pump();
            if (IsCancelled())
                break;
            const QString& value = pair.m_strValue;
            if (pair.m_strKey.compare(QLatin1String("Menu_Name"), Qt::CaseInsensitive) == 0 ||
                pair.m_strKey.compare(QLatin1String("Menu_Type"), Qt::CaseInsensitive) == 0 ||
                value.isEmpty()) {
                ItemDone({}, value);
                continue;
            }
            QString submenu;
            if (kestro::IsMosaicMenuReference(value, &submenu)) {
                // The item names "UserMenu<n>", the section is "User Menu<n>".
                if (submenu.size() >= 5)
                    submenu.insert(4, u' ');
                submenus << submenu;
                ItemDone({}, value);
                continue;
            }
            AddItem(value, folder);
        }

        // Each menu is read once: a menu referenced again (a cycle, or many menus naming one)
        // would otherwise be read without end or over and over; so would a chain too deep.
        open << section.toCaseFolded();
        QStringList below;
        for (const QString& submenu : submenus) {
            const QString key = submenu.trimmed().toCaseFolded();
            if (seen.contains(key) || open.size() >= kMaxDepth) {
                CountSkippedEntry();
                continue;
            }
            seen.insert(key);
            below << submenu;
        }
        const int result = ImportMenus(ini, below, folder, open, seen);
        open.removeLast();
        if (result == 0)
            return 0;
    }
    return 1;
}

void CImportMosaic::AddItem(const QString& value, TFolderItem folder)
{
    QString name, address;
    kestro::SplitMosaicItem(value, name, address);
    const auto folderPath = [sink = m_pSink, folder] { return sink->GetItemPath(folder); };
    if (name.isEmpty() && address.isEmpty()) {
        ItemDone(folderPath, name);
        return;
    }
    AddUrlCounted(name, address, folder, nullptr);
    ItemDone(folderPath, name);
}
