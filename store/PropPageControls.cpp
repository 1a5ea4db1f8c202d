#include "store/PropPageControls.h"

#include "foundation/ui/BMDialogUnits.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <limits>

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

void SetFlag(QCheckBox* check, QChar flag)
{
    check->setChecked(flag == u'Y');
}

QChar GetFlag(const QCheckBox* check)
{
    return check->isChecked() ? u'Y' : u'N';
}

void SetTemplateSize(QWidget* page, int cx, int cy)
{
    page->setMinimumSize(CBMDialogUnits(page->font()).Size(cx, cy));
}

} // namespace kestro::pages
