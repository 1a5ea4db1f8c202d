/*
 * Helpers the sheets' pages build controls with, each tagged with its template id in the controlId
 * property so FindControl can find it again, plus typing limits for edits. A limited edit keeps
 * the last text it let through. A user change that grows the text past the limit is cut back by
 * CutToLimit. Stored texts of any length stay and are found by FirstOverLimit.
 */
#include "store/PropPageControls.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMPropShtCtrl.h"
#include "foundation/util/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>

#include <limits>
#include <memory>

namespace kestro::pages {

QLineEdit* MakeEdit(QWidget* parent, int id, bool readOnly)
{
    auto* edit = new QLineEdit(parent);
    edit->setProperty(kControlId, id);
    edit->setReadOnly(readOnly);
    // The document keeps texts of any length; an edit must not cut a stored one.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

QLineEdit* MakePasswordEdit(QWidget* parent, int id)
{
    QLineEdit* edit = MakeEdit(parent, id);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text)
{
    auto* check = new QCheckBox(text, parent);
    check->setProperty(kControlId, id);
    return check;
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty(kControlId, id);
    // Without this, a focused button in a dialog becomes its default, and Enter would press it
    // instead of the sheet's default button.
    button->setAutoDefault(false);
    return button;
}

QPushButton* MakeImageButton(QWidget* parent, int id, int standardPixmap)
{
    QPushButton* button = MakeButton(parent, id, QString());
    button->setIcon(QApplication::style()->standardIcon(QStyle::StandardPixmap(standardPixmap)));
    button->setIconSize(QSize(16, 16));
    return button;
}

QLabel* MakeLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent ? parent : buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

void SetFlag(QCheckBox* check, QChar flag)
{
    // Any flag but 'Y', including 'N', leaves the box unchecked.
    check->setChecked(flag == u'Y');
}

QChar GetFlag(const QCheckBox* check)
{
    return check->isChecked() ? u'Y' : u'N';
}

namespace {

const char kLimit[] = "typingLimit";
const char kAccepted[] = "acceptedText"; // the last text the limit let through

int TextLength(const QWidget* edit)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(edit))
        return int(line->text().size());
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(edit))
        return int(plain->toPlainText().size());
    // Other widgets count as empty, so FirstOverLimit never picks them.
    return 0;
}

// What an edit from accepted to text leaves within the limit: the inserted part is cut to the
// room that is left, as a platform edit with a length limit does with a paste. cursor: after the
// part that stays.
QString CutToLimit(const QString& accepted, const QString& text, int limit, int* cursor)
{
    // Finds the unchanged start and end shared by both texts; the part between them is the
    // insertion. Example: accepted abcd, text abXYZcd, limit 5: prefix 2 (ab), suffix 2 (cd), kept
    // 4, room 1, inserted 1, so the result is abXcd with the cursor at 3.
    const qsizetype shorter = qMin(accepted.size(), text.size());
    qsizetype prefix = 0;
    while (prefix < shorter && accepted[prefix] == text[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           accepted[accepted.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    const qsizetype kept = prefix + suffix;
    const qsizetype room = qMax<qsizetype>(0, limit - kept);
    const qsizetype inserted = qMin(room, text.size() - kept);
    *cursor = int(prefix + inserted);
    return text.left(prefix + inserted) + text.right(suffix);
}

} // namespace

void SetTypingLimit(QLineEdit* edit, int limit)
{
    edit->setProperty(kLimit, limit);
    // The last text the limit allowed; a typed change past it is undone.
    auto accepted = std::make_shared<QString>();
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, limit, accepted](const QString& text) {
        // Only a user change that grows the text past the limit is cut. setText from code clears
        // the modified flag, so a long stored text is accepted as it is, and shortening an
        // over-long text always passes.
        if (text.size() > limit && text.size() > accepted->size() && edit->isModified()) {
            int cursor = 0;
            // Sets accepted again through this same slot; the cut text is within the limit.
            edit->setText(CutToLimit(*accepted, text, limit, &cursor));
            // setText cleared the modified flag; this restores it for the user's edit.
            edit->setModified(true);
            edit->setCursorPosition(cursor);
            return;
        }
        *accepted = text;
    });
}

void SetTypingLimit(QPlainTextEdit* edit, int limit)
{
    edit->setProperty(kLimit, limit);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        const QString accepted = edit->property(kAccepted).toString();
        // No modified check is made here, so a text put in by setPlainText alone would be cut when
        // it is longer than both the limit and the accepted text. SetLimitedText stores kAccepted
        // first, so the slot lets such a text through.
        if (text.size() > limit && text.size() > accepted.size()) {
            int cursor = 0;
            const QString cut = CutToLimit(accepted, text, limit, &cursor);
            // Not inside the document's own change notification.
            QMetaObject::invokeMethod(
                edit,
                [edit, cut, cursor] {
                    edit->setPlainText(cut);
                    QTextCursor at = edit->textCursor();
                    at.setPosition(qBound(0, cursor, int(cut.size())));
                    edit->setTextCursor(at);
                },
                Qt::QueuedConnection);
            return;
        }
        edit->setProperty(kAccepted, text);
    });
}

void SetLimitedText(QPlainTextEdit* edit, const QString& text)
{
    edit->setProperty(kAccepted, text);
    edit->setPlainText(text);
}

int TypingLimit(const QWidget* edit)
{
    return edit->property(kLimit).toInt();
}

QWidget* FirstOverLimit(const QWidget* page)
{
    // findChildren searches all descendants; widgets without a limit read 0 and are skipped.
    for (QWidget* child : page->findChildren<QWidget*>()) {
        const int limit = TypingLimit(child);
        if (limit > 0 && TextLength(child) > limit)
            return child;
    }
    return nullptr;
}

QString OverLimitMessage(const QWidget* edit)
{
    return QStringLiteral("Please enter no more than %1 characters.").arg(TypingLimit(edit));
}

void ShowSheetMessage(const QString& text)
{
    ShowMessageBox(text, QString(), QMessageBox::NoIcon);
}

void ActivatePagesLastToFirst(CBMPropShtCtrl& sheet)
{
    for (int n = sheet.GetPageCount() - 1; n >= 0; --n)
        sheet.SetActivePage(n);
}

void SetTemplateSize(QWidget* page, int cx, int cy)
{
    page->setMinimumSize(CBMDialogUnits(page->font()).Size(cx, cy));
}

} // namespace kestro::pages
