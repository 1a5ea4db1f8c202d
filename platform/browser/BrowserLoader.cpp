#include "platform/browser/BrowserLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QOpenGLContext>
#include <QPluginLoader>

#include <unistd.h>

QT_BEGIN_NAMESPACE
// Qt's own application-wide context, which the engine shares its textures through; the engine
// declares the same two to set it up.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {

void ForgetShareContext()
{
    QOpenGLContext* context = qt_gl_global_share_context();
    qt_gl_set_global_share_context(nullptr);
    delete context;
}

// What Qt makes at start when Qt::AA_ShareOpenGLContexts is set before the application object.
// That loads OpenGL at start whether or not a page is ever shown, so the context is made here,
// just before the engine is loaded. The engine needs one even where it cannot be created (it then
// draws without OpenGL), as Qt's own set-up leaves it.
void ShareOpenGLContexts()
{
    if (qt_gl_global_share_context())
        return;
    auto context = std::make_unique<QOpenGLContext>();
    context->create();
    qt_gl_set_global_share_context(context.release());
    qAddPostRoutine(ForgetShareContext);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString NotAvailable(const QString& why)
{
    return QStringLiteral("The preview is not available: %1").arg(why);
}

} // namespace

CBrowserNote::CBrowserNote(QWidget* parent, const QString& why) : m_pLabel(new QLabel(why, parent))
{
    m_pLabel->setAlignment(Qt::AlignCenter);
    m_pLabel->setWordWrap(true);
    m_pLabel->setTextFormat(Qt::PlainText);
}

QWidget* CBrowserNote::Widget()
{
    return m_pLabel;
}

QString CBrowserNote::Text() const
{
    return m_pLabel ? m_pLabel->text() : QString();
}

namespace kestro::browser {

QString WhyUnavailable()
{
    // The engine aborts the whole program when started as root with its sandbox on.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return QStringLiteral("The preview is not available while Kestro runs as root.");
    return {};
}

QStringList PluginFolders()
{
    const QString dir = QCoreApplication::applicationDirPath();
    return {dir, dir + QStringLiteral("/plugins")};
}

std::unique_ptr<IWebBrowser> LoadBrowser(QWidget* parent, const QStringList& folders)
{
    const QString why = WhyUnavailable();
    if (!why.isEmpty())
        return std::make_unique<CBrowserNote>(parent, why);
    QString file;
    for (const QString& folder : folders) {
        const QString candidate =
            QDir(folder).filePath(QString::fromLatin1(kPluginName) + QStringLiteral(".so"));
        if (QFileInfo::exists(candidate)) {
            file = candidate;
            break;
        }
    }
    if (file.isEmpty())
        return std::make_unique<CBrowserNote>(
            parent,
            NotAvailable(QStringLiteral("its browser plugin (%1) is not installed beside the program.")
                             .arg(QString::fromLatin1(kPluginName))));
    ShareOpenGLContexts();
    // The plugin stays loaded for the rest of the run: its engine cannot be started twice.
    QPluginLoader loader(file);
    auto* plugin = qobject_cast<IWebBrowserPlugin*>(loader.instance());
    if (!plugin)
        return std::make_unique<CBrowserNote>(parent, NotAvailable(loader.errorString()));
    std::unique_ptr<IWebBrowser> browser = plugin->CreateBrowser(parent);
    if (!browser)
        return std::make_unique<CBrowserNote>(parent,
                                              NotAvailable(QStringLiteral("its browser did not start.")));
    return browser;
}

} // namespace kestro::browser
