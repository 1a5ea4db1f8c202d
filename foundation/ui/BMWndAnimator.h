#pragma once
// Outline animations of the skinned windows: the frames are computed here as plain figures and
// played by a non-blocking, input-transparent overlay (CBMAnimationOverlay).

#include <QList>
#include <QPolygon>
#include <QRect>

#include <functional>

// One step of the draw/erase schedule of an effect run.
struct CBMFrameOp
{
    int iteration = 0;
    bool draw = true; // false: erase
    int frame = 0;
};

// What the overlay shows, and for how long.
struct CBMAnimationShot
{
    QList<QPolygon> figures;
    int durationMs = 0;
    int penWidth = 1;
};

class CBMWndAnimator
{
public:
    static constexpr int kEffectCount = 5;

    CBMWndAnimator() = default;
    virtual ~CBMWndAnimator() = default;

    void SetEffect(int effect);
    void Reset();
    int GetEffect() const { return m_nEffect; }
    int GetAmount() const { return m_nAmount; }
    int GetSteps() const { return m_nSteps; }
    int GetTrail() const { return m_nTrail; }
    int GetDelay() const { return m_nDelay; }
    // Source of the random effect pick; rand-like, any non-negative int.
    void SetRandomSource(std::function<int()> source) { m_random = std::move(source); }

    // Plays the current (or a randomly picked) effect building up rc, screen coordinates.
    // Returns the effect played.
    int AnimateRect(const QRect& rc);
    void ZoomRect(const QRect& from, const QRect& to, int delayMs);

    // The shots behind AnimateRect and ZoomRect, for callers that chain them into one play.
    QList<CBMAnimationShot> EffectShots(const QRect& rc, int* effectPlayed = nullptr);
    static QList<CBMAnimationShot> ZoomShots(const QRect& from, const QRect& to, int delayMs);
    // The zoom of a closing window: its rectangle inset by 2 down to the 20 x 20 square at its centre.
    static QList<CBMAnimationShot> CloseZoomShots(const QRect& windowRect);
    // Starts an overlay for the shots and returns at once; nothing happens while disabled.
    static void Play(const QList<CBMAnimationShot>& shots);

    // Animations need an overlay that can sit anywhere on the screen: on by default on X11 only.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // Pure parts of the runs.
    static QList<CBMFrameOp> Schedule(int steps, int trail);
    static QList<QRect> ZoomFrames(const QRect& from, const QRect& to);
    static QList<QPolygon> EffectFrame(int effect, const QRect& rc, int amount, int steps, int frame);
    static QPolygon Outline(const QRect& rc);

private:
    int m_nAmount = 0;
    int m_nTrail = 1;
    int m_nSteps = 20;
    int m_nDelay = 1;
    int m_nEffect = -1;
    std::function<int()> m_random;
};
