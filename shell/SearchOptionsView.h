#pragma once
// The "Search" tab of the Workspace bar: the text, the fields to look in, the scope, a date filter
// and the status and advanced filters in three collapsible groups, and "&Search Now", which
// shows the hits in the URL list and their count in the caption over it.

#include "store/UrlSearch.h"

#include <QPointer>
#include <QWidget>

class CBMDBTreeView;
class CKestroView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

// A group whose header button shows and hides its body.
class CSearchOptionsGroup final : public QWidget
{
    Q_OBJECT
public:
    CSearchOptionsGroup(const QString& expanded, const QString& collapsed, QWidget* parent = nullptr);
    QWidget* Body() const { return m_pBody; }
    QToolButton* Header() const { return m_pHeader; }
    void SetExpanded(bool expanded);
    bool IsExpanded() const;

private:
    QString m_strExpanded, m_strCollapsed;
    QToolButton* m_pHeader = nullptr;
    QWidget* m_pBody = nullptr;
};

class CSearchOptionsView final : public QWidget
{
    Q_OBJECT
public:
    enum
    {
        IDC_TEXT = 1005,
        IDC_FIELDS = 1134,
        IDC_SELECTED_FOLDER = 1130,
        IDC_ENTIRE_FILE = 1131,
        IDC_SEARCH_NOW = 1132,
        IDC_DATE_GROUP = 1135,
        IDC_DATE_KIND = 1044,
        IDC_DATE_FROM = 1045,
        IDC_DATE_TO = 1046,
        IDC_STATUS_GROUP = 1136,
        IDC_VALID = 1042,
        IDC_DUPLICATE = 1043,
        IDC_UPDATE = 1047,
        IDC_ADVANCED_GROUP = 1139,
        IDC_SUBFOLDERS = 1137,
        IDC_CASE = 1138,
    };

    // Neither is owned; both must outlive the pane or go with the frame that holds all three.
    CSearchOptionsView(CBMDBTreeView& tree, CKestroView& list, QWidget* parent = nullptr);

    // The pane's controls as criteria; a status box filled in means either value.
    UrlSearchCriteria ReadCriteria() const;
    void OnSearchNow();
    // Enabled exactly while the tree's selection is a folder or a file root.
    void OnUpdateSearchNow();

    QWidget* Control(int id) const;
    CSearchOptionsGroup* Group(int id) const;
    // The wait window shows after this long (for tests).
    void SetWaitDelay(int ms) { m_nWaitDelayMs = ms; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();

    CBMDBTreeView& m_tree;
    QPointer<CKestroView> m_pList;
    QLineEdit* m_pText = nullptr;
    QListWidget* m_pFields = nullptr;
    QRadioButton* m_pSelectedFolder = nullptr;
    QRadioButton* m_pEntireFile = nullptr;
    QPushButton* m_pSearchNow = nullptr;
    CSearchOptionsGroup* m_pDateGroup = nullptr;
    QComboBox* m_pDateKind = nullptr;
    QDateEdit* m_pDateFrom = nullptr;
    QDateEdit* m_pDateTo = nullptr;
    CSearchOptionsGroup* m_pStatusGroup = nullptr;
    QCheckBox* m_pValid = nullptr;
    QCheckBox* m_pDuplicate = nullptr;
    QCheckBox* m_pUpdate = nullptr;
    CSearchOptionsGroup* m_pAdvancedGroup = nullptr;
    QCheckBox* m_pSubfolders = nullptr;
    QCheckBox* m_pCase = nullptr;
    int m_nWaitDelayMs = -1;
    bool m_bSearching = false;
};
