/*
 * Plays sound files through an IWaveOutput. The wave device is opened only when the first file
 * needs it, and it stays open until CloseDevice or destruction. Each play gets a new id. When the
 * output reports the end, the notify window receives a CWaveNotifyEvent with that id and the end
 * code. Errors go to the reporter when one is set, and otherwise to a message box.
 */
#include "platform/sound/BMWaveSound.h"

#include "foundation/util/MessageBox.h"

#include <QCoreApplication>

QEvent::Type CWaveNotifyEvent::EventType()
{
    // Registered once, on first use, so every event carries the same type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

CBMWaveSound::CBMWaveSound(QObject* parent) : CBMWaveSound(std::make_unique<CQtWaveOutput>(), parent) {}

CBMWaveSound::CBMWaveSound(std::unique_ptr<IWaveOutput> output, QObject* parent)
    : QObject(parent), m_output(std::move(output))
{
}

CBMWaveSound::~CBMWaveSound()
{
    CloseFile();
    CloseDevice();
}

int CBMWaveSound::OpenDevice()
{
    if (m_nDevice != 0)
        return 0;
    const int code = m_output->OpenDevice();
    if (code != 0) {
        ShowError(code);
        return code;
    }
    m_nDevice = 1;
    return 0;
}

int CBMWaveSound::CloseDevice()
{
    if (m_nDevice == 0)
        return 0;
    m_output->CloseDevice();
    m_nDevice = 0;
    return 0;
}

int CBMWaveSound::PlayFile(QObject* notifyWindow, const QString& path)
{
    CloseFile(); // a file still open is not left behind
    int code = m_output->OpenFile(path);
    if (code != 0) {
        ShowError(code);
        return code;
    }
    // The file plays on the wave device. Without one (no audio output) nothing could be heard,
    // and a silent success would hide that.
    if (m_nDevice == 0) {
        if (code = OpenDevice(); code != 0) {
            m_output->CloseFile();
            return code;
        }
    }
    // Ids keep growing, so an event from an earlier play can be told apart from the current one.
    m_nFile = m_nNextFileId++;
    const int fileId = m_nFile;
    // Guarded pointers: a window or sound object destroyed before the play ends is neither
    // notified nor used.
    QPointer<QObject> notify(notifyWindow);
    QPointer<CBMWaveSound> self(this);
    code = m_output->Play([self, notify, fileId](int endCode) {
        if (endCode != 0 && self)
            self->ShowError(endCode);
        if (notify)
            QCoreApplication::postEvent(notify, new CWaveNotifyEvent(fileId, endCode));
    });
    if (code != 0) {
        ShowError(code);
        // The file opened above is closed again, since nothing plays from it.
        CloseFile();
    }
    return code;
}

int CBMWaveSound::CloseFile()
{
    if (m_nFile == 0)
        return 0;
    m_output->CloseFile();
    m_nFile = 0;
    return 0;
}

void CBMWaveSound::ShowError(int code)
{
    QString text = m_output->ErrorText(code);
    if (text.isEmpty())
        text = QString::fromUtf8(kMsgWaveUnknownError);
    if (m_reporter)
        m_reporter(text);
    else
        ShowMessageBox(text, QString(), QMessageBox::Warning);
}
