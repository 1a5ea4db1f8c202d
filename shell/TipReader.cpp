#include "shell/TipReader.h"

#include "platform/registry/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <ctime>

namespace {

const QString kSection = QStringLiteral("Tip");

bool IsSkipped(const QByteArray& line)
{
    // A line of a file written elsewhere may end in "\r\n": that is an empty line too.
    return line.isEmpty() || line[0] == ' ' || line[0] == '\t' || line[0] == '\n' || line[0] == '\r' ||
           line[0] == ';';
}

} // namespace

CTipReader::CTipReader(const QString& path, CSettingsStore& settings) : m_settings(settings), m_file(path)
{
    m_bShowAtStartup = settings.GetProfileInt(kSection, QStringLiteral("StartUp"), 0) == 0;
    qint64 position = settings.GetProfileInt(kSection, QStringLiteral("FilePos"), 0);
    if (!m_file.open(QIODevice::ReadOnly))
        return;
    const QString stamp = TimeStampText(QFileInfo(m_file).lastModified().toSecsSinceEpoch());
    if (stamp != settings.GetProfileString(kSection, QStringLiteral("TimeStamp"))) {
        settings.WriteProfileString(kSection, QStringLiteral("TimeStamp"), stamp);
        position = 0;
    }
    // A position past the end of a file cut short since: its top.
    if (position > m_file.size())
        position = 0;
    m_bTrouble = position < 0 || !m_file.seek(position);
}

CTipReader::~CTipReader()
{
    if (m_file.isOpen())
        m_settings.WriteProfileInt(kSection, QStringLiteral("FilePos"), static_cast<int>(m_file.pos()));
}

QString CTipReader::NextTip()
{
    if (!m_file.isOpen())
        return {};
    // From where reading stands to the end, then from the top back to there: one pass at most.
    bool wrapped = false;
    const qint64 start = m_file.pos();
    for (;;) {
        if (m_file.atEnd()) {
            if (wrapped || start == 0 || !m_file.seek(0))
                return {};
            wrapped = true;
        }
        if (wrapped && m_file.pos() >= start)
            return {};
        const QByteArray line = m_file.readLine(kMaxLine + 1);
        if (line.isEmpty() && !m_file.atEnd())
            return {}; // a read error
        if (IsSkipped(line))
            continue;
        QString tip = QString::fromUtf8(line);
        while (tip.endsWith(u'\n') || tip.endsWith(u'\r'))
            tip.chop(1);
        return tip;
    }
}

QString CTipReader::DefaultPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tips.txt"));
}

QString CTipReader::TimeStampText(qint64 secondsSinceEpoch)
{
    const std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
    char buffer[32] = {};
    if (!ctime_r(&time, buffer))
        return {};
    return QString::fromLatin1(buffer).trimmed();
}
