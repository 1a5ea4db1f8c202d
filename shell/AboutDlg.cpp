/*
 * Builds a frameless, fixed-size about box that paints one prebuilt picture and lays two link
 * labels over its bottom band. The picture is drawn once in the constructor at the dialog's size,
 * so paintEvent only copies it. The web link opens through the desktop's URL handler, while the
 * mail link only calls whatever action has been set. A mouse press that reaches the dialog itself
 * accepts it.
 */
#include "shell/AboutDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "shell/FrameCommands.h"
#include "shell/MainMenu.h"
#include "store/PropPageControls.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace {

const QColor kBand(0, 117, 198);
// Height in pixels of the link band; the two link labels sit inside it, 4 and 22 pixels below its
// top.
constexpr int kBandHeight = 44;

// Bitmap 177: the face with the program's icon, name and words, over the blue band of the links.
QPixmap Picture(const QSize& size)
{
    QPixmap pixmap(size);
    pixmap.fill(CBMSkin::FaceColor());
    QPainter painter(&pixmap);
    // Filled before the outline, so the border line also runs over the band's edge.
    painter.fillRect(QRect(0, size.height() - kBandHeight, size.width(), kBandHeight), kBand);
    painter.setPen(QColor(96, 96, 96));
    // Shrinking by one keeps the one-pixel outline inside the pixmap; at full size its right and
    // bottom edges would fall outside.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    painter.drawPixmap(24, 28, kestro::menus::ProgramIcon().pixmap(64, 64));
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 96));
    // The text starts to the right of the 64-pixel icon drawn at x 24, which ends at 88.
    const int textLeft = 110;
    painter.drawText(QRect(textLeft, 20, size.width() - textLeft - 12, 40), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Kestro"));
    font.setPixelSize(12);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Wrapped in the room it has, so every word shows at any font size.
    painter.drawText(QRect(textLeft, 64, size.width() - textLeft - 12, size.height() - kBandHeight - 68),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     QStringLiteral("Bookmark manager and web-page monitor\nBelmoro Software"));
    return pixmap;
}

QLabel* MakeLink(QWidget* parent, int id, const QString& href, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setProperty(kestro::pages::kControlId, id);
    // Both parts are escaped, so an & or a quote in the address cannot break the markup; the white
    // color makes the link show on the band.
    label->setText(QStringLiteral("<a href=\"%1\" style=\"color:white\">%2</a>")
                       .arg(href.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    // Transparent, so the band painted beneath shows through the label.
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("About Kestro"));
    const CBMDialogUnits units(font());
    // 319 by 140 dialog units become pixels for the current font, so the box and the picture drawn
    // at its size scale with that font.
    const QSize size = units.Size(319, 140);
    setFixedSize(size);
    m_picture = Picture(size);

    QLabel* web = MakeLink(this, IDC_WEB_LINK, CFrameCommands::kWebAddress, CFrameCommands::kWebAddress);
    web->setGeometry(12, size.height() - kBandHeight + 4, size.width() - 24, 18);
    connect(web, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    QLabel* mail =
        MakeLink(this, IDC_MAIL_LINK, QStringLiteral("mailto:") + CFrameCommands::kSuggestionAddress,
                 CFrameCommands::kSuggestionAddress);
    mail->setGeometry(12, size.height() - kBandHeight + 22, size.width() - 24, 18);
    // The action is checked at click time, so with none set the click does nothing.
    connect(mail, &QLabel::linkActivated, this, [this] {
        if (m_mailAction)
            m_mailAction();
    });
}

QLabel* CAboutDlg::Link(int id) const
{
    // Found by the id that MakeLink stores as a property on each label.
    return kestro::pages::FindControl<QLabel>(this, id);
}

void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

void CAboutDlg::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    // Closes the about box; the splash only hides.
    accept();
}
