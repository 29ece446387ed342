/*
 * Reads the lock keys from the X server's named indicators over the connection Qt already has.
 * MakeDesktopLockKeySource() negotiates the keyboard extension and creates a source only if that
 * succeeds; the constructor resolves the indicator names to atoms once, and Read() queries by
 * those atoms. Requests are sent together before the first reply is awaited, which saves round
 * trips. The connection is borrowed and not closed here, so a source must not be used after Qt has
 * closed it.
 */
#include "platformgui/LockKeys.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <array>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
// xkb.h names a member "explicit", which C++ reserves.
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit

Q_LOGGING_CATEGORY(lcLockKeys, "hemra.lockkeys")

namespace {

// Reads the keyboard extension's indicators on Qt's own connection to the X server.
class XkbLockKeySource : public LockKeySource
{
public:
    explicit XkbLockKeySource(xcb_connection_t *connection)
        : m_connection(connection)
    {
        // The order fixes the indexes for the whole class: Read() takes 0 as caps, 1 as num and 2
        // as scroll.
        const char *const names[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
        std::array<xcb_intern_atom_cookie_t, 3> cookies {};
        // The 0 asks the server to create an atom that does not exist yet, so a valid atom does
        // not prove that the keyboard has such an indicator.
        for (size_t i = 0; i < cookies.size(); ++i)
            cookies[i] = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(names[i])), names[i]);
        for (size_t i = 0; i < cookies.size(); ++i) {
            xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookies[i], nullptr);
            m_atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
        }
    }

    std::optional<LockKeyState> Read() override
    {
        std::array<xcb_xkb_get_named_indicator_cookie_t, 3> cookies {};
        for (size_t i = 0; i < cookies.size(); ++i)
            cookies[i] = xcb_xkb_get_named_indicator(m_connection, XCB_XKB_ID_USE_CORE_KBD,
                                                     XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID,
                                                     m_atoms[i]);
        std::array<bool, 3> on {};
        bool read = true;
        // Goes on after a failure so that the reply to each request sent is collected from the
        // connection.
        for (size_t i = 0; i < cookies.size(); ++i) {
            xcb_generic_error_t *error = nullptr;
            xcb_xkb_get_named_indicator_reply_t *reply =
                xcb_xkb_get_named_indicator_reply(m_connection, cookies[i], &error);
            // An indicator the keyboard lacks counts as off; only a missing reply makes the read
            // fail.
            if (reply)
                on[i] = reply->found && reply->on;
            else
                read = false;
            // xcb allocates replies and errors with malloc and leaves them to the caller; free()
            // accepts the null one.
            std::free(reply);
            std::free(error);
        }
        if (!read)
            return std::nullopt;
        return LockKeyState {on[0], on[1], on[2]};
    }

private:
    xcb_connection_t *m_connection;
    std::array<xcb_atom_t, 3> m_atoms {};
};

} // namespace

std::unique_ptr<LockKeySource> MakeDesktopLockKeySource()
{
    // Null without a GUI application, and also when Qt runs on a platform other than X11.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    // The protocol wants this version exchange before a client's other keyboard-extension
    // requests. A server without the extension gives a null reply.
    xcb_xkb_use_extension_reply_t *reply = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = reply && reply->supported;
    std::free(reply);
    if (!supported) {
        qCInfo(lcLockKeys) << "the X server has no keyboard extension; no lock-key indicators";
        return nullptr;
    }
    return std::make_unique<XkbLockKeySource>(connection);
}
