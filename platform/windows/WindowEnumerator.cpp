#include "platform/windows/WindowEnumerator.h"

#include <QGuiApplication>

#ifdef KESTRO_HAVE_XCB
#include "platform/windows/X11WindowEnumerator.h"
#endif

std::unique_ptr<CBMWindowEnumerator> CreateWindowEnumerator()
{
#ifdef KESTRO_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
            if (xcb_connection_t* connection = x11->connection())
                return std::make_unique<CX11WindowEnumerator>(connection);
        }
    }
#endif
    return std::make_unique<CEmptyWindowEnumerator>();
}
