#pragma once
// The view of the folder pane: the database tree view for document files, with the folder pane's
// context menu. Its commands come from a table of command ids and handlers; until the main
// frame's command table exists, the view keeps that table itself.

#include "store/BMDBTreeView.h"

#include <QHash>

#include <functional>

class CTabClassView : public CBMDBTreeView
{
    Q_OBJECT
public:
    // Command ids of the context menu.
    enum Command
    {
        ID_NEW_FOLDER = 32793,
        ID_DELETE = 32797,
        ID_RENAME = 32796,
        ID_IMPORT_KESTRO = 32776,
        ID_IMPORT_IE = 32777,
        ID_IMPORT_NETSCAPE = 32778,
        ID_IMPORT_OPERA = 32779,
        ID_IMPORT_MOSAIC = 32780,
        ID_IMPORT_HTML = 32781,
        ID_IMPORT_CSV = 32839,
        ID_IMPORT_IE_HISTORY = 32782,
        ID_EXPORT_HTML = 32789,
        ID_EXPORT_CHM = 32848,
        ID_EXPORT_CSV = 32840,
        ID_EXPORT_IE = 32785,
        ID_EXPORT_NETSCAPE = 32786,
        ID_EXPORT_OPERA = 32787,
        ID_EXPORT_MOSAIC = 32788,
        ID_EXPAND_FOLDER = 32809,
        ID_COLLAPSE_FOLDER = 32810,
        ID_PROPERTY = 32803,
        ID_FILE_PROPERTY = 32838,
    };

    explicit CTabClassView(QWidget* parent = nullptr);

    // A command of the context menu; commands without a handler show disabled.
    void SetCommandHandler(int id, std::function<void()> handler);
    std::unique_ptr<QMenu> BuildContextMenu(CBMFolderNode* item) override;

    // The view-style setting: whether expanding or collapsing an item takes its subtree along.
    void SetAutoExpandCollapse(bool on) { m_bAutoExpandCollapse = on; }

protected:
    void OnItemExpanded(CBMFolderNode* item, bool expanded) override;

private:
    QHash<int, std::function<void()>> m_handlers;
    bool m_bAutoExpandCollapse = false;
};
