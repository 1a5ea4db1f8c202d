#pragma once
// Building blocks of the sheets' pages: controls made with their template ids, found again by id,
// and the 'Y'/'N' flags of the records shown in check boxes.

#include <QChar>
#include <QString>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QLineEdit;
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

void SetFlag(QCheckBox* check, QChar flag);
QChar GetFlag(const QCheckBox* check);

// The page's fixed size, given in dialog units of its template.
void SetTemplateSize(QWidget* page, int cx, int cy);

} // namespace kestro::pages
