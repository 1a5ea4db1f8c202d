/*
 * Builds the five property pages and moves values between their controls and FilePropData,
 * SFileFacts and SFileCounts. Each control carries a numeric id in the kControlId property, and
 * every Load and Store looks its controls up by that id, so an id changed in a constructor must
 * change in the matching Load and Store too. Load fills the controls and Store reads them back;
 * for the read-only labels of General and Statics, this means the loaded text returns as it came.
 * Only the Security page's Store can refuse: it returns a message and leaves the data untouched.
 */
#include "store/FilePropPages.h"

#include "foundation/ui/BMSmallControls.h"
#include "store/KeywordListEdit.h"
#include "store/PropPageControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStyle>

using namespace kestro::pages;

namespace {

// A sunken horizontal line that splits the grid's rows into groups.
QFrame* EtchedLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A mouse-selectable label that can be found again by id, so Store can read back the text Load put
// in.
QLabel* MakeText(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    label->setProperty(kControlId, id);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// An edit found by id with a typing limit, as the Summary and Author fields take: title 128, topic
// 255, class 64, author 64, company and address 128.
QLineEdit* MakeLimitedEdit(QWidget* parent, int id, int limit)
{
    QLineEdit* edit = MakeEdit(parent, id);
    SetTypingLimit(edit, limit);
    return edit;
}

// The multi-line note takes an id and a limit the same way; Load fills it through SetLimitedText
// and Store reads it with toPlainText.
QPlainTextEdit* MakeLimitedNote(QWidget* parent, int id, int limit)
{
    auto* note = new QPlainTextEdit(parent);
    note->setProperty(kControlId, id);
    SetTypingLimit(note, limit);
    return note;
}

} // namespace

// ---- General ----

CPgFilePropGeneral::CPgFilePropGeneral(QWidget* parent) : CBMPropteryPage(QStringLiteral("General"), parent)
{
    auto* icon = new QLabel(this);
    icon->setProperty(kControlId, IDC_ICON);
    // A 32 by 32 standard file icon from the application style, the same for every file.
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(32, 32));
    m_pPath = MakeEdit(this, IDC_PATH, true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0);
    grid->addWidget(MakeText(this, IDC_FILE_NAME), 0, 1);
    // The etched lines span both columns and separate the name, the type and place, the times, and
    // the attributes.
    grid->addWidget(EtchedLine(this), 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("File :  Kestro 1.0 file"), this), 2, 0, 1, 2);
    grid->addWidget(MakeLabel(QStringLiteral("Path:"), m_pPath), 3, 0);
    grid->addWidget(m_pPath, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Size:"), this), 4, 0);
    grid->addWidget(MakeText(this, IDC_SIZE), 4, 1);
    grid->addWidget(EtchedLine(this), 5, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Created time:"), this), 6, 0);
    grid->addWidget(MakeText(this, IDC_CREATED), 6, 1);
    grid->addWidget(new QLabel(QStringLiteral("Last Modified:"), this), 7, 0);
    grid->addWidget(MakeText(this, IDC_MODIFIED), 7, 1);
    grid->addWidget(new QLabel(QStringLiteral("Last Access:"), this), 8, 0);
    grid->addWidget(MakeText(this, IDC_ACCESSED), 8, 1);
    grid->addWidget(EtchedLine(this), 9, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Property:"), this), 10, 0);
    // Only Read only can be changed on this page; Store puts it into facts.readOnly, the one fact
    // the caller writes back onto the file.
    grid->addWidget(MakeCheck(this, IDC_READ_ONLY, QStringLiteral("Read only")), 10, 1);
    grid->addWidget(MakeCheck(this, IDC_ENCRYPTED, QStringLiteral("Encrypted")), 11, 1);
    grid->addWidget(MakeCheck(this, IDC_COMPRESSED, QStringLiteral("Compressed")), 12, 1);
    // Row 13 takes the spare height, which keeps the rows at the top; column 1 takes the spare
    // width.
    grid->setRowStretch(13, 1);
    grid->setColumnStretch(1, 1);
    // The encrypted and compressed boxes show the row's flags but cannot be changed, so Store
    // writes the loaded flags back as they were.
    Check(IDC_ENCRYPTED)->setEnabled(false);
    Check(IDC_COMPRESSED)->setEnabled(false);
    SetTemplateSize(this, 208, 191);
}

QCheckBox* CPgFilePropGeneral::Check(int id) const
{
    return FindControl<QCheckBox>(this, id);
}

QLabel* CPgFilePropGeneral::Text(int id) const
{
    return FindControl<QLabel>(this, id);
}

void CPgFilePropGeneral::Load(const FilePropData& data, const SFileFacts& facts)
{
    // The flags are Y/N characters set through SetFlag, while the read-only box comes from the
    // file-system facts, not from the row.
    SetFlag(Check(IDC_COMPRESSED), data.isCompress);
    SetFlag(Check(IDC_ENCRYPTED), data.isEcrypt);
    Check(IDC_READ_ONLY)->setChecked(facts.readOnly);
    Text(IDC_ACCESSED)->setText(facts.lastAccess);
    Text(IDC_CREATED)->setText(facts.created);
    Text(IDC_FILE_NAME)->setText(facts.fileName);
    Text(IDC_MODIFIED)->setText(facts.lastModified);
    m_pPath->setText(facts.path);
    Text(IDC_SIZE)->setText(facts.size);
}

void CPgFilePropGeneral::Store(FilePropData& data, SFileFacts& facts) const
{
    data.isCompress = GetFlag(Check(IDC_COMPRESSED));
    data.isEcrypt = GetFlag(Check(IDC_ENCRYPTED));
    facts.readOnly = Check(IDC_READ_ONLY)->isChecked();
    // The labels are read back, so every fact except readOnly leaves as it came in.
    facts.lastAccess = Text(IDC_ACCESSED)->text();
    facts.created = Text(IDC_CREATED)->text();
    facts.fileName = Text(IDC_FILE_NAME)->text();
    facts.lastModified = Text(IDC_MODIFIED)->text();
    facts.path = m_pPath->text();
    facts.size = Text(IDC_SIZE)->text();
}

// ---- Summary ----

CPgFilePropSummary::CPgFilePropSummary(QWidget* parent) : CBMPropteryPage(QStringLiteral("Summary"), parent)
{
    // Limits: title 128, topic 255 and class 64 characters; each keyword 32 and the note 255.
    QLineEdit* title = MakeLimitedEdit(this, IDC_TITLE, 128);
    QLineEdit* topic = MakeLimitedEdit(this, IDC_TOPIC, 255);
    QLineEdit* fileClass = MakeLimitedEdit(this, IDC_CLASS, 64);
    // The keyword control refuses a keyword already in its list with this message, and finds its
    // input, add, list and remove controls by these ids.
    m_pKeywords = new CKeywordListEdit({IDC_KEYWORD, IDC_ADD, IDC_KEYWORDS, IDC_REMOVE, true},
                                       QStringLiteral("Keyword can not be duplicate，Input again!"), this);
    m_pKeywords->SetInputMaxLength(32);
    m_pNote = MakeLimitedNote(this, IDC_NOTE, 255);
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeLabel(QStringLiteral("&Title:"), title), 0, 0);
    grid->addWidget(title, 0, 1);
    grid->addWidget(MakeLabel(QStringLiteral("T&opic:"), topic), 1, 0);
    grid->addWidget(topic, 1, 1);
    grid->addWidget(EtchedLine(this), 2, 0, 1, 2);
    grid->addWidget(MakeLabel(QStringLiteral("&Class:"), fileClass), 3, 0);
    grid->addWidget(fileClass, 3, 1);
    grid->addWidget(MakeLabel(QStringLiteral("&Keywords:"), m_pKeywords->Input(), this), 4, 0, Qt::AlignTop);
    grid->addWidget(m_pKeywords, 4, 1);
    grid->addWidget(MakeLabel(QStringLiteral("&Note:"), m_pNote), 5, 0, Qt::AlignTop);
    grid->addWidget(m_pNote, 5, 1);
    // The keyword list and the note share the spare height.
    grid->setRowStretch(4, 1);
    grid->setRowStretch(5, 1);
    SetTemplateSize(this, 206, 191);
}

QLineEdit* CPgFilePropSummary::Edit(int id) const
{
    return FindControl<QLineEdit>(this, id);
}

void CPgFilePropSummary::SetKeywords(const QString& commaText)
{
    m_pKeywords->SetKeywords(commaText);
}

QString CPgFilePropSummary::GetKeywords() const
{
    return m_pKeywords->GetKeywords();
}

void CPgFilePropSummary::Load(const FilePropData& data)
{
    Edit(IDC_TITLE)->setText(data.title);
    Edit(IDC_CLASS)->setText(data.fileClass);
    // The Topic field holds the row's file_subject.
    Edit(IDC_TOPIC)->setText(data.subject);
    SetLimitedText(m_pNote, data.notes);
    // Keywords travel as one comma-joined text: the keyword control splits it into the list, and
    // GetKeywords joins it again.
    SetKeywords(data.keywords);
}

void CPgFilePropSummary::Store(FilePropData& data) const
{
    data.title = Edit(IDC_TITLE)->text();
    data.fileClass = Edit(IDC_CLASS)->text();
    data.subject = Edit(IDC_TOPIC)->text();
    data.notes = m_pNote->toPlainText();
    data.keywords = GetKeywords();
}

// ---- Statics ----

CPgFilePropStatics::CPgFilePropStatics(QWidget* parent) : CBMPropteryPage(QStringLiteral("Statics"), parent)
{
    // Two columns whose widths the event filter sets; the header can neither resize nor move them.
    m_pList = new CBMListCtrl(this);
    m_pList->setProperty(kControlId, IDC_LIST);
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Value")});
    m_pList->setRootIsDecorated(false);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->header()->setSectionResizeMode(QHeaderView::Fixed);
    m_pList->header()->setSectionsMovable(false);
    m_pList->header()->setStretchLastSection(false);
    // Filtering the list's own events lets the page size the columns on every resize.
    m_pList->installEventFilter(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Last modifier:"), this), 0, 0);
    grid->addWidget(MakeText(this, IDC_LAST_MODIFIER), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Modify times:"), this), 1, 0);
    grid->addWidget(MakeText(this, IDC_MODIFY_TIMES), 1, 1);
    grid->addWidget(EtchedLine(this), 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Statics:"), this), 3, 0, 1, 2);
    grid->addWidget(m_pList, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    SetTemplateSize(this, 206, 191);
}

QLabel* CPgFilePropStatics::Text(int id) const
{
    return FindControl<QLabel>(this, id);
}

bool CPgFilePropStatics::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pList && event->type() == QEvent::Resize) {
        // A third of the client width for the items, the rest for the values; fixed.
        const int w = static_cast<QResizeEvent*>(event)->size().width() - 2 * m_pList->frameWidth();
        m_pList->setColumnWidth(0, w / 3);
        m_pList->setColumnWidth(1, 2 * (w / 3) + 2);
    }
    // The event is passed on, so the list still handles its own resize.
    return CBMPropteryPage::eventFilter(watched, event);
}

void CPgFilePropStatics::Load(const FilePropData& data, const SFileCounts& counts)
{
    Text(IDC_LAST_MODIFIER)->setText(data.lastModifier);
    // Shown as a plain number so Store can parse it back.
    Text(IDC_MODIFY_TIMES)->setText(QString::number(data.modifyTimes));
    // Cleared first, so loading again replaces the five rows instead of adding five more.
    m_pList->clear();
    // Listed in this order, though the file keeps the URL count first.
    const std::pair<const char*, int> rows[] = {{"Folder count", counts.folders},
                                                {"URL count", counts.urls},
                                                {"Valid URL", counts.valid},
                                                {"Updated URL", counts.updated},
                                                {"Duplicated URL", counts.duplicated}};
    for (const auto& [item, value] : rows)
        new QTreeWidgetItem(m_pList, {QString::fromLatin1(item), QString::number(value)});
}

void CPgFilePropStatics::Store(FilePropData& data) const
{
    data.lastModifier = Text(IDC_LAST_MODIFIER)->text();
    // Read back from the label through ParseModifyTimes, so a label of "42" gives 42.
    data.modifyTimes = kestro::ParseModifyTimes(Text(IDC_MODIFY_TIMES)->text());
}

// ---- Author ----

CPgFilePropAuthor::CPgFilePropAuthor(QWidget* parent) : CBMPropteryPage(QStringLiteral("Author"), parent)
{
    QLineEdit* author = MakeLimitedEdit(this, IDC_AUTHOR, 64);
    QLineEdit* company = MakeLimitedEdit(this, IDC_COMPANY, 128);
    QLineEdit* address = MakeLimitedEdit(this, IDC_ADDRESS, 128);
    // This note holds the row's user_info.
    m_pNote = MakeLimitedNote(this, IDC_NOTE, 255);
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeLabel(QStringLiteral("&Author name:"), author), 0, 0);
    grid->addWidget(author, 0, 1);
    grid->addWidget(MakeLabel(QStringLiteral("&Company:"), company), 1, 0);
    grid->addWidget(company, 1, 1);
    grid->addWidget(MakeLabel(QStringLiteral("&Addre&ss:"), address), 2, 0);
    grid->addWidget(address, 2, 1);
    grid->addWidget(MakeLabel(QStringLiteral("&Note:"), m_pNote), 3, 0, Qt::AlignTop);
    grid->addWidget(m_pNote, 3, 1);
    SetTemplateSize(this, 199, 191);
}

QLineEdit* CPgFilePropAuthor::Edit(int id) const
{
    return FindControl<QLineEdit>(this, id);
}

void CPgFilePropAuthor::Load(const FilePropData& data)
{
    Edit(IDC_ADDRESS)->setText(data.userAddress);
    Edit(IDC_AUTHOR)->setText(data.userName);
    Edit(IDC_COMPANY)->setText(data.userCompany);
    SetLimitedText(m_pNote, data.userInfo);
}

void CPgFilePropAuthor::Store(FilePropData& data) const
{
    data.userAddress = Edit(IDC_ADDRESS)->text();
    data.userName = Edit(IDC_AUTHOR)->text();
    data.userCompany = Edit(IDC_COMPANY)->text();
    data.userInfo = m_pNote->toPlainText();
}

// ---- Security ----

CPgFilePropSecurity::CPgFilePropSecurity(QWidget* parent)
    : CBMPropteryPage(QStringLiteral("Security"), parent)
{
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Each call adds four grid rows: the heading with its line, the box, the new password and its
    // retyping. row carries on to the next call, so the open password takes rows 0 to 3 and the
    // modify password rows 4 to 7.
    auto addPassword = [&](const QString& heading, int checkId, const QString& checkText, int editId,
                           int retypeId) {
        grid->addWidget(new QLabel(heading, this), row, 0);
        grid->addWidget(EtchedLine(this), row++, 1);
        QCheckBox* check = MakeCheck(this, checkId, checkText);
        grid->addWidget(check, row++, 0, 1, 2);
        QLineEdit* edit = MakePasswordEdit(this, editId);
        // Both typings of each password take up to 255 characters.
        SetTypingLimit(edit, 255);
        grid->addWidget(MakeLabel(QStringLiteral("New password:"), edit), row, 0);
        grid->addWidget(edit, row++, 1);
        QLineEdit* retyped = MakePasswordEdit(this, retypeId);
        SetTypingLimit(retyped, 255);
        grid->addWidget(MakeLabel(QStringLiteral("Re-type password:"), retyped), row, 0);
        grid->addWidget(retyped, row++, 1);
        // Toggling either box runs UpdateEnabling, which sets the enabling of both pairs of edits.
        connect(check, &QCheckBox::toggled, this, &CPgFilePropSecurity::UpdateEnabling);
    };
    addPassword(QStringLiteral("Open file password"), IDC_OPEN_REQUIRED, QStringLiteral("&Open password"),
                IDC_OPEN_PASSWORD, IDC_OPEN_RETYPED);
    addPassword(QStringLiteral("Modify file password"), IDC_MODIFY_REQUIRED,
                QStringLiteral("&Modify password"), IDC_MODIFY_PASSWORD, IDC_MODIFY_RETYPED);
    // Row 8, after both entries, takes the spare height.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    SetTemplateSize(this, 199, 191);
    // Run once here so each pair of edits starts out matching its box.
    UpdateEnabling();
}

QCheckBox* CPgFilePropSecurity::Check(int id) const
{
    return FindControl<QCheckBox>(this, id);
}

QLineEdit* CPgFilePropSecurity::Edit(int id) const
{
    return FindControl<QLineEdit>(this, id);
}

// Each pair of edits is usable only while its own box is checked.
void CPgFilePropSecurity::UpdateEnabling()
{
    const bool open = Check(IDC_OPEN_REQUIRED)->isChecked();
    Edit(IDC_OPEN_PASSWORD)->setEnabled(open);
    Edit(IDC_OPEN_RETYPED)->setEnabled(open);
    const bool modify = Check(IDC_MODIFY_REQUIRED)->isChecked();
    Edit(IDC_MODIFY_PASSWORD)->setEnabled(modify);
    Edit(IDC_MODIFY_RETYPED)->setEnabled(modify);
}

void CPgFilePropSecurity::Load(const FilePropData& data)
{
    SetFlag(Check(IDC_MODIFY_REQUIRED), data.isNeedModPwd);
    SetFlag(Check(IDC_OPEN_REQUIRED), data.isNeedOpenPwd);
    // Only digests are kept, so the edits always start empty; an edit left empty keeps the stored
    // digest.
    for (int id : {IDC_OPEN_PASSWORD, IDC_OPEN_RETYPED, IDC_MODIFY_PASSWORD, IDC_MODIFY_RETYPED})
        Edit(id)->clear();
    // Run again so the enabling follows the loaded boxes.
    UpdateEnabling();
}

QString CPgFilePropSecurity::Store(FilePropData& data)
{
    struct SEntry
    {
        int check, edit, retyped;
        // These are members of FilePropData that ApplyNewPassword writes through result.*flag and
        // result.*digest, so one loop serves both passwords.
        QChar FilePropData::*flag;
        QString FilePropData::*digest;
        const char* missing;
    };
    // The modify password is checked before the open password, so its message is the one shown
    // when both are wrong.
    const SEntry entries[] = {
        {IDC_MODIFY_REQUIRED, IDC_MODIFY_PASSWORD, IDC_MODIFY_RETYPED, &FilePropData::isNeedModPwd,
         &FilePropData::modifyPwd, "Please enter the modify password twice, or clear \"Modify password\"!"},
        {IDC_OPEN_REQUIRED, IDC_OPEN_PASSWORD, IDC_OPEN_RETYPED, &FilePropData::isNeedOpenPwd,
         &FilePropData::openPwd, "Please enter the open password twice, or clear \"Open password\"!"},
    };
    // Changes go to a copy: if the second entry fails, the first entry's accepted change is
    // dropped too and data stays as loaded.
    FilePropData result = data;
    for (const SEntry& e : entries) {
        const SNewPassword entry{Check(e.check)->isChecked(), Edit(e.edit)->text(), Edit(e.retyped)->text()};
        const QString problem =
            kestro::ApplyNewPassword(entry, result.*e.flag, result.*e.digest, QString::fromLatin1(e.missing));
        if (!problem.isEmpty()) {
            // Both typings of the failing entry are cleared and its first edit is focused; the
            // dialog then focuses that same edit as the page's focusWidget.
            Edit(e.retyped)->clear();
            Edit(e.edit)->clear();
            Edit(e.edit)->setFocus();
            return problem;
        }
    }
    // Committed only when both entries have applied; the empty string tells the dialog to accept.
    data = result;
    return {};
}
