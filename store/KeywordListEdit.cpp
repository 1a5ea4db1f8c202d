/*
 * Edits a keyword list through an input line, an add and a remove button, and a list box kept
 * sorted ignoring case. SetKeywords fills the box from comma text through Insert, and GetKeywords
 * reads it back. AddInput and RemoveSelected answer the buttons and Enter. UpdateButtons runs on
 * every input and selection change, enabling Add only while the input has text and Remove only
 * while an item is selected.
 */
#include "store/KeywordListEdit.h"

#include "foundation/ui/BMSmallControls.h"
#include "foundation/util/Utility.h"
#include "store/PropPageControls.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace kestro {

bool IsDuplicateKeyword(const QStringList& keywords, const QString& candidate)
{
    return keywords.contains(candidate, Qt::CaseInsensitive);
}

} // namespace kestro

CKeywordListEdit::CKeywordListEdit(const SIds& ids, const QString& duplicateMessage, QWidget* parent)
    : QWidget(parent), m_strDuplicateMessage(duplicateMessage)
{
    m_pInput = new QLineEdit(this);
    // 0 replaces QLineEdit's own default limit, so the input starts with no limit.
    SetInputMaxLength(0);
    m_pInput->setProperty("controlId", ids.input);
    m_pAdd = new QPushButton(QStringLiteral("<<&Add"), this);
    m_pAdd->setProperty("controlId", ids.add);
    m_pRemove = new QPushButton(QStringLiteral("&Remove>>"), this);
    m_pRemove->setProperty("controlId", ids.remove);
    m_pList = new CBMListBox(this);
    m_pList->setProperty("controlId", ids.list);
    m_pList->setSelectionMode(ids.extendedSelection ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::MultiSelection);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pAdd);
    buttons->addWidget(m_pRemove);
    buttons->addStretch();
    auto* inputColumn = new QVBoxLayout;
    inputColumn->addWidget(m_pInput);
    inputColumn->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(inputColumn, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_pList, 1);

    connect(m_pInput, &QLineEdit::textChanged, this, &CKeywordListEdit::UpdateButtons);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CKeywordListEdit::UpdateButtons);
    connect(m_pAdd, &QPushButton::clicked, this, &CKeywordListEdit::AddInput);
    connect(m_pRemove, &QPushButton::clicked, this, &CKeywordListEdit::RemoveSelected);
    m_pInput->installEventFilter(this);
    UpdateButtons();
}

bool CKeywordListEdit::eventFilter(QObject* watched, QEvent* event)
{
    // With an empty input, Enter passes on and can still reach the sheet's default button.
    if (watched == m_pInput && event->type() == QEvent::KeyPress && !m_pInput->text().isEmpty()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AddInput();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CKeywordListEdit::SetInputMaxLength(int length)
{
    m_pInput->setMaxLength(length > 0 ? length : std::numeric_limits<int>::max());
}

void CKeywordListEdit::SetKeywords(const QString& commaText)
{
    m_pList->clear();
    // Insert places each item in sorted order; duplicates within the comma text are not checked
    // and all of them stay.
    for (const QString& keyword : SplitCommaList(commaText))
        Insert(keyword);
    UpdateButtons();
}

QString CKeywordListEdit::GetKeywords() const
{
    return GetListBoxList(m_pList);
}

QStringList CKeywordListEdit::Items() const
{
    QStringList items;
    for (int i = 0; i < m_pList->count(); ++i)
        items << m_pList->item(i)->text();
    return items;
}

void CKeywordListEdit::Insert(const QString& keyword)
{
    // Sorted as the list box sorted: ignoring case, a new item after its equals.
    int row = 0;
    // A linear scan to the first item greater than the keyword. Example: with apple, Banana,
    // cherry, inserting banana passes apple and Banana (equal ignoring case) and stops at cherry,
    // so it goes in at row 2.
    while (row < m_pList->count() && m_pList->item(row)->text().compare(keyword, Qt::CaseInsensitive) <= 0)
        ++row;
    m_pList->insertItem(row, keyword);
}

bool CKeywordListEdit::AddInput()
{
    const QString keyword = m_pInput->text();
    if (keyword.isEmpty())
        return false;
    // A keyword listed in another case, such as Java against java, is refused too.
    if (kestro::IsDuplicateKeyword(Items(), keyword)) {
        m_pInput->setFocus();
        kestro::pages::ShowSheetMessage(m_strDuplicateMessage);
        return false;
    }
    Insert(keyword); // the input keeps its text
    return true;
}

void CKeywordListEdit::RemoveSelected()
{
    // The row advances only when its item stays, because taking an item moves the next one into
    // that row; takeItem hands the item over, so it is deleted here.
    for (int row = 0; row < m_pList->count();) {
        if (m_pList->item(row)->isSelected())
            delete m_pList->takeItem(row);
        else
            ++row;
    }
    UpdateButtons();
}

void CKeywordListEdit::UpdateButtons()
{
    m_pAdd->setEnabled(!m_pInput->text().isEmpty());
    m_pRemove->setEnabled(!m_pList->selectedItems().isEmpty());
}
