/*
 * Keeps template items on the application's clipboard as raw bytes under one MIME type, so a
 * clipboard holding just text or images counts as having none.
 */
#include "templates/PTClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

const QString PTClipboard::kMimeType = QStringLiteral("application/x-hemra-template-items");

namespace {

class SystemClipboard : public PTClipboard
{
public:
    bool HasTemplateItems() const override
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasFormat(kMimeType);
    }
    QByteArray TemplateItems() const override
    {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        return data ? data->data(kMimeType) : QByteArray();
    }
    void SetTemplateItems(const QByteArray &bytes) override
    {
        auto *data = new QMimeData;
        data->setData(kMimeType, bytes);
        // The clipboard takes ownership of the data object, so it is not deleted here; the
        // previous contents are replaced.
        QGuiApplication::clipboard()->setMimeData(data);
    }
};

} // namespace

std::unique_ptr<PTClipboard> PTClipboard::System()
{
    return std::make_unique<SystemClipboard>();
}
