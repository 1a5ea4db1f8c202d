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
    if (animation)
        panes.append(P::Animation);
    panes.append(P::Bitmap);
    return panes;
}

QString ProgressText(const QString& prefix, int percent)
{
    return QStringLiteral("%1%2%").arg(prefix).arg(percent);
}

} // namespace kestro::status
