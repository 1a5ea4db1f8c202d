#pragma once
// Reads the menus of a Mosaic hotlist into the start folder: every section with a Menu_Type
// is a top menu; each menu becomes a folder named by its Menu_Name, its items bookmarks, its
// "MENU,UserMenu<n>" items the menus below it (the section "User Menu<n>"), each taken where it
// is first referenced. An item is name,address,time: a last field in the time form is dropped, the
// address begins at the first field after the name that starts with an address scheme
// ("http://", "mailto:", "javascript:"; see AddressScheme.h), so names and addresses may hold
// commas. Each menu is read at most once per import: a second
// reference (a cycle, or many menus naming one), or one past 200 levels, is skipped and counted,
// so the work is bounded by the file's size. Files that are not UTF-8 are read in the charset
// detected for them.

#include "exchange/ImpExpTask.h"

#include <QSet>
#include <QStringList>

class CBMIniFile;

class CImportMosaic final : public CImpExpTask
{
public:
    explicit CImportMosaic(IBookmarkSink* sink) : m_pSink(sink) {}

    // Reads the file at the path; 0 when it can't be read or holds no section, or when
    // cancelled, else 1. What was added stays.
    int Run() override;

    static constexpr int kMaxDepth = 200;

private:
    // The menus of the list under parent, each with the menus it references; open holds the
    // case-folded names of the menus being read on the way down, seen those of every menu taken.
    int ImportMenus(CBMIniFile& ini, const QStringList& sections, TFolderItem parent, QStringList& open,
                    QSet<QString>& seen);
    void AddItem(const QString& value, TFolderItem folder);

    IBookmarkSink* m_pSink = nullptr; // not owned
};

namespace kestro {

// The name and the address of a hotlist item's value.
void SplitMosaicItem(const QString& value, QString& name, QString& address);
// Whether the value is a submenu reference, exactly "MENU," and a section name; the name then.
bool IsMosaicMenuReference(const QString& value, QString* section);

} // namespace kestro
