/*
 * Shows one tip at a time from the tips file in a painted panel, with a check box and the Next and
 * Exit buttons. The panel holds no text of its own: it calls back into the dialog's m_strTitle and
 * m_strTip on every paint, so changing m_strTip and calling update() is all a new tip needs. The
 * CTipReader made in the constructor restores the reading position and the "StartUp" choice from
 * the "Tip" section. Its destructor, run when the dialog frees m_reader, keeps the position.
 * accept() alone writes the check box back.
 */
#include "shell/TipOfDayDlg.h"

#include "foundation/ui/BMDialogUnits.h"
#include "foundation/ui/BMSkin.h"
#include "foundation/util/MessageBox.h"
#include "platform/registry/SettingsStore.h"
#include "shell/TipReader.h"
#include "store/PropPageControls.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <functional>

namespace {

// Width in pixels of the shaded left strip; the bulb is centred in it, and the rule, title and tip
// all start to its right.
constexpr int kStripWidth = 64;

// The painted area: a shaded strip with a bulb, the title, a rule and the tip.
class CTipPanel final : public QWidget
{
public:
    // Takes callbacks rather than strings, so each paint shows whatever the dialog holds at that
    // moment; the dialog's lambdas capture its this, and the panel, as its child, is destroyed
    // with it.
    CTipPanel(std::function<QString()> title, std::function<QString()> tip, QWidget* parent)
        : QWidget(parent), m_title(std::move(title)), m_tip(std::move(tip))
    {
        // Tags the panel with IDC_FRAME under kestro::pages::kControlId, the same property that
        // CViewStyleDlg sets on its pickers by hand.
        setProperty(kestro::pages::kControlId, int(CTipOfDayDlg::IDC_FRAME));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor shadow = palette().color(QPalette::Mid);
        const QColor window = palette().color(QPalette::Base);
        // One pixel short on the right and bottom, so lines drawn along its edges land on the
        // widget's last column and row rather than outside it.
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        painter.fillRect(rect().adjusted(1, 1, -1, -1), window);
        painter.fillRect(QRect(1, 1, kStripWidth, height() - 2), shadow);
        painter.setPen(shadow);
        painter.drawLine(kStripWidth, 40, width() - 2, 40);
        // The top and left edges get the dark colour and the bottom and right the base colour,
        // which makes the border look pressed in.
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(frame.topLeft(), frame.topRight());
        painter.drawLine(frame.topLeft(), frame.bottomLeft());
        painter.setPen(window);
        painter.drawLine(frame.bottomLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomRight());
        // With kStripWidth 64 the box is 24 by 40 at x 20 and y 12, centred in the strip.
        DrawBulb(painter, QRectF(kStripWidth / 2.0 - 12, 12, 24, 40));

        QFont title = font();
        title.setStyleHint(QFont::SansSerif);
        title.setPixelSize(18);
        title.setBold(true);
        painter.setFont(title);
        painter.setPen(QColor(140, 81, 8));
        // The title box starts 8 pixels past the strip and leaves 8 on the right; for a
        // 400-pixel-wide panel it runs from x 72 to 392. Its rows 8 to 36 end just above the rule
        // at y 40.
        painter.drawText(QRect(kStripWidth + 8, 8, width() - kStripWidth - 16, 28),
                         Qt::AlignLeft | Qt::AlignVCenter, m_title());
        QFont text = font();
        text.setStyleHint(QFont::SansSerif);
        text.setPixelSize(13);
        painter.setFont(text);
        painter.setPen(QColor(30, 43, 187));
        // Below the rule from y 48, leaving 6 pixels at the right and bottom edges.
        const QRect area(kStripWidth + 8, 48, width() - kStripWidth - 14, height() - 54);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Elided(text, area, m_tip()));
    }

private:
    // The words that fit in the area, with an ellipsis where the tip is cut.
    static QString Elided(const QFont& font, const QRect& area, const QString& tip)
    {
        // Measures the word-wrapped height in the area. A tip that is too tall loses one character
        // at a time until it fits with "..." appended, so the cost grows with the tip's length. If
        // nothing fits, "..." alone is returned.
        const QFontMetrics metrics(font);
        const auto fits = [&](const QString& text) {
            return metrics.boundingRect(area, Qt::TextWordWrap, text).height() <= area.height();
        };
        if (fits(tip))
            return tip;
        QString cut = tip;
        while (!cut.isEmpty() && !fits(cut + QStringLiteral("...")))
            cut.chop(1);
        return cut + QStringLiteral("...");
    }

    // A circle as wide as the box at its top, and below it a rectangle half that width for the
    // rest of the height. For the 24 by 40 box that is a 24-pixel circle over a 12 by 16 base
    // starting 6 pixels in.
    static void DrawBulb(QPainter& painter, const QRectF& box)
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(96, 96, 96));
        painter.setBrush(QColor(255, 240, 128));
        painter.drawEllipse(QRectF(box.left(), box.top(), box.width(), box.width()));
        painter.setBrush(QColor(160, 160, 160));
        painter.drawRect(QRectF(box.left() + box.width() / 4, box.top() + box.width(), box.width() / 2,
                                box.height() - box.width()));
    }

    std::function<QString()> m_title;
    std::function<QString()> m_tip;
};

} // namespace

CTipOfDayDlg::CTipOfDayDlg(CSettingsStore& settings, QWidget* parent, const QString& tipsFile)
    : CBMSkinDialog(parent), m_settings(settings), m_strTitle(QStringLiteral("Did you know..."))
{
    SetCaptionText(QStringLiteral("Tip of the day"));
    CBMSkin::ApplyFace(this);
    const CBMDialogUnits units(font());
    resize(units.Size(292, 173));
    // The lambdas read the members on each call, so ShowNextTip only has to assign m_strTip.
    m_pPanel = new CTipPanel([this] { return m_strTitle; }, [this] { return m_strTip; }, this);
    m_pPanel->setGeometry(units.Rect(8, 30, 276, 112));
    m_pStartup = kestro::pages::MakeCheck(this, IDC_STARTUP, QStringLiteral("&Show tips at startup"));
    m_pStartup->setGeometry(units.Rect(8, 150, 120, 14));
    m_pNext = kestro::pages::MakeButton(this, IDC_NEXT, QStringLiteral("&Next"));
    m_pNext->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    m_pNext->setGeometry(units.Rect(178, 148, 50, 16));
    QPushButton* exit = kestro::pages::MakeButton(this, 1, QStringLiteral("&Exit"));
    exit->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    exit->setGeometry(units.Rect(234, 148, 50, 16));
    // Enter presses Exit, which runs accept() and so keeps the check box.
    exit->setDefault(true);
    connect(m_pNext, &QPushButton::clicked, this, &CTipOfDayDlg::ShowNextTip);
    connect(exit, &QPushButton::clicked, this, &CTipOfDayDlg::accept);

    // tipsFile is used only when it names an existing regular file; a missing or empty one falls
    // back silently to the file beside the program.
    const QString path =
        !tipsFile.isEmpty() && QFileInfo(tipsFile).isFile() ? tipsFile : CTipReader::DefaultPath();
    // The reader reads "StartUp" and "FilePos" and seeks there; a file whose modification time
    // changed starts at its top.
    m_reader = std::make_unique<CTipReader>(path, settings);
    m_pStartup->setChecked(m_reader->ShowAtStartup());
    // Next stays disabled when the file could not be opened, so no further tip is asked for.
    m_pNext->setEnabled(m_reader->IsOpen());
    // Three outcomes: no file shows the message as the tip, a failed seek shows a message box and
    // reads no tip here, and otherwise the first tip is read at once.
    if (!m_reader->IsOpen())
        m_strTip = QStringLiteral("The file dose not exist in the prescribed directory!");
    else if (m_reader->HadTrouble())
        ShowMessageBox(QStringLiteral("Trouble reading the tips file"));
    else
        m_strTip = m_reader->NextTip();
}

CTipOfDayDlg::~CTipOfDayDlg() = default;

// 0, or a missing value, means the tips show; the check box writes 0 when checked, so both sides
// agree.
bool CTipOfDayDlg::ShowsAtStartup(const CSettingsStore& settings)
{
    return settings.GetProfileInt(QStringLiteral("Tip"), QStringLiteral("StartUp"), 0) == 0;
}

// NextTip gives an empty string when one pass over the file found no tip, and the panel then
// paints no text.
void CTipOfDayDlg::ShowNextTip()
{
    m_strTip = m_reader->NextTip();
    m_pPanel->update();
}

// Checked stores 0 and unchecked 1. Only this path writes "StartUp", so the choice is kept only
// when the dialog is accepted.
void CTipOfDayDlg::accept()
{
    m_settings.WriteProfileInt(QStringLiteral("Tip"), QStringLiteral("StartUp"),
                               m_pStartup->isChecked() ? 0 : 1);
    CBMSkinDialog::accept();
}
