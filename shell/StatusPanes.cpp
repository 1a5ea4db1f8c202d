/*
 * Builds the status bar's pane order for each mode, and the texts shown in its message and
 * progress panes.
 */
#include "shell/StatusPanes.h"

namespace kestro::status {

QList<EStatusPane> PaneOrder(int mode, bool animation)
{
    using P = EStatusPane;
    QList<EStatusPane> panes;
    switch (mode) {
    case kIdle:
        panes = {P::Logo, P::Message};
        break;
    case kText:
        panes = {P::Logo, P::Message, P::Text};
        break;
    case kProgress:
        panes = {P::Logo, P::Message, P::Progress};
        break;
    default:
        return {};
    }
    // For example, kProgress with animation gives Logo, Message, Progress, Animation, Bitmap.
    // Bitmap always comes last.
    if (animation)
        panes.append(P::Animation);
    panes.append(P::Bitmap);
    return panes;
}

QString ProgressText(const QString& prefix, int percent)
{
    // With the prefix "Saving " and 42 this gives "Saving 42%". The prefix supplies any space
    // before the number.
    return QStringLiteral("%1%2%").arg(prefix).arg(percent);
}

QString CheckProgressText(const SCheckProgress& progress)
{
    return QStringLiteral("Checking URLs: %1 / %2").arg(progress.checked).arg(progress.total);
}

QString CheckEndText(const SCheckProgress& progress, const QStringList& runLog, bool stopped)
{
    const QString found = QStringLiteral("%1 / %2 checked, %3 valid, %4 failed, %5 changed")
                              .arg(progress.checked)
                              .arg(progress.total)
                              .arg(progress.valid)
                              .arg(progress.failed)
                              .arg(progress.changed);
    // A non-empty log outranks the stopped flag: a run that logged anything reads as ended early,
    // even if it was also stopped.
    if (!runLog.isEmpty())
        return QStringLiteral("Check ended early (%1): %2").arg(found, runLog.constFirst());
    return (stopped ? QStringLiteral("Check stopped: ") : QStringLiteral("Check over: ")) + found;
}

} // namespace kestro::status
