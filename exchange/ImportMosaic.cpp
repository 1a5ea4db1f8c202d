#include "exchange/ImportMosaic.h"

#include "foundation/util/BMIniFile.h"

#include <QFileInfo>

namespace kestro {

void SplitMosaicItem(const QString& value, QString& name, QString& address)
{
    name.clear();
    address.clear();
    const qsizetype last = value.lastIndexOf(u',');
    if (last < 0)
        return;
    const qsizetype before = last == 0 ? -1 : value.lastIndexOf(u',', last - 1);
    if (before < 0) {
        name = value.left(last);
        address = value.mid(last + 1);
        return;
    }
    name = value.left(before);
    address = value.mid(before + 1, last - before - 1);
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
    for (const QString& name : names) {
        if (!ini.GetString(name, QStringLiteral("Menu_Type")).value_or(QString()).isEmpty())
            top << name;
    }
    NoteGuessedCharset(ini.GetGuessedEncoding());
    StartAdds(m_pSink);
    QStringList open;
    const int result = ImportMenus(ini, top, m_hStartItem, open);
    CommitAdds();
    ShowProgressNow();
    return result;
}

int CImportMosaic::ImportMenus(CBMIniFile& ini, const QStringList& sections, TFolderItem parent,
                               QStringList& open)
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
            const qsizetype comma = value.indexOf(u',');
            if (comma >= 0 && value.left(comma).compare(QLatin1String("MENU"), Qt::CaseInsensitive) == 0) {
                // The item names "UserMenu<n>", the section is "User Menu<n>".
                QString submenu = value.mid(comma + 1);
                if (submenu.size() >= 5)
                    submenu.insert(4, u' ');
                submenus << submenu;
                ItemDone({}, value);
                continue;
            }
            AddItem(value, folder);
        }

        // A menu met again on the way down would be read without end; so would a chain too deep.
        open << section.toCaseFolded();
        QStringList below;
        for (const QString& submenu : submenus) {
            if (open.contains(submenu.toCaseFolded()) || open.size() >= kMaxDepth)
                CountSkippedEntry();
            else
                below << submenu;
        }
        const int result = ImportMenus(ini, below, folder, open);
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
