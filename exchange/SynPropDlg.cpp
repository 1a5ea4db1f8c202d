/*
 * Builds the URL sync sheet's two pages and its entry dialog from Qt widgets, each control tagged
 * with its id through the kControlId property so it can be found again by id. The sheet makes both
 * pages in OnInitDialog, lets the base class set itself up, then copies the pages' int fields into
 * their controls with Load; nothing is ever read back from the controls. The list page's Add
 * button opens a CSynItemDlg, whose two settings buttons in turn open the import and export
 * settings dialogs.
 */
#include "exchange/SynPropDlg.h"

#include "exchange/ExchangeSetDlg.h"
#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMSmallControls.h"
#include "store/PropPageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace kestro::pages;

namespace {

// Each group box carries its id as the kControlId property, as the combo box and list below set it
// by hand, so a lookup by id reaches groups as well.
QGroupBox* MakeGroup(QWidget* parent, int id, const QString& title)
{
    auto* group = new QGroupBox(title, parent);
    group->setProperty(kControlId, id);
    return group;
}

} // namespace

CPgSynPropSetting::CPgSynPropSetting(QWidget* parent) : CBMPropteryPage(QStringLiteral("同步设置"), parent)
{
    QGroupBox* settings = MakeGroup(this, IDC_SETTINGS_GROUP, QStringLiteral("同步设置"));
    m_pOnOpen = MakeCheck(settings, IDC_ON_OPEN, QStringLiteral("文件打开时执行同步操作(&S)"));
    m_pOnClose = MakeCheck(settings, IDC_ON_CLOSE, QStringLiteral("文件关闭时执行同步操作(&S)"));
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addWidget(m_pOnOpen);
    settingsLayout->addWidget(m_pOnClose);

    QGroupBox* automatic = MakeGroup(this, IDC_AUTO_GROUP, QStringLiteral("自动同步设置"));
    m_pAuto = MakeCheck(automatic, IDC_AUTO, QStringLiteral("指定自动同步操作(&A)"));
    m_pInterval = new QComboBox(automatic);
    m_pInterval->setProperty(kControlId, IDC_INTERVAL);
    // The items are minutes in this order, and m_nInterval is an index into them: index 2 shows
    // "15", index 9 shows "480".
    for (const char* minutes : {"5", "10", "15", "20", "30", "45", "60", "120", "240", "480"})
        m_pInterval->addItem(QString::fromLatin1(minutes));
    auto* every = new QHBoxLayout;
    every->addWidget(new QLabel(QStringLiteral("自动同步网址每隔 "), automatic));
    every->addWidget(m_pInterval);
    every->addWidget(new QLabel(QStringLiteral("分钟"), automatic));
    // The stretch keeps the label, the combo box and "分钟" together at the left edge.
    every->addStretch(1);
    auto* automaticLayout = new QVBoxLayout(automatic);
    automaticLayout->addWidget(m_pAuto);
    automaticLayout->addLayout(every);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settings);
    layout->addWidget(automatic);
    layout->addStretch(1);
    SetTemplateSize(this, 250, 160);
}

void CPgSynPropSetting::Load()
{
    // Any nonzero field checks its box; with the defaults all three stay unchecked.
    m_pOnOpen->setChecked(m_nSyncOnOpen != 0);
    m_pOnClose->setChecked(m_nSyncOnClose != 0);
    m_pAuto->setChecked(m_nAutoSync != 0);
    // The default -1 leaves the combo box with no current item.
    m_pInterval->setCurrentIndex(m_nInterval);
}

CPgSynPropList::CPgSynPropList(QWidget* parent) : CBMPropteryPage(QStringLiteral("同步列表"), parent)
{
    m_pList = new CBMListCtrl(this);
    m_pList->setProperty(kControlId, IDC_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels({QStringLiteral("Browser"), QStringLiteral("Directory"),
                              QStringLiteral("Folder"), QStringLiteral("Import"), QStringLiteral("Export")});
    int column = 0;
    // The widths go to columns 0 to 4 in header order: Browser 80, Directory and Folder 140 each,
    // Import and Export 40 each.
    for (int width : {80, 140, 140, 40, 40})
        m_pList->setColumnWidth(column++, width);
    m_pList->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QGroupBox* filter = MakeGroup(this, IDC_FILTER_GROUP, QStringLiteral("列表过滤(&F)"));
    auto* filterLayout = new QHBoxLayout(filter);
    const std::pair<int, const char*> filters[] = {
        {IDC_FILTER_IE, "IE列表(&C)"}, {IDC_FILTER_NC, "NC列表(&C)"}, {IDC_FILTER_OA, "OA列表(&C)"}};
    // The count 3 matches both the filters table and m_pFilters, and m_pFilters keeps the order
    // IE, NC, OA, which Load relies on.
    for (int i = 0; i < 3; ++i) {
        m_pFilters[i] = MakeCheck(filter, filters[i].first, QString::fromUtf8(filters[i].second));
        filterLayout->addWidget(m_pFilters[i]);
    }

    auto* buttons = new QHBoxLayout;
    const std::pair<int, const char*> texts[] = {{IDC_SYNC_ALL, "全部同步(&L)"},
                                                 {IDC_SYNC_SELECTED, "同步选中(&S)"},
                                                 {IDC_ADD, "增加(&A)"},
                                                 {IDC_MODIFY, "修改(&M)"},
                                                 {IDC_DELETE, "删除(&D)"}};
    for (const auto& [id, text] : texts)
        buttons->addWidget(MakeButton(this, id, QString::fromUtf8(text)));
    // These connects follow the loop because Button finds each button by its id, which exists only
    // once MakeButton has made it; Sync All, Modify and Delete get no handler.
    connect(Button(IDC_ADD), &QPushButton::clicked, this, &CPgSynPropList::AddEntry);
    connect(Button(IDC_SYNC_SELECTED), &QPushButton::clicked, this, &CPgSynPropList::SyncSelected);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addWidget(filter);
    layout->addLayout(buttons);
    SetTemplateSize(this, 250, 160);
}

QPushButton* CPgSynPropList::Button(int id) const
{
    return FindControl<QPushButton>(this, id);
}

void CPgSynPropList::Load()
{
    for (int i = 0; i < 3; ++i)
        m_pFilters[i]->setChecked((i == 0 ? m_nFilterIE : i == 1 ? m_nFilterNC : m_nFilterOA) != 0);
}

void CPgSynPropList::AddEntry()
{
    // The entry is shown and not kept: the list stays empty.
    CSynItemDlg dialog(this);
    dialog.exec();
}

void CPgSynPropList::SyncSelected()
{
    // There is no sync to run, and the list never holds an entry to run it on.
    ShowSheetMessage(QStringLiteral("No sync entry is selected."));
}

CSynItemDlg::CSynItemDlg(QWidget* parent) : CBMSkinDialog(parent)
{
    CBMSkin::ApplyFace(this);
    // Sizes and positions below are in dialog units computed from the dialog's font, so the layout
    // grows with a larger font.
    const CBMDialogUnits du(font());
    resize(du.Size(236, 150));
    SetCaptionText(QStringLiteral("网址同步详细信息"));

    auto* browser = new QComboBox(this);
    browser->setProperty(kControlId, IDC_BROWSER);
    browser->addItems({QStringLiteral("Internet Explorer"), QStringLiteral("Netscape 4.x"),
                       QStringLiteral("Netscape 6.x\\Mozilla"), QStringLiteral("Opera Hotlist")});
    browser->setGeometry(du.Rect(64, 28, 156, 12));
    QLineEdit* directory = MakeEdit(this, IDC_DIRECTORY);
    directory->setGeometry(du.Rect(64, 46, 138, 12));
    QLineEdit* folder = MakeEdit(this, IDC_FOLDER);
    folder->setGeometry(du.Rect(64, 64, 138, 12));
    const std::tuple<const char*, QWidget*, int> labels[] = {
        {"浏 览 器(&B):", browser, 30}, {"外部目录(&D):", directory, 48}, {"类型目录(&T):", folder, 66}};
    // Each label is made with its control as buddy and placed at x 10, two units below the top of
    // that control.
    for (const auto& [text, buddy, y] : labels)
        MakeLabel(QString::fromUtf8(text), buddy, this)->setGeometry(du.Rect(10, y, 52, 10));
    // The browse buttons beside the edits do nothing.
    MakeButton(this, IDC_BROWSE_DIRECTORY, QStringLiteral("..."))->setGeometry(du.Rect(204, 46, 16, 12));
    MakeButton(this, IDC_BROWSE_FOLDER, QStringLiteral("..."))->setGeometry(du.Rect(204, 64, 16, 12));

    MakeCheck(this, IDC_IMPORT, QStringLiteral("执行导入(&I)"))->setGeometry(du.Rect(64, 84, 70, 10));
    MakeCheck(this, IDC_EXPORT, QStringLiteral("执行导出(&E)"))->setGeometry(du.Rect(64, 102, 70, 10));
    QPushButton* importSettings = MakeButton(this, IDC_IMPORT_SETTINGS, QStringLiteral("导入设置"));
    importSettings->setGeometry(du.Rect(150, 82, 70, 14));
    QPushButton* exportSettings = MakeButton(this, IDC_EXPORT_SETTINGS, QStringLiteral("导出设置"));
    exportSettings->setGeometry(du.Rect(150, 100, 70, 14));
    // The settings are shown and their answers dropped: no sync reads them.
    connect(importSettings, &QPushButton::clicked, this, [this] {
        // The settings dialog is local to the lambda: it runs modally and is destroyed when the
        // lambda returns.
        CImportSetDlg settings(this);
        settings.exec();
    });
    connect(exportSettings, &QPushButton::clicked, this, [this] {
        CExportSetDlg settings(this);
        settings.exec();
    });

    // Both pointers start null and are set by AddOkCancelButtons; the loop below dereferences
    // each, so it relies on both being set.
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    AddOkCancelButtons({60, 126}, {126, 126}, &ok, &cancel);
    for (QPushButton* button : {ok, cancel}) {
        QPalette palette = button->palette();
        // Only OK and Cancel get this light grey Button colour; the other buttons keep their
        // palette.
        palette.setColor(QPalette::Button, QColor(207, 207, 207));
        button->setPalette(palette);
    }
}

QWidget* CSynItemDlg::Control(int id) const
{
    return FindControl<QWidget>(this, id);
}

CSynPropDlg::CSynPropDlg(QWidget* parent) : CBMPropSheetDlg(parent) {}

bool CSynPropDlg::OnInitDialog()
{
    // The pages are made without a parent and added before the base OnInitDialog runs, so the base
    // set-up already has both pages.
    m_pSetting = new CPgSynPropSetting;
    m_pList = new CPgSynPropList;
    AddPage(m_pSetting);
    AddPage(m_pList);
    SetCaptionText(QStringLiteral("网址同步"));
    // When the base set-up fails, no page is loaded and false is returned.
    if (!CBMPropSheetDlg::OnInitDialog())
        return false;
    ActivatePagesLastToFirst(Sheet());
    // The controls from the fields, the last page first; no page refuses.
    m_pList->Load();
    m_pSetting->Load();
    return true;
}
