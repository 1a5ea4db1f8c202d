/*
 * Checks the flat look that CBMFlatLookHook gives to dialog controls, and also the skin style's
 * hot-tracked rows and its trimmed standard icons. The fixture installs the hook once, builds
 * controls as children of one dialog, then shows and activates that dialog. Each test then either
 * asks the hook's registry through Find or grabs a widget and compares single pixels with roles of
 * the application palette. Most pixel tests first give focus to a spare line edit, so the control
 * under test starts unfocused. They then apply one change at a time (Enter, Leave, focus,
 * read-only, disabled) and grab again after each. Scroll bar geometry is checked both as plain
 * numbers and as painted pixels.
 */
#include "foundation/ui/BMFlatLookHook.h"
#include "foundation/ui/BMFlatPaint.h"
#include "foundation/ui/BMHotTrack.h"
#include "foundation/ui/BMSkinStyle.h"
#include "tests/foundation/ui/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

using namespace skintest;

namespace {

class FlatLookTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, not once per test, so Install is called a
    // single time for all of them.
    static void SetUpTestSuite() { CBMFlatLookHook::GetInstance().Install(); }

    static CBMFlatCtrl* CtrlOf(QWidget* widget)
    {
        // Find returns a const pointer, and the cast only lets tests hold it in a plain pointer. A
        // null result means the hook has not taken the widget.
        return const_cast<CBMFlatCtrl*>(CBMFlatLookHook::GetInstance().Find(widget));
    }

    // Expected colours are read from the application-wide palette, not from the widget's own
    // palette.
    static QColor Role(QPalette::ColorRole role) { return QApplication::palette().color(role); }

    void ShowDialog()
    {
        m_dialog.resize(320, 240);
        m_dialog.show();
        // Activating the dialog and then running queued events lets showing, the hook's attaching
        // and focus settle before a test grabs or queries anything.
        QApplication::setActiveWindow(&m_dialog);
        QApplication::processEvents();
    }

    template <typename W> W* Add(const QRect& geometry, W* widget)
    {
        // Once parented, the dialog owns and deletes the widget. Being the dialog's child is also
        // what brings the widget under the hook when it is shown.
        widget->setParent(&m_dialog);
        widget->setGeometry(geometry);
        return widget;
    }

    QImage GrabOf(QWidget* widget) { return widget->grab().toImage(); }

    // Built fresh for each test, so every test starts from an empty, hidden dialog.
    QDialog m_dialog;
};

// KindOf is decided by the Qt class together with its settings. A flat push button, a frameless
// edit or list, an auto-raise tool button and a combo's inner line edit all give None. A plain
// QWidget and a group box also give None.
TEST_F(FlatLookTest, KindFollowsTheQtClassAndItsSettings)
{
    auto* flat = new QPushButton(QStringLiteral("flat"));
    flat->setFlat(true);
    auto* bare = new QLineEdit;
    bare->setFrame(false);
    auto* raised = new QToolButton;
    raised->setAutoRaise(true);
    auto* frameless = new QListWidget;
    frameless->setFrameShape(QFrame::NoFrame);
    auto* editable = new QComboBox;
    editable->setEditable(true);

    const struct
    {
        QWidget* widget;
        CBMFlatKind kind;
    } cases[] = {
        {new QPushButton(QStringLiteral("ok")), CBMFlatKind::Button},
        {flat, CBMFlatKind::None},
        {new QCheckBox, CBMFlatKind::CheckBox},
        {new QRadioButton, CBMFlatKind::Radio},
        {new QGroupBox, CBMFlatKind::None},
        {new QLineEdit, CBMFlatKind::Edit},
        {bare, CBMFlatKind::None},
        {editable, CBMFlatKind::Combo},
        {editable->lineEdit(), CBMFlatKind::None},
        {new QSpinBox, CBMFlatKind::Spin},
        {new QDateEdit, CBMFlatKind::DateTime},
        {new QListWidget, CBMFlatKind::Plain},
        {frameless, CBMFlatKind::None},
        {new QScrollBar, CBMFlatKind::ScrollCtrl},
        {new QHeaderView(Qt::Horizontal), CBMFlatKind::Header},
        {new QToolButton, CBMFlatKind::ToolBar},
        {raised, CBMFlatKind::None},
        {new QWidget, CBMFlatKind::None},
    };
    for (const auto& c : cases) {
        // Widgets without a parent are put in the dialog. The editable combo's line edit already
        // belongs to the combo and keeps that parent.
        if (!c.widget->parentWidget())
            c.widget->setParent(&m_dialog);
        EXPECT_EQ(CBMFlatLookHook::KindOf(c.widget), c.kind) << c.widget->metaObject()->className();
    }
}

// Only controls inside a dialog, or inside a widget carrying the kMarker property, get a
// CBMFlatCtrl. The same line edit in an unmarked plain window gets none.
TEST_F(FlatLookTest, DialogsAndMarkedPanesGetTheLookOtherWindowsDoNot)
{
    auto* inDialog = Add({10, 10, 100, 24}, new QLineEdit);
    QWidget window;
    auto* inWindow = new QLineEdit(&window);
    auto* pane = new QWidget(&window);
    pane->setProperty(CBMFlatLookHook::kMarker, true);
    auto* inPane = new QLineEdit(pane);
    ShowDialog();
    window.show();
    QApplication::processEvents();
    EXPECT_NE(CtrlOf(inDialog), nullptr);
    EXPECT_EQ(CtrlOf(inWindow), nullptr);
    EXPECT_NE(CtrlOf(inPane), nullptr);

    // A control added to a shown dialog joins when it is shown.
    auto* later = Add({10, 40, 100, 24}, new QCheckBox(QStringLiteral("later")));
    // Joining happens on show, so a control added to an already shown dialog is registered only
    // after its own show and an event pass.
    later->show();
    QApplication::processEvents();
    EXPECT_NE(CtrlOf(later), nullptr);

    // Deleting the control must drop it from the hook. Find is then asked with the old address and
    // must return null.
    delete later;
    EXPECT_EQ(CBMFlatLookHook::GetInstance().Find(later), nullptr);
}

TEST_F(FlatLookTest, OnlyTheDialogsOwnControlsNotThoseOfItsPopups)
{
    auto* combo = Add({10, 10, 100, 24}, new QComboBox);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    // Calling view() creates the popup as a separate top-level window, which the ASSERT confirms.
    // The hook must leave that popup alone even though its combo sits in the dialog.
    QAbstractItemView* popupList = combo->view(); // the popup window exists from here on
    ASSERT_NE(popupList->window(), &m_dialog);
    ShowDialog();
    EXPECT_NE(CtrlOf(combo), nullptr);
    EXPECT_EQ(CtrlOf(popupList), nullptr);
}

TEST_F(FlatLookTest, EditFrameShowsHotFocusedDisabledAndReadOnly)
{
    auto* edit = Add({10, 10, 120, 34}, new QLineEdit);
    auto* other = Add({10, 60, 120, 34}, new QLineEdit);
    auto* readOnlyFromTheStart = Add({10, 110, 120, 34}, new QLineEdit);
    readOnlyFromTheStart->setReadOnly(true);
    ShowDialog();
    other->setFocus();
    QApplication::processEvents();
    // For this 120 by 34 edit, (0,0) and (119,33) are the outer ring's top-left and bottom-right
    // pixels. (1,1) and (118,20) lie on the inner ring at its top-left and on its right side.
    const QPoint outer(0, 0), inner(1, 1), innerRight(118, 20), outerRight(119, 33);
    // An edit made read-only before the dialog shows must already paint the read-only inner
    // colour, Button, and not only after a later change.
    EXPECT_EQ(GrabOf(readOnlyFromTheStart).pixelColor(inner), Role(QPalette::Button))
        << "read-only before the dialog shows";

    QImage image = GrabOf(edit);
    // In the normal state the outer ring is Dark at top-left and Light at bottom-right, and the
    // inner ring is Midlight on both sides.
    EXPECT_EQ(image.pixelColor(outer), Role(QPalette::Dark));
    EXPECT_EQ(image.pixelColor(outerRight), Role(QPalette::Light));
    EXPECT_EQ(image.pixelColor(inner), Role(QPalette::Midlight));
    EXPECT_EQ(image.pixelColor(innerRight), Role(QPalette::Midlight));

    QEvent enter(QEvent::Enter);
    // Enter makes the edit hot, which turns only the inner ring to Shadow; the outer ring stays
    // Dark. Leave is sent afterwards so the next steps start from a cold edit.
    QApplication::sendEvent(edit, &enter);
    image = GrabOf(edit);
    EXPECT_EQ(image.pixelColor(inner), Role(QPalette::Shadow)) << "hot";
    EXPECT_EQ(image.pixelColor(outer), Role(QPalette::Dark));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(edit, &leave);

    edit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(GrabOf(edit).pixelColor(inner), Role(QPalette::Shadow)) << "focused";
    // Focus is moved away again so the read-only checks below see an unfocused edit.
    other->setFocus();
    QApplication::processEvents();

    // Read-only turns the inner ring to Button, but hot still wins with Shadow. Disabled also
    // gives Button.
    edit->setReadOnly(true);
    EXPECT_EQ(GrabOf(edit).pixelColor(inner), Role(QPalette::Button)) << "read-only";
    QApplication::sendEvent(edit, &enter);
    EXPECT_EQ(GrabOf(edit).pixelColor(inner), Role(QPalette::Shadow)) << "read-only and hot";
    QApplication::sendEvent(edit, &leave);
    edit->setReadOnly(false);

    edit->setEnabled(false);
    EXPECT_EQ(GrabOf(edit).pixelColor(inner), Role(QPalette::Button)) << "disabled";
}

TEST_F(FlatLookTest, SmallEditHasALighterInnerTopLeft)
{
    // At height 22 instead of 34, the inner top-left turns Light while the inner right side stays
    // Midlight.
    auto* edit = Add({10, 10, 120, 22}, new QLineEdit);
    auto* other = Add({10, 60, 120, 34}, new QLineEdit);
    ShowDialog();
    other->setFocus();
    QApplication::processEvents();
    const QImage image = GrabOf(edit);
    EXPECT_EQ(image.pixelColor(1, 1), Role(QPalette::Light));
    EXPECT_EQ(image.pixelColor(118, 20), Role(QPalette::Midlight));
}

TEST_F(FlatLookTest, FocusMakesPushButtonsHotButNotCheckBoxes)
{
    auto* button = Add({10, 10, 80, 26}, new QPushButton(QStringLiteral("Push")));
    // In a dialog, an auto-default push button acts as default while it has focus, which would
    // change its frame. Turning that off keeps the focus check on a plain button.
    button->setAutoDefault(false);
    auto* check = Add({10, 50, 120, 20}, new QCheckBox(QStringLiteral("Check")));
    auto* radio = Add({10, 80, 120, 20}, new QRadioButton(QStringLiteral("Radio")));
    auto* other = Add({10, 110, 80, 24}, new QLineEdit);
    ShowDialog();
    other->setFocus();
    QApplication::processEvents();

    QStyleOptionButton option;
    option.initFrom(check);
    const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    option.initFrom(radio);
    const QPoint rim =
        radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio).topLeft();
    // The offsets below assume a 13 by 13 indicator, so the test stops if the style lays it out
    // any other way.
    ASSERT_EQ(box.size(), QSize(13, 13));

    // Normal, then focused: push button outer bottom-right deepens; the check box stays flat.
    EXPECT_EQ(GrabOf(button).pixelColor(79, 25), Role(QPalette::Dark));
    // (79,25) is the outer bottom-right pixel of the 80 by 26 button. One pixel in from the
    // indicator corner is the check box field, and rim plus (1,5) is just inside the radio's left
    // edge; both stay Base.
    EXPECT_EQ(GrabOf(check).pixelColor(box.topLeft() + QPoint(1, 1)), Role(QPalette::Base));
    EXPECT_EQ(GrabOf(radio).pixelColor(rim + QPoint(1, 5)), Role(QPalette::Base));
    button->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(GrabOf(button).pixelColor(79, 25), Role(QPalette::Shadow));
    check->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(GrabOf(check).pixelColor(box.topLeft() + QPoint(1, 1)), Role(QPalette::Base));
    radio->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(GrabOf(radio).pixelColor(rim + QPoint(1, 5)), Role(QPalette::Base));

    // Hot and disabled check boxes and radios.
    QEvent enter(QEvent::Enter);
    // A hot check box shows a Shadow outer and Dark inner at top-left, and a Light outer and
    // Button inner at bottom-right. The hot radio's inner left pixel turns Shadow.
    QApplication::sendEvent(check, &enter);
    QApplication::sendEvent(radio, &enter);
    QImage hot = GrabOf(check);
    EXPECT_EQ(hot.pixelColor(box.topLeft()), Role(QPalette::Shadow)) << "hot outer top-left";
    EXPECT_EQ(hot.pixelColor(box.topLeft() + QPoint(1, 1)), Role(QPalette::Dark)) << "hot inner top-left";
    EXPECT_EQ(hot.pixelColor(box.bottomRight()), Role(QPalette::Light)) << "hot outer bottom-right";
    EXPECT_EQ(hot.pixelColor(box.bottomRight() - QPoint(1, 1)), Role(QPalette::Button))
        << "hot inner bottom-right";
    EXPECT_EQ(GrabOf(radio).pixelColor(rim + QPoint(1, 5)), Role(QPalette::Shadow));
    // Disabled indicators use Dark outer and Button inner at the left. The radio's far right, at
    // rim plus (11,5), is Light.
    check->setEnabled(false);
    radio->setEnabled(false);
    QImage image = GrabOf(check);
    EXPECT_EQ(image.pixelColor(box.topLeft()), Role(QPalette::Dark));
    EXPECT_EQ(image.pixelColor(box.topLeft() + QPoint(1, 1)), Role(QPalette::Button));
    image = GrabOf(radio);
    EXPECT_EQ(image.pixelColor(rim + QPoint(0, 5)), Role(QPalette::Dark));
    EXPECT_EQ(image.pixelColor(rim + QPoint(1, 5)), Role(QPalette::Button));
    EXPECT_EQ(image.pixelColor(rim + QPoint(11, 5)), Role(QPalette::Light));
}

// A default button's outer corner stays Shadow whether the button is hot or not. Hot only adds the
// Midlight shade inside.
TEST_F(FlatLookTest, DefaultButtonKeepsItsDarkOuterFrame)
{
    auto* button = Add({10, 10, 80, 26}, new QPushButton(QStringLiteral("OK")));
    button->setDefault(true);
    ShowDialog();
    EXPECT_EQ(GrabOf(button).pixelColor(0, 0), Role(QPalette::Shadow));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(GrabOf(button).pixelColor(0, 0), Role(QPalette::Shadow));
    EXPECT_EQ(GrabOf(button).pixelColor(2, 2), Role(QPalette::Midlight)) << "hot inner shade";
}

TEST_F(FlatLookTest, ScrollBarThumbFollowsTheFlatGeometry)
{
    using bmflat::CBMScrollInfo;
    // arrow is the expected arrow length and thumb says whether a thumb shows. pos and len are the
    // thumb's offset past the first arrow and its length, and they are checked only when thumb is
    // true.
    struct Case
    {
        const char* name;
        CBMScrollInfo info;
        int arrow;
        bool thumb;
        int pos;
        int len;
    };
    // The case names show that the seventh field tells a control from a window bar and the eighth
    // is enabled. Worked through the normal case: track = 200 - 2*16 = 168, length = 168*10/100 =
    // 16.8, which rounds to 17, and position = (168-17)*45/90 = 75.5, which rounds to 76.
    const Case cases[] = {
        {"normal, rounded half up", {200, 16, 0, 99, 10, 45, true, true}, 16, true, 76, 17},
        {"at the end", {200, 16, 0, 99, 10, 90, true, true}, 16, true, 151, 17},
        {"short bar halves the arrows", {20, 16, 0, 99, 10, 0, true, true}, 10, false, 0, 0},
        {"page 0 takes the arrow size", {200, 16, 0, 99, 0, 50, true, true}, 16, true, 76, 16},
        {"minimum thumb", {200, 16, 0, 9999, 10, 0, true, true}, 16, true, 0, 8},
        {"page covers the range: control", {200, 16, 0, 9, 10, 0, true, true}, 16, true, 0, 167},
        {"page covers the range: window bar", {200, 16, 0, 9, 10, 0, false, true}, 16, false, 0, 0},
        {"empty range", {200, 16, 0, -1, 0, 0, true, true}, 16, false, 0, 0},
        {"disabled control: arrows only", {200, 16, 0, 99, 10, 45, true, false}, 16, false, 0, 0},
        {"disabled window bar keeps its thumb", {200, 16, 0, 99, 10, 45, false, false}, 16, true, 76, 17},
    };
    for (const Case& c : cases) {
        const bmflat::CBMScrollGeometry g = bmflat::FlatScrollGeometry(c.info);
        EXPECT_EQ(g.arrow, c.arrow) << c.name;
        EXPECT_EQ(g.thumb, c.thumb) << c.name;
        if (c.thumb) {
            EXPECT_EQ(g.thumbPos, c.pos) << c.name;
            EXPECT_EQ(g.thumbLen, c.len) << c.name;
        }
    }
}

TEST_F(FlatLookTest, ScrollBarControlPaintsItsThumbWhereItHitTests)
{
    auto* bar = Add({10, 10, 16, 200}, new QScrollBar(Qt::Vertical));
    // Range 0..90 with a page of 10 spans the same 100 values as the info cases' 0..99, so this
    // bar must match the "normal" case.
    bar->setRange(0, 90); // window range 0..99 with a page of 10
    bar->setPageStep(10);
    bar->setValue(45);
    ShowDialog();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 90;
    option.pageStep = 10;
    option.sliderPosition = 45;
    const QRect thumb =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    // The thumb starts after the 16-pixel top arrow at offset 76, is 17 long and fills the full
    // 16-pixel width.
    EXPECT_EQ(thumb, QRect(0, 16 + 76, 16, 17));
    const QImage image = GrabOf(bar);
    // The thumb is drawn raised, Light at its top-left and Dark at its bottom-right, exactly where
    // subControlRect places it.
    EXPECT_EQ(image.pixelColor(0, thumb.top()), Role(QPalette::Light));
    EXPECT_EQ(image.pixelColor(15, thumb.bottom()), Role(QPalette::Dark));
    EXPECT_EQ(image.pixelColor(0, 0), Role(QPalette::Light)) << "arrow box";
}

TEST_F(FlatLookTest, DialogWithOneOfEachControlPaintsInsideItsBounds)
{
    // Thirty rows overflow the 100-pixel tree, so its header and scrolled content are painted
    // along with the frame.
    auto* tree = Add({10, 10, 200, 100}, new QTreeWidget);
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address")});
    for (int i = 0; i < 30; ++i)
        new QTreeWidgetItem(tree, {QStringLiteral("item %1").arg(i), QStringLiteral("x")});
    Add({220, 10, 90, 26}, new QComboBox)->addItem(QStringLiteral("one"));
    Add({220, 40, 90, 26}, new QSpinBox);
    Add({220, 70, 90, 26}, new QDateEdit);
    ShowDialog();
    EXPECT_NE(CtrlOf(tree), nullptr);
    // The tree's header view is registered as a control in its own right.
    EXPECT_NE(CtrlOf(tree->header()), nullptr);
    const QImage image = Grab(m_dialog, QStringLiteral("flat-dialog"));
    // (10,10) is the tree's top-left corner. (5,5) and (215,50) lie in gaps between controls and
    // must keep the window colour, so no control paints outside its rectangle.
    EXPECT_EQ(image.pixelColor(10, 10), Role(QPalette::Dark)) << "view frame";
    EXPECT_EQ(image.pixelColor(5, 5), Role(QPalette::Window)) << "nothing outside the controls";
    EXPECT_EQ(image.pixelColor(215, 50), Role(QPalette::Window));
}

} // namespace

namespace {

// A view of three rows (two columns) with the skin's style; the row under the mouse of a
// hot-tracking view is tinted, across its whole width, and only while the mouse is over it.
TEST(HotTrackTest, TheRowUnderTheMouseIsHighlightedInEveryKindOfView)
{
    // Sets the skin style for the application, so the three views paint with it.
    UseSkinStyle();
    QStandardItemModel model(3, 2);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column)
            model.setItem(row, column, new QStandardItem(QStringLiteral("r%1").arg(row)));
    }
    QTreeView tree;
    QTableView table;
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    QListView icons;
    icons.setViewMode(QListView::IconMode);
    icons.setGridSize(QSize(80, 60));
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(&tree), static_cast<QAbstractItemView*>(&table),
          static_cast<QAbstractItemView*>(&icons)}) {
        SCOPED_TRACE(view->metaObject()->className());
        view->setModel(&model);
        view->resize(400, 300);
        view->show();
        QApplication::processEvents();
        const QColor base = view->palette().color(QPalette::Base);
        // A point of each row's cells away from the text.
        const auto pixel = [&](int row, int column) {
            const QRect cell = view->visualRect(model.index(row, column));
            return view->viewport()->grab().toImage().pixelColor(cell.right() - 2, cell.bottom() - 1);
        };
        const auto move = [&](QEvent::Type type, const QPoint& at) {
            QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        };
        const QPoint overRow1 = view->visualRect(model.index(1, 0)).center();
        // Icon mode shows only column 0, so there only one cell per row is checked.
        const int columns = view == &icons ? 1 : 2;

        move(QEvent::MouseMove, overRow1);
        EXPECT_EQ(pixel(1, 0), base) << "tracking is off";

        kestro::hottrack::SetEnabled(*view, true);
        // SetEnabled turns on mouse tracking for the viewport, so moves with no button pressed
        // reach the view.
        EXPECT_TRUE(view->viewport()->hasMouseTracking());
        move(QEvent::MouseMove, overRow1);
        // Every column of the row under the mouse is tinted, while row 2 is not.
        for (int column = 0; column < columns; ++column) {
            EXPECT_NE(pixel(1, column), base) << column;
            EXPECT_EQ(pixel(2, column), base) << column;
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->viewport(), &leave);
        EXPECT_EQ(pixel(1, 0), base) << "the mouse has left";

        // After tracking is switched off, a new move leaves the row untinted.
        kestro::hottrack::SetEnabled(*view, false);
        move(QEvent::MouseMove, overRow1);
        EXPECT_EQ(pixel(1, 0), base);
        view->hide();
    }
}

} // namespace

// The style's icons keep the pictures Fusion has up to 32 px, in both states, and look as
// Fusion's do; the larger ones are not kept.
TEST(SkinStyleTest, StandardIconsKeepTheirSmallPicturesAsFusionDrawsThem)
{
    CBMSkinStyle skin;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    bool droppedOne = false;
    for (const QStyle::StandardPixmap sp : {QStyle::SP_FileIcon, QStyle::SP_DirIcon, QStyle::SP_TrashIcon,
                                            QStyle::SP_MessageBoxInformation, QStyle::SP_MediaPlay}) {
        const QIcon kept = skin.standardIcon(sp);
        const QIcon full = fusion->standardIcon(sp);
        ASSERT_FALSE(kept.isNull()) << sp;
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            QList<QSize> small;
            // Sizes wider than 32 are expected to be dropped, and the rest kept in Fusion's order.
            for (const QSize& size : full.availableSizes(QIcon::Normal, state)) {
                if (size.width() <= 32)
                    small << size;
                else
                    droppedOne = true;
            }
            EXPECT_EQ(kept.availableSizes(QIcon::Normal, state), small) << sp;
            // Each kept size must render exactly the image Fusion renders.
            for (const QSize& size : small)
                EXPECT_EQ(kept.pixmap(size, QIcon::Normal, state).toImage(),
                          full.pixmap(size, QIcon::Normal, state).toImage())
                    << sp;
        }
    }
    EXPECT_TRUE(droppedOne); // else the test shows nothing
}
