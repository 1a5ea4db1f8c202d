#pragma once
// A progress bar drawn by the program: the filled part and the empty part, with the text (or
// the percentage) centred over both in the opposite colours. Moving it repaints only when the
// filled width changes by a whole pixel. Qt's backing store already paints it off-screen.

#include <QColor>
#include <QString>
#include <QWidget>

class CBMProgressCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit CBMProgressCtrl(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    // Returns the previous position. Positions outside the range are kept as they are.
    int SetPos(int pos);
    int GetPos() const { return m_nPos; }
    void SetStep(int step) { m_nStep = step; }
    void SetBkColor(const QColor& color) { m_crBackground = color; }
    void ShowText(bool show);
    // Replaces the percentage; an empty text brings it back.
    void SetText(const QString& text);
    QString GetText() const { return m_strText; }

    // Filled pixels of width at pos; 0 when the range is empty or reversed.
    static int FilledWidth(int pos, int lower, int upper, int width);
    // The text shown: the given text, else the truncated percentage.
    static QString Label(const QString& text, int pos, int lower, int upper);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_nPos = 0;
    int m_nStep = 1;
    int m_nUpper = 100;
    int m_nLower = 0;
    QString m_strText;
    bool m_bShowText = true;
    int m_nLastWidth = -1;
    QColor m_crBar;
    QColor m_crBackground;
    QColor m_crTextOverBackground;
    QColor m_crTextOverBar;
};
