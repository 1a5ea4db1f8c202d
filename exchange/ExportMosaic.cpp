#include "exchange/ExportMosaic.h"

#include "exchange/AddressScheme.h"
#include "exchange/ExchangeText.h"

#include <QDateTime>
#include <QIODevice>
#include <QLocale>

#include <vector>

namespace kestro {

QString MosaicTimeText(const QDateTime& time)
{
    // %y-%b-%j: the day of the year, and the month's name as the C library gives it.
    return QLocale::c().toString(time, QStringLiteral("yy-MMM-")) +
           QStringLiteral("%1").arg(time.date().dayOfYear(), 3, 10, QLatin1Char('0')) +
           QLocale::c().toString(time, QStringLiteral(" HH:mm:ss"));
}

} // namespace kestro

CExportMosaic::CExportMosaic(IFolderSource* source)
    : m_pSource(source), m_strTimeText(kestro::MosaicTimeText(QDateTime::currentDateTime()))
{
}

int CExportMosaic::Run()
{
    return WriteExportFile([this](QIODevice& device) { return Export(device) == 1; });
}

int CExportMosaic::Export(QIODevice& device)
{
    SetExportTotal(*m_pSource);
    m_nMenuCounter = 0;
    m_menus.clear();
    ExportMenu(m_hStartItem);
    CCrlfWriter writer(device);
    for (qsizetype menu = 0; menu < m_menus.size(); ++menu) {
        writer.Write(QStringLiteral("[User Menu%1]\n").arg(menu));
        for (const QString& line : m_menus[menu].m_lines)
            writer.Write(line + u'\n');
    }
    const bool written = writer.Flush();
    ShowProgressNow();
    return written ? 1 : 0;
}

void CExportMosaic::ExportMenu(TFolderItem start)
{
    // An explicit stack of the menus being written: foreign trees nest deeper than the call
    // stack holds. A menu's bookmarks are written when it is begun, its subfolders one by one.
    struct SLevel
    {
        qsizetype m_nMenu = 0;
        QList<TFolderItem> m_children;
        qsizetype m_nNext = 0;
        int m_nItem = 0;
    };
    std::vector<SLevel> levels;
    const auto begin = [&](TFolderItem item) {
        const qsizetype menu = m_menus.size();
        m_menus.append(SMenu());
        QStringList& lines = m_menus.back().m_lines;
        lines << QStringLiteral("Menu_Name=") + kestro::OneLine(m_pSource->GetItemText(item));
        if (menu == 0)
            lines << QStringLiteral("Menu_Type=TOPLEVEL");
        int number = 0;
        const auto folderPath = [source = m_pSource, item] { return source->GetItemPath(item); };
        ForEachExportUrl(*m_pSource, item, [&](const SUrlRow& row) {
            const QString name = kestro::OneLine(row.m_strName);
            QString address = kestro::OneLine(row.m_strAddress);
            // The reader finds the address by its scheme. Without one it takes the last field, so
            // the commas of such an address are written as %2C, the same address.
            if (address.contains(u',') && !kestro::BeginsWithAddressScheme(address))
                address.replace(u',', QStringLiteral("%2C"));
            const QString value = name + u',' + address + u',' + m_strTimeText;
            m_menus[menu].m_lines << QStringLiteral("Item%1=").arg(number++) + value;
            ItemDone(folderPath, value);
            return true;
        });
        levels.push_back({menu, m_pSource->GetChildren(item), 0, number});
    };

    begin(start);
    while (!levels.empty()) {
        SLevel& level = levels.back();
        if (level.m_nNext >= level.m_children.size() || IsCancelled()) {
            levels.pop_back();
            continue;
        }
        const TFolderItem child = level.m_children[level.m_nNext++];
        m_menus[level.m_nMenu].m_lines
            << QStringLiteral("Item%1=MENU,UserMenu%2").arg(level.m_nItem++).arg(++m_nMenuCounter);
        begin(child);
    }
}
