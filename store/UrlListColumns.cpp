/*
 * Looks up a bookmark column by id, turns stored level and flag texts into what list cells show,
 * and builds the list's select statements and caption. The column table is indexed by id, so its
 * order must match the ids the header names (name at 1, level at 3). Both select builders share
 * one template that puts url_id first and excludes rows whose edit_flag is 'D' or 'X'.
 */
#include "store/UrlListColumns.h"

#include <iterator>

namespace kestro {

namespace {

constexpr int L = 0;
constexpr int R = 1;

// One entry per id, by position: entry 1 is url_name and entry 3 url_level, matching
// kUrlNameColumn and kUrlLevelColumn; entries past 16 have width 0 and left alignment.
constexpr SUrlColumn kColumns[kUrlColumnCount] = {
    {"url_id", "网址标识", 0, L},
    {"url_name", "Name", 200, L},
    {"url_address", "URL", 150, L},
    {"url_level", "Level", 80, R},
    {"url_notes", "Note", 200, R},
    {"url_keywords", "keywords", 200, R},
    {"url_needauth", "Authentication", 60, R},
    {"url_authname", "Login name", 100, R},
    {"url_isvalid", "Valid", 40, R},
    {"url_isduplicated", "Duplicate", 40, R},
    {"url_ischecking", "Checking", 50, R},
    {"url_isupdated", "Updated", 50, R},
    {"url_lastacctime", "Last access time", 120, R},
    {"url_lastchktime", "Last verify time", 120, R},
    {"url_lastmfytime", "Last update time", 120, R},
    {"url_doctype", "Doc type", 60, R},
    {"url_doclen", "Doc length", 80, R},
    {"url_auto_check", "自动验证", 0, L},
    {"url_chk_interval", "验证间隔", 0, L},
    {"url_interval_value", "验证间隔类型", 0, L},
    {"url_star_datetime", "自动验证开始时间", 0, L},
    {"url_type_id", "url_type_id", 0, L},
    {"url_authpwd", "登录密码", 0, L},
    {"url_updatettl", "url_updatettl", 0, L},
    {"url_updateaddr", "url_updateaddr", 0, L},
    {"url_chk_method", "url_chk_method", 0, L},
    {"url_chk_ignore", "url_chk_ignore", 0, L},
    {"url_imp_title", "url_imp_title", 0, L},
    {"url_imp_addr", "url_imp_addr", 0, L},
    {"url_imp_desc", "url_imp_desc", 0, L},
    {"url_imp_keywds", "url_imp_keywds", 0, L},
    {"url_imp_others", "url_imp_others", 0, L},
    {"url_do_update", "url_do_update", 0, L},
    {"url_do_failed", "url_do_failed", 0, L},
    {"url_show_msgbox", "url_show_msgbox", 0, L},
    {"url_play_wave", "url_play_wave", 0, L},
    {"url_wave_path", "url_wave_path", 0, L},
    {"url_send_mail", "url_send_mail", 0, L},
    {"url_mailto", "url_mailto", 0, L},
    {"url_mail_whys", "url_mail_whys", 0, L},
    {"url_mail_visited", "url_mail_visited", 0, L},
    {"url_downld_file", "url_downld_file", 0, L},
    {"url_downld_path", "url_downld_path", 0, L},
    {"url_downld_visited", "url_downld_visited", 0, L},
};

constexpr int kMaxStars = 5;

// The yes/no columns by table position: url_needauth (6), url_isvalid through url_isupdated (8 to
// 11) and url_auto_check (17).
bool IsFlagColumn(int id)
{
    switch (id) {
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 17:
        return true;
    default:
        return false;
    }
}

} // namespace

const SUrlColumn* UrlColumn(int id)
{
    return id >= 0 && id < int(std::size(kColumns)) ? &kColumns[id] : nullptr;
}

bool IsFormattedUrlColumn(int columnId)
{
    return columnId == kUrlLevelColumn || IsFlagColumn(columnId);
}

QString FormatUrlCellText(int columnId, const QString& stored)
{
    if (!IsFormattedUrlColumn(columnId))
        return stored;
    if (columnId == kUrlLevelColumn) {
        // An empty or non-numeric level reads as 0 and shows nothing; otherwise one star per
        // level, capped at five, so " 7" trims to 7 and shows five stars.
        const int level = stored.isEmpty() ? 0 : stored.trimmed().toInt();
        return level > 0 ? QString(qMin(level, kMaxStars), QChar(0x2605)) : QString();
    }
    // Only an exact "Y" counts as yes; "y", "N", empty or anything else shows "No".
    return stored == QLatin1String("Y") ? QStringLiteral("Yes") : QStringLiteral("No");
}

namespace {

QString SelectUrlsWhere(const QStringList& columnNames, const QString& condition)
{
    QStringList names{QStringLiteral("url_id")};
    names += columnNames;
    return QStringLiteral("select %1 from %2 where (%3) \t\tand (edit_flag not in ('D', 'X'))")
        .arg(names.join(QStringLiteral(", ")), QStringLiteral("kt_url"), condition);
}

} // namespace

QString BuildUrlSelectSql(const QStringList& columnNames, long folderId)
{
    return SelectUrlsWhere(columnNames, QStringLiteral("url_type_id = %1").arg(folderId));
}

QString BuildUrlRowsSql(const QStringList& columnNames, int idCount)
{
    // idCount 0 still gets one '?', so the statement never contains "in ()"; idCount 3 gives "in
    // (?,?,?)".
    QStringList marks(qMax(idCount, 1), QStringLiteral("?"));
    return SelectUrlsWhere(columnNames, QStringLiteral("url_id in (%1)").arg(marks.join(QLatin1Char(','))));
}

QString UrlListCaption(const QString& itemPath, long folderId, int count)
{
    // An item with no folder (id <= 0) shows only its path, without a count.
    if (folderId <= 0)
        return itemPath;
    // All at once: a '%' in a folder name must not be taken for a placeholder.
    return QStringLiteral("%1             Total %2 URLs").arg(itemPath, QString::number(count));
}

} // namespace kestro
