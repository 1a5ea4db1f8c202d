#include "platform/sound/WaveOutput.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {

// A RIFF file whose form type is WAVE.
bool LooksLikeWave(const QByteArray& header)
{
    return header.size() >= 12 && header.startsWith("RIFF") && header.mid(8, 4) == "WAVE";
}

} // namespace

CQtWaveOutput::CQtWaveOutput() = default;

CQtWaveOutput::~CQtWaveOutput()
{
    CloseFile();
}

int CQtWaveOutput::OpenDevice()
{
    return QMediaDevices::defaultAudioOutput().isNull() ? kWaveErrorNoDevice : 0;
}

int CQtWaveOutput::OpenFile(const QString& path)
{
    CloseFile();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return kWaveErrorFileNotFound;
    if (!LooksLikeWave(file.read(12)))
        return kWaveErrorBadFile;
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl::fromLocalFile(path));
    return 0;
}

int CQtWaveOutput::Play(std::function<void(int)> onEnd)
{
    if (!m_effect)
        return kWaveErrorPlayback;
    QSoundEffect* effect = m_effect.get();
    auto ended = std::make_shared<bool>(false);
    auto finish = [onEnd = std::move(onEnd), ended](int code) {
        if (*ended)
            return;
        *ended = true;
        if (onEnd)
            onEnd(code);
    };
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, finish] {
        if (effect->status() == QSoundEffect::Error)
            finish(kWaveErrorBadFile);
    });
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect, finish] {
        if (!effect->isPlaying())
            finish(0);
    });
    effect->play();
    return 0;
}

void CQtWaveOutput::CloseFile()
{
    if (!m_effect)
        return;
    QObject::disconnect(m_effect.get(), nullptr, nullptr, nullptr);
    m_effect->stop();
    // It may be inside one of its own signals: delete it once control is back in the event loop.
    m_effect.release()->deleteLater();
}

QString CQtWaveOutput::ErrorText(int code) const
{
    switch (code) {
    case kWaveErrorNoDevice:
        return QStringLiteral("No sound output device is available.");
    case kWaveErrorFileNotFound:
        return QStringLiteral("The wave file cannot be found or cannot be read.");
    case kWaveErrorPlayback:
        return QStringLiteral("The wave file could not be played.");
    case kWaveErrorBadFile:
        return QStringLiteral("The file is not a wave file that can be played.");
    default:
        return {};
    }
}
