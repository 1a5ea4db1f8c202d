/*
 * Plays one wave file at a time through a QSoundEffect it owns, and reports the end of playback
 * through a callback. OpenFile replaces any earlier effect. Play hooks the effect's status and
 * playing signals before starting it. CloseFile cuts those hooks, stops the sound and hands the
 * effect to the event loop for deletion, and the destructor does the same.
 */
#include "platform/sound/MultimediaWaveOutput.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

CMultimediaWaveOutput::CMultimediaWaveOutput() = default;

CMultimediaWaveOutput::~CMultimediaWaveOutput()
{
    CloseFile();
}

int CMultimediaWaveOutput::OpenDevice()
{
    // Only checks that Qt reports a default output; nothing is held open, so closing the device
    // has nothing to undo.
    return QMediaDevices::defaultAudioOutput().isNull() ? kWaveErrorNoDevice : 0;
}

int CMultimediaWaveOutput::OpenFile(const QString& path)
{
    CloseFile();
    m_effect = std::make_unique<QSoundEffect>();
    // Only the source is set here; a file Qt cannot load shows up later as the Error status, which
    // Play turns into kWaveErrorBadFile.
    m_effect->setSource(QUrl::fromLocalFile(path));
    return 0;
}

int CMultimediaWaveOutput::Play(std::function<void(int)> onEnd)
{
    if (!m_effect)
        return kWaveErrorPlayback;
    QSoundEffect* effect = m_effect.get();
    // Shared by both handlers so onEnd runs at most once, for whichever of the error or the stop
    // comes first.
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

void CMultimediaWaveOutput::CloseFile()
{
    if (!m_effect)
        return;
    QObject::disconnect(m_effect.get(), nullptr, nullptr, nullptr);
    m_effect->stop();
    // It may be inside one of its own signals: delete it once control is back in the event loop.
    m_effect.release()->deleteLater();
}

QString CMultimediaWaveOutput::ErrorText(int code) const
{
    return kestro::sound::WaveErrorText(code);
}

std::unique_ptr<IWaveOutput> CMultimediaWaveOutputPlugin::CreateOutput()
{
    return std::make_unique<CMultimediaWaveOutput>();
}
