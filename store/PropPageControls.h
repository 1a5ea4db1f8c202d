#pragma once
// Building blocks of the sheets' pages: controls made with their template ids, found again by id,
// and the 'Y'/'N' flags of the records shown in check boxes.

#include <QChar>
#include <QString>
#include <QVariant>
#include <QWidget>

class CBMPropShtCtrl;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QStyle;

namespace kestro::pages {

inline constexpr const char* kControlId = "controlId";

template <class W> W* FindControl(const QWidget* page, int id)
{
    for (W* child : page->findChildren<W*>()) {
        if (child->property(kControlId) == QVariant(id))
            return child;
    }
    return nullptr;
}

// Without a length limit: see SetMaxLength where a template gives one.
QLineEdit* MakeEdit(QWidget* parent, int id, bool readOnly = false);
QLineEdit* MakePasswordEdit(QWidget* parent, int id);
QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text);
QPushButton* MakeButton(QWidget* parent, int id, const QString& text);
// A small picture button: the folder chooser, browse, play and mail buttons.
QPushButton* MakeImageButton(QWidget* parent, int id, int standardPixmap);

// A label that gives its mnemonic's focus to buddy; in buddy's parent unless one is given.
QLabel* MakeLabel(const QString& text, QWidget* buddy, QWidget* parent = nullptr);

void SetFlag(QCheckBox* check, QChar flag);
QChar GetFlag(const QCheckBox* check);

// A template's length limit: typing stops at it, while a longer stored text is shown whole
// (and refused by FirstOverLimit until the user shortens it).
void SetTypingLimit(QLineEdit* edit, int limit);
void SetTypingLimit(QPlainTextEdit* edit, int limit);
// Puts a stored text into a limited multi-line edit; any length is kept.
void SetLimitedText(QPlainTextEdit* edit, const QString& text);
// The first edit of the page whose text is longer than its limit, or nullptr.
QWidget* FirstOverLimit(const QWidget* page);
int TypingLimit(const QWidget* edit);
// "Please enter no more than %1 characters." for the edit's limit.
QString OverLimitMessage(const QWidget* edit);

// A sheet's refusal or a page's complaint: the program's title, OK only, no icon.
void ShowSheetMessage(const QString& text);
// Activates the pages from the last to the first, so that every page has been shown once and
// the first is current.
void ActivatePagesLastToFirst(CBMPropShtCtrl& sheet);

// The page's fixed size, given in dialog units of its template.
void SetTemplateSize(QWidget* page, int cx, int cy);

} // namespace kestro::pages
