/*
 * Paints skinned dialogs with the solid-colour pieces from the support code and reads grabbed
 * pixels to find which piece lies where. Each fixture test owns a CSolidSkin, so the pieces are
 * solid while it runs and are restored afterwards. Show sizes and shows a dialog and then forces
 * the active pieces. The tests cover piece placement at two sizes, the swap between active and
 * inactive pieces, system pieces chosen by window flags, the title text, the caption's drag area
 * and press actions, and edit background colours. The last test checks the built-in bitmap sizes
 * and grabs a sample dialog.
 */
#include "foundation/ui/BMSkin.h"
#include "foundation/ui/BMSkinDialog.h"
#include "tests/foundation/ui/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace skintest;

namespace {

class SkinDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UseSkinStyle(); }

    // A shown dialog of cx x cy with the active pieces up.
    static void Show(CBMSkinDialog& dialog, int cx, int cy)
    {
        // Resized before showing, so the first layout already has the final size.
        dialog.resize(cx, cy);
        dialog.show();
        QApplication::processEvents();
        // Called after events are processed, so this call sets the active pieces last, after
        // anything handled while showing.
        dialog.ShowActiveParts(true);
    }

    // A member, so every test in the suite paints with solid pieces and the originals return when
    // the fixture is destroyed.
    CSolidSkin m_skin;
};

TEST_F(SkinDialogTest, PiecesLieInCreationOrderAtTheirPlacesAtTwoSizes)
{
    for (QSize size : {QSize(400, 300), QSize(640, 470)}) {
        const int cx = size.width();
        const int cy = size.height();
        CBMSkinDialog dialog;
        Show(dialog, cx, cy);
        const QImage image = Grab(dialog, QStringLiteral("skin-dialog-solid-%1").arg(cx));
        // Every spot must lie inside the image before its pixel is read.
        ASSERT_EQ(image.size(), size);

        struct Spot
        {
            QPoint p;
            int bitmap;
        };
        // Spots measured from cx or cy check that those pieces move with the right or bottom edge
        // instead of staying in fixed places.
        const Spot spots[] = {
            {{cx / 2, 45}, 141},     // active caption
            {{40, 40}, 143},         // top-left corner over the caption
            {{cx - 30, 40}, 145},    // top-right corner follows cx
            {{cx - 15, 14}, 145},    // the close piece never shows on a dialog
            {{5, cy / 2}, 134},      // left border
            {{cx - 6, cy / 2}, 139}, // right border
            {{cx / 2, cy - 6}, 132}, // bottom border follows cy
            {{5, cy - 6}, 135},      // bottom corners over the borders
            {{cx - 6, cy - 6}, 140},
        };
        for (const Spot& spot : spots)
            EXPECT_EQ(image.pixelColor(spot.p), PieceColor(spot.bitmap)) << cx << ": bitmap " << spot.bitmap;
        // The middle of the dialog shows the face colour, not a piece.
        EXPECT_EQ(image.pixelColor(cx / 2, cy / 2), Face()) << cx;
    }
}

TEST_F(SkinDialogTest, ActivationSwapsCaptionAndTopCorners)
{
    CBMSkinDialog dialog;
    Show(dialog, 400, 300);
    dialog.ShowActiveParts(false);
    QImage image = Grab(dialog, QStringLiteral("skin-dialog-inactive"));
    EXPECT_EQ(image.pixelColor(200, 45), PieceColor(142));
    EXPECT_EQ(image.pixelColor(40, 40), PieceColor(144));
    // 370 is 400 - 30, the same top-right spot the placement test uses at this width.
    EXPECT_EQ(image.pixelColor(370, 40), PieceColor(146));

    dialog.ShowActiveParts(true);
    image = dialog.grab().toImage();
    EXPECT_EQ(image.pixelColor(200, 45), PieceColor(141));
    EXPECT_EQ(image.pixelColor(40, 40), PieceColor(143));
    EXPECT_EQ(image.pixelColor(370, 40), PieceColor(145));
}

TEST_F(SkinDialogTest, SystemPiecesFollowTheWindowFlags)
{
    struct Case
    {
        Qt::WindowFlags hints;
        int atMaximise, atMinimise;
    };
    // Maximise and restore share one place; restore is made later and so lies on top.
    const Case cases[] = {
        {{}, 145, 145},
        {Qt::WindowMaximizeButtonHint, 138, 145},
        {Qt::WindowMinimizeButtonHint, 145, 137},
        {Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint, 138, 137},
    };
    // Without a button hint, the top-right corner piece shows through at that button's place, so
    // 145 is expected there.
    for (const Case& c : cases) {
        CBMSkinDialog dialog;
        // The hints are added to the dialog's existing flags rather than replacing them.
        dialog.setWindowFlags(dialog.windowFlags() | c.hints);
        Show(dialog, 400, 300);
        const QImage image = dialog.grab().toImage();
        EXPECT_EQ(image.pixelColor(400 - 33, 14), PieceColor(c.atMaximise)) << c.hints.toInt();
        EXPECT_EQ(image.pixelColor(400 - 51, 14), PieceColor(c.atMinimise)) << c.hints.toInt();
        // The spot 15 px from the right stays 145 whatever the flags are.
        EXPECT_EQ(image.pixelColor(400 - 15, 14), PieceColor(145)) << c.hints.toInt();
    }
}

TEST_F(SkinDialogTest, TitleIsTheCaptionTextOrForAnInactiveCaptionTheMainTitle)
{
    // White is kept out of every piece colour, so white in this area can only be title text.
    const QRect titleArea(80, 14, 150, 24);
    const QColor white(Qt::white);
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Kestro"));

    CBMSkinDialog untitled(&mainWindow);
    Show(untitled, 400, 300);
    // Active and without caption text, no title is drawn; once inactive, the parent's title
    // appears.
    EXPECT_FALSE(HasColor(untitled.grab().toImage(), titleArea, white));
    untitled.ShowActiveParts(false);
    EXPECT_TRUE(HasColor(untitled.grab().toImage(), titleArea, white));

    CBMSkinDialog titled;
    titled.SetCaptionText(QStringLiteral("Bookmark Properties"));
    Show(titled, 400, 300);
    // Caption text that has been set is drawn while the dialog is active.
    EXPECT_TRUE(HasColor(Grab(titled, QStringLiteral("skin-dialog-title")), titleArea, white));

    struct Case
    {
        QString text;
        int mode;
        QString expected;
    };
    // TitleToDraw keeps the caption text in both modes; empty text falls back to the passed title
    // only in frame mode.
    const Case cases[] = {
        {"Options", CBMCaptionStatic::kDialogMode, "Options"},
        {"Options", CBMCaptionStatic::kFrameMode, "Options"},
        {"", CBMCaptionStatic::kDialogMode, ""},
        {"", CBMCaptionStatic::kFrameMode, "Main"},
    };
    for (const Case& c : cases) {
        CBMCaptionStatic caption;
        caption.m_strText = c.text;
        caption.m_nMode = c.mode;
        EXPECT_EQ(caption.TitleToDraw(QStringLiteral("Main")), c.expected) << c.mode;
    }
}

TEST_F(SkinDialogTest, OnlyTheDragRectangleActsAndNotWhenMaximised)
{
    CBMSkinDialog dialog;
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowMaximizeButtonHint);
    Show(dialog, 400, 300);
    const CBMCaptionStatic& caption = dialog.ActiveCaption();
    // For a 400 px dialog the rectangle runs inclusively from (50, 5) to (329, 42), leaving out
    // the last 70 columns.
    EXPECT_EQ(caption.m_rcDrag, QRect(QPoint(50, 5), QPoint(329, 42)));
    using Actions = QList<CBMCaptionAction>;
    EXPECT_EQ(caption.PressActions({200, 20}, false), Actions{CBMCaptionAction::Drag});
    // With the second argument true, a press inside the rectangle does nothing.
    EXPECT_EQ(caption.PressActions({200, 20}, true), Actions{});
    // x = 49 is one column left of the rectangle.
    EXPECT_EQ(caption.PressActions({49, 20}, false), Actions{});
    EXPECT_EQ(caption.PressActions({400 - 33, 14}, false), Actions{}); // the pieces are decoration
    // A double-click inside the rectangle with both flags false gives None.
    EXPECT_EQ(caption.DoubleClickAction({200, 20}, false, false), CBMCaptionAction::None);
}

TEST_F(SkinDialogTest, ReadOnlyEditsAreGreyAndEditableOnesWhite)
{
    CBMSkinDialog dialog;
    QLineEdit editable(&dialog);
    QLineEdit readOnly(&dialog);
    readOnly.setReadOnly(true);
    // y = 92 and y = 132 are the vertical centres of these two edits.
    editable.setGeometry(30, 80, 200, 24);
    readOnly.setGeometry(30, 120, 200, 24);
    Show(dialog, 400, 300);
    const QImage image = Grab(dialog, QStringLiteral("skin-dialog-edits"));
    // The editable edit takes the white base colour and the read-only one the grey face.
    EXPECT_EQ(image.pixelColor(200, 92), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(200, 132), Face());

    // A window that wants white read-only fields says so through the edit's face colour.
    QPalette white = readOnly.palette();
    white.setColor(QPalette::Window, Qt::white);
    readOnly.setPalette(white);
    // The read-only edit's own Window colour decides its background, so the white shows in the
    // next grab.
    EXPECT_EQ(dialog.grab().toImage().pixelColor(200, 132), QColor(Qt::white));
}

TEST_F(SkinDialogTest, MultiLineEditsFollowTheirReadOnlyState)
{
    CBMSkinDialog dialog;
    QPlainTextEdit plain(&dialog);
    QTextEdit rich(&dialog);
    // One edit is made read-only before showing and the states change after showing, so both paths
    // are checked.
    plain.setReadOnly(true); // before the dialog shows
    plain.setGeometry(30, 80, 200, 60);
    rich.setGeometry(30, 160, 200, 60);
    Show(dialog, 400, 300);
    QImage image = Grab(dialog, QStringLiteral("skin-dialog-text-edits"));
    // 110 and 190 are the centres of the two 60 px edits.
    EXPECT_EQ(image.pixelColor(130, 110), Face());
    EXPECT_EQ(image.pixelColor(130, 190), QColor(Qt::white));

    plain.setReadOnly(false);
    rich.setReadOnly(true);
    image = dialog.grab().toImage();
    // The swapped states show in the next grab without showing the dialog again.
    EXPECT_EQ(image.pixelColor(130, 110), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(130, 190), Face());
}

TEST(SkinDialogLookTest, StandInSkinIsDrawnAtTheGivenSizes)
{
    // These are the sizes of the built-in bitmaps; no CSolidSkin is in place here.
    const std::pair<int, QSize> sizes[] = {
        {132, {1024, 12}}, {133, {17, 19}}, {134, {10, 800}},  {135, {10, 12}},
        {139, {13, 800}},  {140, {13, 12}}, {141, {1024, 49}}, {142, {1025, 49}},
        {143, {81, 49}},   {146, {94, 49}}, {149, {16, 15}},   {152, {16, 16}},
    };
    for (auto [id, size] : sizes)
        EXPECT_EQ(CBMSkinBitmaps::Get(id).size(), size) << id;
    // Id 147 gives a null pixmap.
    EXPECT_TRUE(CBMSkinBitmaps::Get(147).isNull());

    // For a person to look at: the stand-in skin with a title and two fields.
    UseSkinStyle();
    // The skin style sets the application palette: grey face for windows and white for bases.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Face());
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(Qt::white));
    CBMSkinDialog dialog;
    dialog.SetCaptionText(QStringLiteral("Folder Properties"));
    QLineEdit name(QStringLiteral("Bookmarks"), &dialog);
    name.setGeometry(30, 80, 250, 24);
    QLineEdit path(QStringLiteral("/home/user/bookmarks.kt"), &dialog);
    path.setReadOnly(true);
    path.setGeometry(30, 120, 250, 24);
    dialog.resize(420, 260);
    dialog.show();
    QApplication::processEvents();
    dialog.ShowActiveParts(true);
    EXPECT_FALSE(Grab(dialog, QStringLiteral("skin-dialog")).isNull());
}

} // namespace
