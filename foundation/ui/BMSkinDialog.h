#pragma once
// Base of the program's dialogs: a frameless dialog framed by the skin's bitmap pieces, with a
// drawn caption title, the grey face, and the window animations.

#include "foundation/ui/BMCaptionStatic.h"
#include "foundation/ui/BMSkinPieces.h"
#include "foundation/ui/BMWindowEffects.h"

#include <QDialog>
#include <QPointer>

class QPushButton;

class CBMSkinDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CBMSkinDialog(QWidget* parent = nullptr);

    // Reaches both captions when called before the dialog is first shown; later only the active
    // caption, at the next LayoutSkin.
    const QString& SetCaptionText(const QString& text);
    const QString& GetCaptionText() const { return m_strCaptionText; }
    int LayoutSkin(int cx, int cy);
    void ShowActiveParts(bool active);

    const CBMSkinPieces& Pieces() const { return m_pieces; }
    const CBMCaptionStatic& ActiveCaption() const { return m_captionActive; }
    const CBMCaptionStatic& InactiveCaption() const { return m_captionInactive; }

protected:
    // OK (image 150, default, accepts) and Cancel (image 151, rejects) at template positions given
    // in dialog units of the dialog's font. The buttons are children of the dialog.
    void AddOkCancelButtons(const QPoint& ok, const QPoint& cancel, QPushButton** okButton = nullptr,
                            QPushButton** cancelButton = nullptr);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void done(int result) override;

private:
    void CreateSkin();
    QWidget* MainWindow() const;

    CBMSkinPieces m_pieces;
    CBMCaptionStatic m_captionActive;
    CBMCaptionStatic m_captionInactive;
    QString m_strCaptionText;
    bool m_bCreated = false;
    QPointer<QWidget> m_mainWindow;
    CBMWindowEffects m_effects;
};
