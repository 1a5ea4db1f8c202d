/*
 * Builds the search pane, a scrolling form of text, field list, scope choice, Search Now button
 * and three collapsible groups, and tags each control with a "controlId" property so Control and
 * Group can find it by id. OnSearchNow reads the form into UrlSearchCriteria and picks the start
 * folder from the tree: the file root when the whole file is searched. It runs the search through
 * a wait dialog on that file's connection, then shows the hits and a caption in the list. The
 * button is enabled only while no search runs and the tree has a folder or file root selected, and
 * m_bSearching keeps a second search from starting while the wait dialog is open.
 */
#include "shell/SearchOptionsView.h"

#include "foundation/ui/BMSkin.h"
#include "foundation/util/MessageBox.h"
#include "shell/SearchWaitDlg.h"
#include "store/BMDBTreeView.h"
#include "store/KestroView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The pane's icon is image 143; a stand-in from the style until the program carries the art.
QIcon PaneIcon()
{
    const QString art = QStringLiteral(":/kestro/skin/143.png");
    return QFile::exists(art) ? QIcon(art)
                              : QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView);
}

// A status box: filled in (the start) lets either value through, checked wants 'Y', clear 'N'.
QCheckBox* StatusBox(const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    // Tristate lets a click reach the filled-in state again, not only code.
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    box->setToolTip(QStringLiteral("Filled in: either; checked: yes; clear: no"));
    return box;
}

// The filled-in state maps to Any.
EStatusFilter StatusOf(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked:
        return EStatusFilter::Yes;
    case Qt::Unchecked:
        return EStatusFilter::No;
    default:
        return EStatusFilter::Any;
    }
}

void SetId(QWidget* widget, int id)
{
    // Control returns the first widget carrying an id, so each id is given to one widget only.
    widget->setProperty("controlId", id);
}

} // namespace

// A bold, flat header button toggles the body below it; its text shows whichever label matches the
// state.
CSearchOptionsGroup::CSearchOptionsGroup(const QString& expanded, const QString& collapsed, QWidget* parent)
    : QWidget(parent), m_strExpanded(expanded), m_strCollapsed(collapsed)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_pHeader = new QToolButton(this);
    m_pHeader->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pHeader->setAutoRaise(true);
    m_pHeader->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = m_pHeader->font();
    bold.setBold(true);
    m_pHeader->setFont(bold);
    m_pBody = new QWidget(this);
    layout->addWidget(m_pHeader);
    layout->addWidget(m_pBody);
    connect(m_pHeader, &QToolButton::clicked, this, [this] { SetExpanded(!IsExpanded()); });
    // Starts collapsed, so the header shows the collapsed label from the first paint.
    SetExpanded(false);
}

void CSearchOptionsGroup::SetExpanded(bool expanded)
{
    m_pBody->setVisible(expanded);
    m_pHeader->setText(expanded ? m_strExpanded : m_strCollapsed);
}

bool CSearchOptionsGroup::IsExpanded() const
{
    // isHidden reflects the group's own setting; isVisible would also be false whenever the whole
    // pane is hidden.
    return !m_pBody->isHidden();
}

CSearchOptionsView::CSearchOptionsView(CBMDBTreeView& tree, CKestroView& list, QWidget* parent)
    : QWidget(parent), m_tree(tree), m_pList(&list)
{
    setObjectName(QStringLiteral("SearchPane"));
    Build();
    connect(m_pSearchNow, &QPushButton::clicked, this, &CSearchOptionsView::OnSearchNow);
    // Return in the text box runs the same search as the button.
    connect(m_pText, &QLineEdit::returnPressed, this, &CSearchOptionsView::OnSearchNow);
    // The tree's selection decides whether a search can start.
    connect(m_tree.selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CSearchOptionsView::OnUpdateSearchNow);
    // Resets and row changes may remove or add the selected folder, so the button state is checked
    // again.
    connect(m_tree.model(), &QAbstractItemModel::modelReset, this, &CSearchOptionsView::OnUpdateSearchNow);
    connect(m_tree.model(), &QAbstractItemModel::rowsRemoved, this, &CSearchOptionsView::OnUpdateSearchNow);
    connect(m_tree.model(), &QAbstractItemModel::rowsInserted, this, &CSearchOptionsView::OnUpdateSearchNow);
    OnUpdateSearchNow();
}

void CSearchOptionsView::Build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form takes the bar's width; only a short bar scrolls it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* form = new QWidget(scroll);
    scroll->setWidget(form);
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);

    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel(form);
    SetId(icon, 1028);
    icon->setPixmap(PaneIcon().pixmap(16, 16));
    auto* title = new QLabel(QStringLiteral("Search fro URLs"), form);
    SetId(title, 1004);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    auto* line = new QFrame(form);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* textLabel = new QLabel(QStringLiteral("Containing all the &words:"), form);
    m_pText = new QLineEdit(form);
    // A zero minimum width lets the narrow pane shrink the box below its size hint.
    m_pText->setMinimumWidth(0);
    SetId(m_pText, IDC_TEXT);
    textLabel->setBuddy(m_pText);
    layout->addWidget(textLabel);
    layout->addWidget(m_pText);

    auto* fieldsLabel = new QLabel(QStringLiteral("include &fields:"), form);
    m_pFields = new QListWidget(form);
    m_pFields->setMinimumWidth(0);
    SetId(m_pFields, IDC_FIELDS);
    // The order must match ReadCriteria, which maps rows 0 to 3 to inName, inUrl, inNotes and
    // inKeywords by index.
    for (const char* field : {"name", "URL", "Note", "Keywords"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(field), m_pFields);
        // Items can be checked but not selected, and all start unchecked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // The height fits the four rows plus both frame edges: a row of 18 and a frame of 1 give
    // 18*4+2+2 = 76.
    m_pFields->setFixedHeight(m_pFields->sizeHintForRow(0) * 4 + 2 * m_pFields->frameWidth() + 2);
    fieldsLabel->setBuddy(m_pFields);
    layout->addWidget(fieldsLabel);
    layout->addWidget(m_pFields);

    auto* scope = new QGroupBox(QStringLiteral("Search option"), form);
    auto* scopeRow = new QVBoxLayout(scope);
    m_pSelectedFolder = new QRadioButton(QStringLiteral("selected f&older"), scope);
    SetId(m_pSelectedFolder, IDC_SELECTED_FOLDER);
    m_pEntireFile = new QRadioButton(QStringLiteral("&Entire file"), scope);
    SetId(m_pEntireFile, IDC_ENTIRE_FILE);
    // The scope starts at the selected folder.
    m_pSelectedFolder->setChecked(true);
    scopeRow->addWidget(m_pSelectedFolder);
    scopeRow->addWidget(m_pEntireFile);
    layout->addWidget(scope);

    m_pSearchNow = new QPushButton(QStringLiteral("&Search Now"), form);
    SetId(m_pSearchNow, IDC_SEARCH_NOW);
    m_pSearchNow->setPalette(CBMSkin::Palette(m_pSearchNow->palette()));
    layout->addWidget(m_pSearchNow, 0, Qt::AlignHCenter);

    m_pDateGroup = new CSearchOptionsGroup(QStringLiteral("Datetime filter <<"),
                                           QStringLiteral("Datetime filter >>"), form);
    SetId(m_pDateGroup, IDC_DATE_GROUP);
    {
        auto* grid = new QGridLayout(m_pDateGroup->Body());
        grid->setContentsMargins(12, 0, 0, 0);
        m_pDateKind = new QComboBox(m_pDateGroup->Body());
        SetId(m_pDateKind, IDC_DATE_KIND);
        // The first item is blank, and an index of -1 leaves nothing chosen; ReadCriteria passes
        // the index on as it stands.
        m_pDateKind->addItems({QString(), QStringLiteral("Last access time"),
                               QStringLiteral("Last verify time"), QStringLiteral("Last update time")});
        m_pDateKind->setCurrentIndex(-1);
        // Both dates start at today.
        m_pDateFrom = new QDateEdit(QDate::currentDate(), m_pDateGroup->Body());
        SetId(m_pDateFrom, IDC_DATE_FROM);
        m_pDateTo = new QDateEdit(QDate::currentDate(), m_pDateGroup->Body());
        SetId(m_pDateTo, IDC_DATE_TO);
        for (QDateEdit* edit : {m_pDateFrom, m_pDateTo}) {
            edit->setCalendarPopup(true);
            edit->setMinimumWidth(0);
        }
        // A minimum length of 8 keeps the combo from widening to its longest item, so the pane can
        // stay narrow.
        m_pDateKind->setMinimumContentsLength(8);
        m_pDateKind->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The combo spans both columns of row 0; labels sit in column 0 and the date edits in
        // column 1.
        grid->addWidget(m_pDateKind, 0, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("between"), m_pDateGroup->Body()), 1, 0);
        grid->addWidget(m_pDateFrom, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("and"), m_pDateGroup->Body()), 2, 0);
        grid->addWidget(m_pDateTo, 2, 1);
    }
    layout->addWidget(m_pDateGroup);

    m_pStatusGroup =
        new CSearchOptionsGroup(QStringLiteral("URL status <<"), QStringLiteral("URL status >>"), form);
    SetId(m_pStatusGroup, IDC_STATUS_GROUP);
    {
        auto* column = new QVBoxLayout(m_pStatusGroup->Body());
        column->setContentsMargins(12, 0, 0, 0);
        m_pValid = StatusBox(QStringLiteral("&Valid"), m_pStatusGroup->Body());
        SetId(m_pValid, IDC_VALID);
        m_pDuplicate = StatusBox(QStringLiteral("&Duplicate"), m_pStatusGroup->Body());
        SetId(m_pDuplicate, IDC_DUPLICATE);
        m_pUpdate = StatusBox(QStringLiteral("&Update"), m_pStatusGroup->Body());
        SetId(m_pUpdate, IDC_UPDATE);
        for (QCheckBox* box : {m_pValid, m_pDuplicate, m_pUpdate})
            column->addWidget(box);
    }
    layout->addWidget(m_pStatusGroup);

    m_pAdvancedGroup =
        new CSearchOptionsGroup(QStringLiteral("Advance <<"), QStringLiteral("Advance >>"), form);
    SetId(m_pAdvancedGroup, IDC_ADVANCED_GROUP);
    {
        auto* column = new QVBoxLayout(m_pAdvancedGroup->Body());
        column->setContentsMargins(12, 0, 0, 0);
        m_pSubfolders = new QCheckBox(QStringLiteral("&Include subdirectory"), m_pAdvancedGroup->Body());
        SetId(m_pSubfolders, IDC_SUBFOLDERS);
        // Subfolders are included by default, and case sensitivity is off.
        m_pSubfolders->setChecked(true);
        m_pCase = new QCheckBox(QStringLiteral("&Case sensitive"), m_pAdvancedGroup->Body());
        SetId(m_pCase, IDC_CASE);
        column->addWidget(m_pSubfolders);
        column->addWidget(m_pCase);
    }
    layout->addWidget(m_pAdvancedGroup);
    // The stretch keeps the groups at the top when they are collapsed.
    layout->addStretch(1);
}

QWidget* CSearchOptionsView::Control(int id) const
{
    // Scans every descendant on each call; the first widget with the id wins.
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (widget->property("controlId").toInt() == id)
            return widget;
    }
    return nullptr;
}

CSearchOptionsGroup* CSearchOptionsView::Group(int id) const
{
    // Null when no widget has the id or the widget is not a group.
    return qobject_cast<CSearchOptionsGroup*>(Control(id));
}

UrlSearchCriteria CSearchOptionsView::ReadCriteria() const
{
    UrlSearchCriteria c;
    c.text = m_pText->text();
    // The pointer table binds field rows to flags in the order Build added them.
    bool* fields[] = {&c.inName, &c.inUrl, &c.inNotes, &c.inKeywords};
    for (int i = 0; i < 4; ++i)
        *fields[i] = m_pFields->item(i)->checkState() == Qt::Checked;
    c.scope =
        m_pEntireFile->isChecked() ? UrlSearchCriteria::kEntireFile : UrlSearchCriteria::kSelectedFolder;
    // -1 when no kind was chosen, 0 for the blank item.
    c.dateKind = m_pDateKind->currentIndex();
    c.dateFrom = m_pDateFrom->date();
    c.dateTo = m_pDateTo->date();
    c.valid = StatusOf(m_pValid);
    c.duplicated = StatusOf(m_pDuplicate);
    c.updated = StatusOf(m_pUpdate);
    c.includeSubfolders = m_pSubfolders->isChecked();
    c.caseSensitive = m_pCase->isChecked();
    return c;
}

void CSearchOptionsView::OnUpdateSearchNow()
{
    const CBMDBTree& tree = m_tree.GetTree();
    // Disabled while a search runs, so the wait dialog cannot be started twice.
    m_pSearchNow->setEnabled(!m_bSearching && (tree.IsFolderSelected() || tree.IsFileRootSelected()));
}

void CSearchOptionsView::showEvent(QShowEvent* event)
{
    // The state is evaluated again each time the pane is shown.
    OnUpdateSearchNow();
    QWidget::showEvent(event);
}

void CSearchOptionsView::OnSearchNow()
{
    CBMDBTree& tree = m_tree.GetTree();
    // Repeats the button's checks, because Return in the text box reaches here even while the
    // button is disabled.
    if (m_bSearching || !m_pList || !(tree.IsFolderSelected() || tree.IsFileRootSelected()))
        return;
    const UrlSearchCriteria criteria = ReadCriteria();
    CBMFolderNode* start = tree.GetSelectedItem();
    // The root of the file holding the selection; a null root ends the search without a message.
    if (criteria.scope == UrlSearchCriteria::kEntireFile)
        start = tree.GetFileRootItem(start);
    if (!start)
        return;
    // The file searched is named before anything can wait; its hits are read and shown from it,
    // whatever the list showed before.
    const SFileRef file = tree.FileRefOf(start);
    const std::shared_ptr<CNXDBConnect> connection =
        tree.EnsureConnection(file.handle) ? file.Lock() : nullptr;

    CUrlSearch search;
    search.SetCriteria(criteria);
    // The second flag is true only for a file root with subfolders included, that is, the whole
    // file.
    search.SetFolderIds(kestro::SearchFolderIds(start, criteria.includeSubfolders),
                        start->IsFileRoot() && criteria.includeSubfolders);
    // The list learns of the search before it runs.
    m_pList->SetSearchOutput(search);

    m_bSearching = true;
    OnUpdateSearchNow();
    SUrlSearchResult result;
    {
        // The dialog lives in its own scope, so it is gone before the button is enabled again and
        // the results are shown.
        CSearchWaitDlg wait(window());
        // A negative delay leaves the dialog's own default.
        if (m_nWaitDelayMs >= 0)
            wait.SetShowDelay(m_nWaitDelayMs);
        result = wait.RunSearch(search, connection.get());
    }
    m_bSearching = false;
    OnUpdateSearchNow();
    // The list may have been destroyed during the wait; the QPointer is then null.
    if (!m_pList)
        return;
    // Each hit goes on top of the ones found before it.
    std::reverse(result.hits.begin(), result.hits.end());
    // The hits are shown even when the search failed, so any found before the error stay visible.
    m_pList->ShowRows(file, std::move(result.hits));
    if (!result.ok) {
        // On failure the caption carries the error text in place of the hit count.
        m_pList->SetCaptionText(QStringLiteral("Result of searching   %1").arg(result.error));
        ShowMessageBox(result.error, {}, QMessageBox::Warning);
        return;
    }
    // The count is read from the model after ShowRows, not from the size of the hit list.
    m_pList->SetCaptionText(kestro::SearchResultCaption(m_pList->GetModel().rowCount()));
}
